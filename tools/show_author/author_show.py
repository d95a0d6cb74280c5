#!/usr/bin/env python3
# author_show.py — writes data/show.txt, the built-in show's text source, from the scene plans
# below: per scene node a camera path, a look, a grade and a light cue, plus the show-wide acts,
# title cards, fades, flashes and cue marks.
#
# The committed data/show.txt is the source of truth that the build compiles; this script is how
# its bulk was authored. Re-run it after changing a plan:
#     python3 tools/show_author/author_show.py > data/show.txt
# It checks the totals the player's data must keep (clips, tracks, keys, values, blend modes,
# interpolation kinds, Hermite flags, the busiest moment) and refuses to write a show that
# breaks them.
import math
import sys

from defaults import DEFAULTS
from names import NAMES

COMPS = [len(d) for d in DEFAULTS]
SLOTS = [sum(COMPS[:i]) for i in range(len(COMPS))]

REPLACE, ADD, MULTIPLY, MUTED = 0, 1, 2, 3
STEP, LINEAR, CATMULL, COSINE, HERMITE = 0, 1, 2, 3, 4
BLEND_WORDS = {REPLACE: 'replace', ADD: 'add', MULTIPLY: 'multiply'}
INTERP_WORDS = {STEP: 'step', LINEAR: 'linear', CATMULL: 'catmullrom', COSINE: 'cosine', HERMITE: 'hermite'}

TRACK_TOTAL, KEY_TOTAL, VALUE_TOTAL = 1439, 2919, 5742
FLAG_TOTALS = {0: 361, 1: 106, 2: 133, 3: 7}
BUSIEST_BEAT, BUSIEST_TRACKS = 82, 181
MAX_DRIFT = 6  # keys a drifting parameter may add to its first


class Track:
    def __init__(self, param, keys, note=None):
        self.param = param
        self.keys = [[t, 0, list(v)] for t, v in keys]  # time, flags, values
        self.note = note
        self.smooth = False  # interior keys may carry Hermite smoothing
        for _, _, v in self.keys:
            assert len(v) == COMPS[param], (param, v)


class Clip:
    def __init__(self, start, end, blend=REPLACE, interp=LINEAR, note=None):
        self.start, self.end, self.blend, self.interp, self.note = start, end, blend, interp, note
        self.tracks = []

    def add(self, param, keys, note=None, smooth=False):
        if not (isinstance(keys, list) and keys and isinstance(keys[0], tuple)):
            keys = [(0, keys)]  # a constant: one key
        keys = [(t, v if isinstance(v, (list, tuple)) else [v]) for t, v in keys]
        track = Track(param, keys, note)
        track.smooth = smooth
        self.tracks.append(track)
        return track


# ---- small vector helpers -------------------------------------------------------------------

def sub(a, b): return [x - y for x, y in zip(a, b)]
def add3(a, b): return [x + y for x, y in zip(a, b)]
def scale(a, s): return [x * s for x in a]
def lerp(a, b, f): return [x + (y - x) * f for x, y in zip(a, b)]
def norm(a):
    n = math.sqrt(sum(x * x for x in a))
    return [x / n for x in a]
def r4(v): return [round(x, 4) for x in v]


def look_at(pos, target): return r4(norm(sub(target, pos)))


def rolled_up(angle_deg):
    a = math.radians(angle_deg)
    return r4([math.sin(a), math.cos(a), 0.0])


# ---- scene nodes ----------------------------------------------------------------------------

# Node table: index, type, start, end, probe link. Node 0 is the end of the show.
NODES = [
    (0, 'end', 251, 259, None),
    (1, 'raymarch', 0, 35, 0),
    (2, 'raymarch', 115, 147, 0),
    (3, 'raymarch', 35, 74, 0),
    (4, 'raymarch', 99, 115, 0),
    (5, 'raymarch', 147, 179, 0),
    (6, 'raymarch', 179, 211, 0),
    (7, 'raymarch', 211, 251, 1),
    (8, 'raymarch', 260, 276, 0),
    (9, 'raymarch', 276, 292, 0),
    (10, 'raymarch', 293, 309, 0),
    (11, 'raymarch', 74, 99, 0),
]
NODE_RANGE = {n: (s, e) for n, _, s, e, _ in NODES}
SCENE_ORDER = [1, 3, 11, 4, 2, 5, 6, 7, 8, 9, 10]

# What each scene is about, for the comments of its clips.
SCENE_TITLES = {
    1: 'dawn over the showroom: the slow dolly in',
    3: 'the tube lights breathe: an orbit round the sphere',
    11: 'close-ups on the material grid, with depth of field',
    4: 'a low run along the row of samples under a nebula',
    2: 'rainbow ring lights: the crane comes down',
    5: 'gold hour: a wide orbit',
    6: 'noir from above, the frame turning',
    7: 'finale: from the samples out to the whole room',
    8: 'far field, where probe 0 is captured',
    9: 'far field, second take',
    10: 'far field, third take',
}

# Per-scene moods: the values a look and grade start from. Everything not named keeps the
# parameter's default.
MOODS = {
    1: dict(sun=(1.0, 0.72, 0.45), sunI=650, sky=0, clouds=1.2, floor=(0.12, 0.11, 0.1), floorR=0.55,
            floorM=0.0, grid=(0.3, 0.28, 0.25), ring=(320, 260, 200), rainbow=0, fog=(0.35, 0.3, 0.28),
            fogE=9, tint=(1.05, 0.95, 0.85), lift=(0.01, 0.005, 0), gain=(1.05, 1.0, 0.92), sat=1.0,
            exposure=0.9, tube=12, tubeR=0.5),
    3: dict(sun=(0.6, 0.75, 1.0), sunI=500, sky=0, clouds=0.8, floor=(0.06, 0.07, 0.09), floorR=0.35,
            floorM=0.2, grid=(0.22, 0.25, 0.3), ring=(200, 240, 320), rainbow=0, fog=(0.12, 0.16, 0.24),
            fogE=8, tint=(0.9, 0.97, 1.1), lift=(0, 0.005, 0.015), gain=(0.95, 1.0, 1.08), sat=1.05,
            exposure=0.85, tube=14, tubeR=0.6),
    11: dict(sun=(1.0, 0.95, 0.9), sunI=800, sky=0, clouds=1.0, floor=(0.1, 0.1, 0.1), floorR=0.6,
             floorM=0.0, grid=(0.2, 0.2, 0.2), ring=(300, 300, 300), rainbow=0, fog=(0.05, 0.1, 0.15),
             fogE=10, tint=(1, 1, 1), lift=(0, 0, 0), gain=(1, 1, 1), sat=1.1, exposure=0.75, tube=12,
             tubeR=0.5),
    4: dict(sun=(0.8, 0.6, 1.0), sunI=300, sky=1, clouds=0.5, floor=(0.05, 0.03, 0.08), floorR=0.25,
            floorM=0.5, grid=(0.3, 0.2, 0.35), ring=(260, 150, 320), rainbow=0, fog=(0.08, 0.04, 0.12),
            fogE=7, tint=(1.0, 0.9, 1.1), lift=(0.01, 0, 0.02), gain=(1.0, 0.95, 1.1), sat=1.2,
            exposure=1.05, tube=10, tubeR=0.45),
    2: dict(sun=(1.0, 1.0, 1.0), sunI=400, sky=0, clouds=1.5, floor=(0.03, 0.03, 0.03), floorR=0.15,
            floorM=0.3, grid=(0.15, 0.15, 0.15), ring=(150, 150, 150), rainbow=1, fog=(0.04, 0.04, 0.06),
            fogE=10, tint=(1, 1, 1), lift=(0, 0, 0), gain=(1.02, 1.0, 1.02), sat=1.3, exposure=0.8, bloom=0.025, glare=0.04,
            tube=12, tubeR=0.5),
    5: dict(sun=(1.0, 0.8, 0.45), sunI=1100, sky=0, clouds=0.9, floor=(0.35, 0.25, 0.1), floorR=0.3,
            floorM=0.9, grid=(0.4, 0.3, 0.15), ring=(340, 250, 140), rainbow=0, fog=(0.4, 0.3, 0.15),
            fogE=9, tint=(1.1, 1.0, 0.8), lift=(0.015, 0.01, 0), gain=(1.08, 1.0, 0.85), sat=1.1,
            exposure=0.95, tube=12, tubeR=0.5),
    6: dict(sun=(1.0, 1.0, 1.0), sunI=900, sky=0, clouds=0.3, floor=(0.08, 0.08, 0.08), floorR=0.7,
            floorM=0.0, grid=(0.25, 0.25, 0.25), ring=(280, 280, 280), rainbow=0, fog=(0.02, 0.02, 0.02),
            fogE=11, tint=(1, 1, 1), lift=(0.02, 0.02, 0.02), gain=(1.1, 1.1, 1.1), sat=0.25,
            exposure=1.0, tube=16, tubeR=0.4),
    7: dict(sun=(1.0, 0.9, 0.8), sunI=800, sky=1, clouds=1.0, floor=(0.1, 0.09, 0.12), floorR=0.2,
            floorM=0.4, grid=(0.25, 0.22, 0.3), ring=(300, 300, 300), rainbow=1, fog=(0.1, 0.08, 0.15),
            fogE=9, tint=(1.05, 1.0, 1.05), lift=(0.005, 0, 0.01), gain=(1.05, 1.02, 1.0), sat=1.15,
            exposure=1.05, tube=12, tubeR=0.5),
    8: dict(sun=(0.9, 0.85, 0.8), sunI=700, sky=0, clouds=1.3, floor=(0.15, 0.14, 0.13), floorR=0.8,
            floorM=0.0, grid=(0.2, 0.2, 0.2), ring=(300, 280, 260), rainbow=0, fog=(0.3, 0.32, 0.35),
            fogE=6, tint=(0.95, 1.0, 1.05), lift=(0.01, 0.01, 0.01), gain=(1, 1, 1), sat=0.9,
            exposure=1.0, tube=12, tubeR=0.5),
    9: dict(sun=(1.0, 0.7, 0.5), sunI=600, sky=0, clouds=1.6, floor=(0.15, 0.12, 0.1), floorR=0.8,
            floorM=0.0, grid=(0.2, 0.2, 0.2), ring=(320, 260, 220), rainbow=0, fog=(0.35, 0.3, 0.3),
            fogE=6, tint=(1.05, 0.98, 0.95), lift=(0.01, 0.005, 0), gain=(1.02, 1, 0.96), sat=0.95,
            exposure=1.0, tube=12, tubeR=0.5),
    10: dict(sun=(0.7, 0.8, 1.0), sunI=500, sky=1, clouds=0.7, floor=(0.08, 0.09, 0.12), floorR=0.5,
             floorM=0.2, grid=(0.2, 0.22, 0.26), ring=(240, 260, 320), rainbow=0, fog=(0.1, 0.12, 0.2),
             fogE=7, tint=(0.95, 1.0, 1.08), lift=(0, 0.005, 0.01), gain=(0.98, 1, 1.05), sat=1.0,
             exposure=1.0, tube=12, tubeR=0.5),
}

# Parameters a look holds for its whole node (the scene and the render quality).
LOOK_PARAMS = [27, 74, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 137, 138, 139, 140, 141, 147, 148, 158,
               103, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 120, 121, 122, 123, 124,
               125, 126, 127, 128, 129, 142, 149, 150, 151, 153, 154, 155, 156, 157, 159, 160, 161, 165,
               166, 167, 168, 169, 170, 171, 172, 173, 174]
# Parameters a grade holds: the post-processing and the colour.
GRADE_PARAMS = [28, 29, 31, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53, 56, 57, 58, 59, 60, 62, 63, 64, 65,
                66, 67, 68, 69, 70, 71, 72, 73, 76, 77, 78, 80, 81]


def mood_value(node, param):
    """The value scene `node` gives `param` in its look or grade."""
    m = MOODS[node]
    d = list(DEFAULTS[param])
    k = SCENE_ORDER.index(node)
    wave = math.sin(k * 1.7 + param * 0.37)  # a per-scene, per-parameter nudge
    table = {
        120: list(m['sun']), 121: [m['sunI']], 122: [m['clouds']], 123: [m['sky']],
        153: [0.3], 169: list(m['floor']), 170: [m['floorM']], 171: [m['floorR']],
        165: list(m['grid']), 166: list(m['ring']), 167: [m['rainbow']], 149: list(m['fog']),
        142: [m['fogE']], 116: list(m['tint']), 48: list(m['lift']), 50: list(m['gain']),
        51: [m['sat']], 53: [m['exposure']], 173: [m['tube']], 174: [m['tubeR']],
        103: r4([0.9 + 0.1 * c for c in m['tint']]), 151: r4([0.8 * c for c in m['tint']]),
        172: [round(0.1 + 0.05 * wave, 3)], 124: [round(k * 0.37, 3)], 125: [1 + 0.2 * (k % 3)],
        168: r4([0.5 + 0.3 * wave, 0.3 + 0.1 * k / 10, 0.5, 0.5]), 57: [0.15 + 0.1 * (k % 2)],
        58: [round(m.get('bloom', 0.05) + 0.015 * wave, 3)], 56: [round(m.get('glare', 0.06) + 0.02 * wave, 3)],
        42: [round(0.004 + 0.002 * (k % 3), 4)], 81: [0.5], 80: [0.04], 65: [round(0.25 * wave, 3)], 64: [round(k * 0.6, 3)],
        62: r4([1.0 + 0.1 * m['tint'][2] - 0.1, 1.0, 1.05]), 63: r4([1.05, 1.0, 0.95 + 0.05 * m['tint'][0]]),
        49: r4([1.0 + 0.03 * wave] * 3), 161: r4([0.02 * c for c in m['fog']]), 160: [round(0.9 + 0.05 * wave, 3)],
        155: [1], 59: [round(0.2 + 0.15 * wave, 3)], 46: [round(0.3 + 0.1 * wave, 3)],
        29: [1.5], 28: [0.1], 31: [0.0],
    }
    if param in table:
        return table[param]
    return d


def add_preset(clip, node, params, drifts):
    """Constants for the node, except the drifting parameters, which move through 1 + drifts[p]
    keys from the mood's value towards their target and back a little."""
    d = clip.end - clip.start
    for p in params:
        v = mood_value(node, p)
        extra = drifts.get(p, 0)
        if extra == 0:
            clip.add(p, v)
            continue
        target = ramp_target(p, v)
        keys = []
        for j in range(extra + 1):
            f = j / extra
            wobble = 0.03 * math.sin(math.pi * f * 2) if extra > 1 else 0.0
            keys.append((round(d * f, 3), r4([a + (b - a) * f + wobble * (abs(a) if abs(a) > 1e-3 else 0.1)
                                              for a, b in zip(v, target)])))
        clip.add(p, keys, note='drifts over the node')


def add_look(clip, node, drifts):
    add_preset(clip, node, LOOK_PARAMS, drifts)


def add_grade(clip, node, drifts):
    add_preset(clip, node, GRADE_PARAMS, drifts)


# Counts, switches and the marcher's accuracy settings hold still: they do not drift.
NO_DRIFT = {74, 82, 83, 84, 86, 87, 88, 89, 90, 137, 138, 139, 140, 147, 148, 158, 123, 153, 155, 157, 167,
            60, 47}


# Parameters whose useful values are small, so that an offset added to them would be a large
# change: they drift and swell in proportion only. The lens strength works in hundredths.
PROPORTIONAL = {42}


def ramp_target(param, v):
    """Where a drifting parameter ends up by the end of its node: a small, visible change."""
    if param in NO_DRIFT:
        return v
    if param in PROPORTIONAL:
        return [round(x * 1.08, 6) for x in v]
    return r4([x * 1.08 + 0.01 if abs(x) < 50 else x * 1.1 for x in v])


# ---- camera paths ---------------------------------------------------------------------------

def camera_keys(node, count):
    """Keys (local time, position, forward, up, fov) of the scene's own camera path."""
    s, e = NODE_RANGE[node]
    d = e - s
    out = []
    for i in range(count):
        f = i / (count - 1)
        t = round(d * f, 3)
        if node == 3:  # orbit round the sphere, closing in
            a = math.radians(20 + 140 * f)
            r = 12 - 4 * f
            pos = [r * math.sin(a), 4 - 1.5 * f, r * math.cos(a)]
            target, up, fov = [0, 2.5, 0], rolled_up(0), 55 - 10 * f
        elif node == 4:  # low run along the sample row
            pos = [-4 + 16 * f, 1.6, -10.5]
            target, up, fov = [pos[0] + 2, 1.0, -7], rolled_up(3 - 6 * f), 40
        elif node == 2:  # crane down from high above
            pos = lerp([0, 16, 18], [6, 3, 7], f * f * (3 - 2 * f))
            target, up, fov = [0, 1 + 2 * f, 0], rolled_up(0), 60 - 20 * f
        elif node == 5:  # wide orbit
            a = math.radians(-30 + 180 * f)
            pos = [14 * math.sin(a), 8 - 3 * math.sin(math.pi * f), 14 * math.cos(a)]
            target, up, fov = [0, 2, 0], rolled_up(0), 48
        elif node == 6:  # straight down, the frame turning
            pos = [0, 18 - 4 * f, 0.01]
            a = math.radians(90 * f)
            target, up, fov = [0, 0, 0], r4([math.sin(a), 0, -math.cos(a)]), 50 - 8 * f
        elif node == 7:  # from the samples out to the whole room
            pos = lerp([6.2, 2.2, -4.5], [0, 7, 26], f ** 1.5)
            target, up, fov = lerp([6, 1.0, -7], [0, 3, 0], f), rolled_up(0), 35 + 25 * f
        elif node == 8:  # far field, approaching
            pos = lerp([-40, 2, -50], [-28, 1.5, -36], f)
            target, up, fov = [0, 3, 0], rolled_up(0), 45
        elif node == 10:  # far field, circling in
            a = math.radians(200 + 60 * f)
            pos = [30 * math.sin(a), 3 + 2 * f, 30 * math.cos(a)]
            target, up, fov = [0, 2, 0], rolled_up(2 * math.sin(6 * f)), 40
        else:
            raise ValueError(node)
        out.append((t, r4(pos), look_at(pos, target), up, round(fov, 3)))
    return out


def add_camera(clip, node, count):
    keys = camera_keys(node, count)
    clip.add(9, [(t, p) for t, p, _, _, _ in keys], note='position', smooth=True)
    clip.add(10, [(t, fw) for t, _, fw, _, _ in keys], note='forward', smooth=True)
    clip.add(11, [(t, u) for t, _, _, u, _ in keys], note='up', smooth=True)
    clip.add(12, [(t, fov) for t, _, _, _, fov in keys], note='vertical field of view, degrees', smooth=True)
    focus = [(t, round(math.sqrt(sum(x * x for x in sub(p, [0, 2, 0]))), 3)) for t, p, _, _, _ in keys]
    clip.add(14, focus, note='focus on the middle of the room', smooth=True)
    clip.add(204, [(keys[0][0], 0.15), (keys[-1][0], 0.05)], note='a hand-held wobble that settles')


# ---- building the clip list -----------------------------------------------------------------

def build():
    clips = {}

    def put(index, clip):
        assert index not in clips, index
        clips[index] = clip
        return clip

    # Scene 1: two keys at beats 1 and 19; the straight line carries on through the node.
    c = put(12, Clip(0, 35, note='camera of scene 1, ' + SCENE_TITLES[1] +
                     '; two keys, the motion extrapolates past them'))
    c.add(10, [(1, look_at([-2, 2.6, 16], [0, 2, 0])), (19, look_at([-0.5, 2.2, 11], [0, 2, 0]))], 'forward')
    c.add(12, [(1, 50), (19, 42)], 'field of view')
    c.add(9, [(1, [-2, 2.6, 16]), (19, [-0.5, 2.2, 11])], 'position')
    c.add(96, [(1, 0), (19, 0)], 'held at 0; the show-room program does not read it')
    c.add(204, [(1, 0.4), (19, 0.2)], 'shake amplitude, degrees')
    c.add(205, [(1, 0.6), (19, 0.6)], 'shake frequency')
    c.add(11, [(1, [0, 1, 0]), (19, [0.02, 1, 0])], 'up')

    put(13, Clip(0, 309, note='settings pinned for the whole show, whatever the defaults become'))
    clips[13].add(6, [0, 0, 0, 0], 'tuning')
    clips[13].add(75, 0, 'no debug view')
    clips[13].add(152, 0, 'sequencer overlay off')

    # Scene 11: five shared key times, smoothed where the flags say so.
    c = put(14, Clip(74, 99, interp=HERMITE, note='camera and focus of scene 11, ' + SCENE_TITLES[11]))
    times = [0, 7.229, 14.262, 24.441, 24.94]
    pos = [[-3.2, 1.9, 3.4], [-1.0, 1.6, 2.6], [1.8, 1.7, 2.9], [3.6, 2.4, 4.2], [3.7, 2.6, 4.4]]
    tgt = [[-2.5, 1.1, 1.0], [-0.2, 1.1, 0.5], [2.2, 1.1, 0.8], [2.8, 1.2, 1.5], [2.8, 1.3, 1.5]]
    c.add(204, list(zip(times, [0.1, 0.12, 0.1, 0.2, 0.6])), 'shake amplitude', smooth=True)
    c.add(205, list(zip(times, [0.5, 0.5, 0.6, 0.8, 1.5])), 'shake frequency', smooth=True)
    c.add(9, list(zip(times, pos)), 'position', smooth=True)
    c.add(10, [(t, look_at(p, q)) for t, p, q in zip(times, pos, tgt)], 'forward', smooth=True)
    c.add(11, list(zip(times, [rolled_up(a) for a in (-4, -1, 2, 5, 6)])), 'up', smooth=True)
    c.add(12, list(zip(times, [32, 30, 28, 34, 36])), 'field of view', smooth=True)
    c.add(13, list(zip(times, [0.6, 0.9, 1.1, 0.7, 0.2])), 'aperture', smooth=True)
    focus = [round(math.dist(p, q), 3) for p, q in zip(pos, tgt)]
    c.add(14, list(zip(times, focus)), 'focus distance', smooth=True)
    c.add(15, list(zip(times, [6, 8, 8, 6, 2])), 'largest blur, pixels', smooth=True)
    c.add(30, list(zip(times, [2, 2, 2.5, 2, 2])), 'neighbour ratio', smooth=True)

    # The acts move the sun over their stretch of the show.
    acts = [(15, 0, 99, 'act I: morning'), (16, 99, 179, 'act II: afternoon'),
            (17, 179, 251, 'act III: evening'), (18, 260, 309, 'after the end: far field')]
    for i, (index, s, e, title) in enumerate(acts):
        c = put(index, Clip(s, e, note=title + ', the sun crossing the sky'))
        d = e - s
        steps = 6
        c.add(117, [(round(d * k / steps, 3), round(-0.6 + 1.2 * k / steps + i, 3)) for k in range(steps + 1)],
              'sun yaw, radians')
        c.add(118, [(round(d * k / steps, 3), round(-0.35 - 0.3 * math.sin(math.pi * k / steps), 3))
                    for k in range(steps + 1)], 'sun pitch')
        c.add(119, [(0, 0.8), (d, 0.8 - 0.1 * i)], 'sun roll')

    look_index = {1: 19, 3: 20, 11: 22, 4: 23, 2: 24, 5: 25, 6: 26, 7: 27, 8: 28, 9: 29, 10: 30}
    grade_index = {n: 31 + i for i, n in enumerate(SCENE_ORDER)}
    for n in SCENE_ORDER:
        s, e = NODE_RANGE[n]
        put(look_index[n], Clip(s, e, note='look of scene %d: %s' % (n, SCENE_TITLES[n])))
        put(grade_index[n], Clip(s, e, note='grade of scene %d' % n))

    # Scene 9: the one Catmull-Rom path.
    c = put(21, Clip(276, 292, interp=CATMULL, note='camera of scene 9, ' + SCENE_TITLES[9]))
    times = [0, 3.932, 8.054, 12.035, 15.736]
    pos = [[-26, 2.5, 30], [-18, 2.0, 26], [-10, 1.8, 24], [-2, 2.2, 25], [6, 3.0, 27]]
    c.add(9, list(zip(times, pos)), 'position')
    c.add(10, [(t, look_at(p, [0, 2, 0])) for t, p in zip(times, pos)], 'forward')
    c.add(11, list(zip(times, [rolled_up(a) for a in (3, 1, 0, -1, -3)])), 'up')
    c.add(12, list(zip(times, [44, 40, 38, 40, 44])), 'field of view')
    c.add(13, list(zip(times, [0.2, 0.3, 0.4, 0.3, 0.2])), 'aperture')
    c.add(14, [(t, round(math.dist(p, [0, 2, 0]), 3)) for t, p in zip(times, pos)], 'focus distance')
    c.add(15, list(zip(times, [3, 4, 4, 4, 3])), 'largest blur')
    c.add(30, list(zip(times, [2, 2, 2, 2, 2])), 'neighbour ratio')
    c.add(204, list(zip(times, [0.1, 0.1, 0.15, 0.1, 0.1])), 'shake amplitude')
    c.add(205, list(zip(times, [0.4, 0.4, 0.4, 0.4, 0.4])), 'shake frequency')

    camera_index = {3: 42, 4: 43, 2: 44, 5: 45, 6: 46, 7: 47, 8: 48, 10: 50}
    for n, index in camera_index.items():
        s, e = NODE_RANGE[n]
        c = put(index, Clip(s, e, interp=HERMITE, note='camera of scene %d, %s' % (n, SCENE_TITLES[n])))
        add_camera(c, n, 5)

    # Two muted takes, kept for reference: blend mode 3 evaluates them and writes nothing.
    for index, n, lift in ((49, 5, 4.0), (68, 6, -3.0)):
        s, e = NODE_RANGE[n]
        c = put(index, Clip(s, e, blend=MUTED, note='muted alternative take of the scene %d camera' % n))
        keys = camera_keys(n, 4)
        c.add(9, [(t, r4(add3(p, [0, lift, 0]))) for t, p, _, _, _ in keys], 'position')
        c.add(10, [(t, fw) for t, _, fw, _, _ in keys], 'forward')
        c.add(11, [(t, u) for t, _, _, u, _ in keys], 'up')

    c = put(60, Clip(35, 74, blend=MULTIPLY, interp=HERMITE,
                     note='scene 3: the tube lights pump, multiplying the look\'s length and radius'))
    times = [round(39 * k / 15, 3) for k in range(16)]
    c.add(173, [(t, round(1.0 + 0.45 * math.sin(k * math.pi / 2.5), 3)) for k, t in enumerate(times)],
          'tube length factor', smooth=True)
    c.add(174, [(t, round(1.0 + 0.35 * math.cos(k * math.pi / 2.5), 3)) for k, t in enumerate(times)],
          'tube radius factor', smooth=True)

    cue_index = {1: 51, 3: 52, 11: 53, 4: 54, 2: 55, 5: 56, 6: 57, 7: 58, 8: 59, 9: 61, 10: 62}
    hermite_cues = {3, 11, 2, 5, 6, 7}
    for n, index in cue_index.items():
        s, e = NODE_RANGE[n]
        lo, hi = s + 2, e - 2
        put(index, Clip(lo, hi, interp=HERMITE if n in hermite_cues else LINEAR,
                        note='light cue of scene %d: a swell inside the node' % n))

    boundaries = [35, 74, 99, 115, 147, 179, 211]
    flash_index = [63, 64, 65, 66, 67, 69, 70]
    for b, index in zip(boundaries, flash_index):
        nxt = next(n for n in SCENE_ORDER if NODE_RANGE[n][0] == b)
        c = put(index, Clip(b, b + 2, note='flash on the cut at beat %d' % b))
        c.add(53, [(0, 2.4), (2, mood_value(nxt, 53))], 'exposure')
        c.add(58, [(0, 0.35), (2, mood_value(nxt, 58))], 'bloom')
        c.add(56, [(0, 0.4), (2, mood_value(nxt, 56))], 'glare')

    # The fade in sits at 85, just before clip 86: coming from a start near 0, the float running
    # sum of clip starts can land on 0.7234 itself; from a late start such as 232 it cannot.
    fades = [(85, 0, 4, 1, 0, 'fade in from black'), (72, 33, 37, 0, 0, 'dip through black, scene 1 to 3'),
             (73, 97, 101, 0, 0, 'dip, scene 11 to 4'), (74, 145, 149, 0, 0, 'dip, scene 2 to 5'),
             (75, 209, 213, 0, 0, 'dip, scene 6 to 7'), (76, 243, 251, 0, 1, 'fade out to black'),
             (77, 260, 264, 1, 0, 'fade in, far field'), (78, 305, 309, 0, 1, 'fade out, far field')]
    for index, s, e, a0, a1, title in fades:
        c = put(index, Clip(s, e, note=title))
        d = e - s
        if a0 == a1:
            c.add(61, [(0, [0, 0, 0, 0]), (d / 2, [0, 0, 0, 0.85]), (d, [0, 0, 0, 0])], 'fade colour and amount')
        else:
            c.add(61, [(0, [0, 0, 0, a0]), (d, [0, 0, 0, a1])], 'fade colour and amount')

    cards = [(79, 0, 2, 16), (80, 1, 40, 50), (81, 2, 78, 88), (82, 3, 118, 128), (83, 4, 150, 160),
             (71, 5, 232, 250)]
    for index, card, s, e in cards:
        c = put(index, Clip(s, e, note='title card %d over the scene' % card))
        d = e - s
        c.add(39, 1, 'overlay shows an image')
        c.add(32, card, 'which card')
        c.add(33, [(0, 0), (1.5, 1), (d - 2, 1), (d, 0)], 'strength: in, hold, out')
        c.add(36, [(0, 1.0), (d, 1.04)], 'a slow push in')
        c.add(34, [(0, [0.5, 0.5]), (d, [0.5, 0.505])], 'centre')

    c = put(84, Clip(147, 251, note='vignette for the second half'))
    c.add(55, 0.79, 'vignette power')
    c.add(54, -0.985, 'vignette size')
    c = put(86, Clip(0.7234, 252.7234, note='vignette for the whole show; later in the list, so it wins'))
    c.add(55, 0.4, 'vignette power')
    c.add(54, 0.8, 'vignette size')

    marks = [(87, 0, 35, 'intro'), (88, 35, 74, 'first verse'), (89, 74, 99, 'close-ups'), (90, 99, 115, 'bridge'),
             (91, 115, 147, 'second verse'), (92, 147, 179, 'gold'), (93, 179, 211, 'noir'), (94, 211, 251, 'finale')]
    for index, s, e, title in marks:
        put(index, Clip(s, e, note='cue mark: ' + title + ' (a time range for the soundtrack, no tracks)'))

    assert sorted(clips) == list(range(12, 95)), sorted(set(range(12, 95)) - set(clips))
    return clips, look_index, grade_index, cue_index


# ---- filling the flexible parts to the totals -------------------------------------------------

def cue_params(n):
    """What a light cue animates, most telling first."""
    first = [166, 121, 120, 170, 171, 169, 155, 142, 149, 160, 53, 58, 56, 50, 51, 116, 103, 165, 172, 168,
             122, 48, 49, 62, 63, 65, 57, 42, 81, 46, 59, 161, 151, 150, 154, 156, 124, 125, 126, 127, 128, 129,
             43, 44, 45, 64, 76, 77, 78, 80, 28, 29, 106, 105, 159, 141, 148, 147, 85, 90, 89, 31]
    return [p for p in first if p not in NO_DRIFT]


def swell(v, k, keys, param=None):
    """Value of key k of a cue's swell: out from the look's value and back."""
    f = math.sin(math.pi * k / (keys - 1))
    if param in PROPORTIONAL:
        return [round(x * (1 + 0.25 * f), 6) for x in v]
    return r4([x * (1 + 0.25 * f) + 0.02 * f if abs(x) < 50 else x * (1 + 0.3 * f) for x in v])


def fill_cue(clip, n, tracks, keys_per_track):
    params = cue_params(n)
    assert tracks <= len(params), (n, tracks)
    d = clip.end - clip.start
    for i in range(tracks):
        p = params[i]
        k = keys_per_track[i]
        v = mood_value(n, p)
        if k == 1:
            clip.add(p, swell(v, 1, 3, p))
        else:
            clip.add(p, [(round(d * j / (k - 1), 3), swell(v, j, k, p)) for j in range(k)], smooth=True)


def totals(clips):
    t = k = v = 0
    for c in clips.values():
        for tr in c.tracks:
            t += 1
            k += len(tr.keys)
            v += len(tr.keys) * COMPS[tr.param]
    return t, k, v


def hermite_keys(clips):
    return sum(len(tr.keys) for c in clips.values() if c.interp == HERMITE for tr in c.tracks)


def active_tracks(clips, beat):
    return sum(len(c.tracks) for c in clips.values() if c.start <= beat < c.end)


def author():
    clips, look_index, grade_index, cue_index = build()

    # Light cues: scene 11's is the big one (the busiest moment of the show); the Hermite cues
    # take what the Hermite key budget leaves; the linear cues are sized to the track total.
    hermite_cue_nodes = [n for n in cue_index if clips[cue_index[n]].interp == HERMITE]
    linear_cue_nodes = [n for n in cue_index if clips[cue_index[n]].interp != HERMITE]

    def attempt(ramp_plan):
        cs, li, gi, ci = build()
        for n in SCENE_ORDER:
            add_look(cs[li[n]], n, ramp_plan.get(('look', n), {}))
            add_grade(cs[gi[n]], n, ramp_plan.get(('grade', n), {}))
        return cs, li, gi, ci

    # Sizes of the cues, found with the looks at their plain form.
    base, _, _, ci = attempt({})
    # scene 11's cue: enough tracks to make beat 82 the busiest moment
    at82 = active_tracks(base, BUSIEST_BEAT)
    n11_tracks = BUSIEST_TRACKS - at82
    hermite_left = sum(FLAG_TOTALS.values()) - hermite_keys(base)
    n11_keys = [3] * n11_tracks
    hermite_left -= sum(n11_keys)
    other_h = [n for n in hermite_cue_nodes if n != 11]
    per = hermite_left // len(other_h)
    extra = hermite_left - per * len(other_h)
    hermite_plan = {}
    for i, n in enumerate(other_h):
        budget = per + (1 if i < extra else 0)
        tracks = budget // 3
        keys = [3] * tracks
        for j in range(budget - 3 * tracks):
            keys[j] += 1
        hermite_plan[n] = keys
    t_base, _, _ = totals(base)
    t_left = TRACK_TOTAL - t_base - n11_tracks - sum(len(k) for k in hermite_plan.values())
    per = t_left // len(linear_cue_nodes)
    extra = t_left - per * len(linear_cue_nodes)
    linear_tracks = {n: per + (1 if i < extra else 0) for i, n in enumerate(linear_cue_nodes)}

    def with_cues(cs, li, gi, ci, linear_keys):
        fill_cue(cs[ci[11]], 11, n11_tracks, n11_keys)
        for n, keys in hermite_plan.items():
            fill_cue(cs[ci[n]], n, len(keys), keys)
        for n in linear_cue_nodes:
            fill_cue(cs[ci[n]], n, linear_tracks[n], linear_keys[n])
        return cs

    # Linear cues get three keys a track; the looks' drifting parameters take up the rest of the
    # key and value totals.
    lin_keys = {n: [3] * linear_tracks[n] for n in linear_cue_nodes}
    cs = with_cues(*attempt({}), lin_keys)
    t, k, v = totals(cs)
    assert t == TRACK_TOTAL, t
    dk, dv = KEY_TOTAL - k, VALUE_TOTAL - v
    # Each drift key adds one key and as many values as its parameter has components; a drifting
    # parameter takes up to MAX_DRIFT keys beyond its first.
    by_size = {}
    for n in SCENE_ORDER:
        for kind, params in (('look', LOOK_PARAMS), ('grade', GRADE_PARAMS)):
            for p in params:
                if p not in NO_DRIFT:
                    by_size.setdefault(COMPS[p], []).append((kind, n, p))
    sizes = sorted(by_size)
    caps = {c: len(by_size[c]) * MAX_DRIFT for c in sizes}
    # sum of x[c] = dk and sum of c * x[c] = dv: fix every size but 1 and 3, solve for those two.
    solution = None
    others = [c for c in sizes if c not in (1, 3)]

    def search(i, chosen, k_left, v_left):
        nonlocal solution
        if solution is not None:
            return
        if i == len(others):
            if (v_left - k_left) % 2:
                return
            x3 = (v_left - k_left) // 2
            x1 = k_left - x3
            if 0 <= x3 <= caps.get(3, 0) and 0 <= x1 <= caps.get(1, 0):
                solution = {**chosen, 1: x1, 3: x3}
            return
        c = others[i]
        for x in range(0, caps[c] + 1):
            search(i + 1, {**chosen, c: x}, k_left - x, v_left - c * x)

    search(0, {}, dk, dv)
    if solution is None:
        sys.exit('author_show: no drift plan reaches %d keys and %d values (%d keys and %d values short)'
                 % (KEY_TOTAL, VALUE_TOTAL, dk, dv))

    plan = {}
    for c, units in solution.items():
        items = by_size.get(c, [])
        for i, (kind, n, p) in enumerate(items):
            share = units // len(items) + (1 if i < units % len(items) else 0)
            if share:
                plan.setdefault((kind, n), {})[p] = share
    cs = with_cues(*attempt(plan), lin_keys)
    assign_flags(cs)
    return cs


def assign_flags(clips):
    """Hermite flags: smooth tracks get their interior keys smoothed, the rest stay corners."""
    candidates = []
    for index in sorted(clips):
        c = clips[index]
        if c.interp != HERMITE:
            continue
        for tr in c.tracks:
            if tr.smooth:
                candidates.extend(tr.keys[1:-1])
    want = FLAG_TOTALS[1] + FLAG_TOTALS[2] + FLAG_TOTALS[3]
    if len(candidates) < want:
        sys.exit('author_show: only %d keys can be smoothed, %d are wanted' % (len(candidates), want))
    chosen = [candidates[int(i * len(candidates) / want)] for i in range(want)]
    # Both-sided smoothing is kept for a few keys; the rest alternate between arriving and leaving.
    for i, key in enumerate(chosen):
        if i * FLAG_TOTALS[3] // want != (i + 1) * FLAG_TOTALS[3] // want:
            key[1] = 3
    rest = [key for key in chosen if key[1] != 3]
    for i, key in enumerate(rest):
        key[1] = 2 if (i * FLAG_TOTALS[2]) // len(rest) != ((i + 1) * FLAG_TOTALS[2]) // len(rest) else 1


# ---- checks and output ----------------------------------------------------------------------

def check(clips):
    t, k, v = totals(clips)
    problems = []
    if (t, k, v) != (TRACK_TOTAL, KEY_TOTAL, VALUE_TOTAL):
        problems.append('totals %s' % ((t, k, v),))
    flags = {0: 0, 1: 0, 2: 0, 3: 0}
    for c in clips.values():
        if c.interp == HERMITE:
            for tr in c.tracks:
                for key in tr.keys:
                    flags[key[1]] += 1
    if flags != FLAG_TOTALS:
        problems.append('flags %s' % flags)
    busiest = max(active_tracks(clips, b / 4) for b in range(0, 310 * 4))
    if active_tracks(clips, BUSIEST_BEAT) != BUSIEST_TRACKS or busiest != BUSIEST_TRACKS:
        problems.append('busiest %d, at beat 82 %d' % (busiest, active_tracks(clips, BUSIEST_BEAT)))
    if any(tr.param == 186 for c in clips.values() for tr in c.tracks):
        problems.append('the time remap is animated')
    if problems:
        sys.exit('author_show: ' + '; '.join(problems))


def fmt(x):
    s = ('%.8f' % x).rstrip('0').rstrip('.') if abs(x - round(x, 4)) > 1e-9 else ('%.4f' % x).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def param_ref(p):
    return NAMES.get(p, str(p))


def write(clips):
    out = []
    w = out.append
    w('# show.txt — the built-in show: parameters, nodes, clips with their tracks and keys, title cards.')
    w('# showc compiles it at build time into the streams the player embeds; showdump writes any')
    w('# streams back in this form. Authored with tools/show_author/author_show.py; edit either.')
    w('#')
    w('#   param INDEX [NAME] COMPONENTS = DEFAULTS...        one line per parameter, in slot order')
    w('#   node INDEX TYPE START END BLEND INTERPOLATION      TYPE: end, raymarch, computemesh')
    w('#     link KIND VALUE                                  KIND: probe, program, particles, mesh or a number')
    w('#   clip INDEX START END BLEND INTERPOLATION           BLEND: replace, add, multiply or a number')
    w('#     track PARAMETER                                  by name or index')
    w('#       key TIME [flags F] = VALUES...                 clip-local beats; flags only in hermite clips')
    w('#   images INDEX = PNG FILES...                        one file per layer, from the title cards')
    w('#')
    w('# Times are beats (138 per minute). Clips apply in list order, so later clips win.')
    w('')
    w('# ---- Parameters ----------------------------------------------------------------------')
    for p, d in enumerate(DEFAULTS):
        name = NAMES.get(p)
        slots = 'slot %d' % SLOTS[p] if COMPS[p] == 1 else 'slots %d-%d' % (SLOTS[p], SLOTS[p] + COMPS[p] - 1)
        w('param %d %s%d = %s  # %s' % (p, name + ' ' if name else '', COMPS[p], ' '.join(fmt(x) for x in d), slots))
    w('')
    w('# ---- Nodes -----------------------------------------------------------------------------')
    w('# Scenes run 1, 3, 11, 4, 2, 5, 6, 7 over beats 0-251; node 0 ends the show at 251. Scenes 8-10')
    w('# lie after the end: the far field, seen by probe 0 at beat 275.')
    for n, kind, s, e, probe in NODES:
        w('')
        if n in SCENE_TITLES:
            w('# scene %d: %s' % (n, SCENE_TITLES[n]))
        w('node %d %s %s %s replace linear' % (n, kind, fmt(s), fmt(e)))
        if probe is not None:
            w('  link particles 0   # no particle simulation')
            w('  link probe %d' % probe)
            w('  link program 38    # the material show-room')
    w('')
    w('# ---- Standalone clips ------------------------------------------------------------------')
    for index in range(12, 95):
        c = clips[index]
        w('')
        if c.note:
            w('# %s' % c.note)
        blend = BLEND_WORDS.get(c.blend, str(c.blend))
        w('clip %d %s %s %s %s' % (index, fmt(c.start), fmt(c.end), blend, INTERP_WORDS[c.interp]))
        for tr in c.tracks:
            w('  track %s%s' % (param_ref(tr.param), '  # ' + tr.note if tr.note else ''))
            for t, flags, v in tr.keys:
                fl = ' flags %d' % flags if c.interp == HERMITE else ''
                w('    key %s%s = %s' % (fmt(t), fl, ' '.join(fmt(x) for x in v)))
    w('')
    w('# ---- Image arrays: the title cards, rendered from data/title_cards at build time --------')
    for i in range(6):
        w('images %d = card_%d.png' % (i, i))
    return '\n'.join(out) + '\n'


def main():
    clips = author()
    check(clips)
    sys.stdout.write(write(clips))


if __name__ == '__main__':
    main()
