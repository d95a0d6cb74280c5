#!/usr/bin/env python3
"""bench_table.py — the A/B table of scripts/bench.sh --against: show-render profiles of two
builds, one CSV per run, reduced to each pass position's median over the runs and the ratio.

    bench_table.py --against-label 2cbb7b3 --this-label HEAD \
        --against a1.csv a2.csv --this b1.csv b2.csv

Each CSV is what `show-render --profile` writes (frame,beat,pass,gpu_ms,host_ms). A position's
figure is, per still, the median of its GPU time over the runs of one build; the table gives
its mean over the stills. The stills are matched by beat. A second table gives, per still, the
whole frame and the pieces the speed goals name.
"""

import argparse
import csv
import statistics
import sys

# The pieces the goals name: a label and the positions whose times add up to it.
GROUPS = [
    ("whole frame", ["frame"]),
    ("G-buffer", ["second/2"]),
    ("lighting", ["second/8"]),
    ("post chain", ["scene/%d" % i for i in range(1, 12)]),
]


class BenchInputError(Exception):
    pass


def read_run(path):
    """{beat: {position: gpu ms}} of one profile CSV."""
    stills = {}
    try:
        with open(path, newline="") as f:
            rows = list(csv.reader(f))
    except OSError as e:
        raise BenchInputError("%s: %s" % (path, e.strerror))
    if not rows or rows[0][:4] != ["frame", "beat", "pass", "gpu_ms"]:
        raise BenchInputError("%s: not a show-render profile (no frame,beat,pass,gpu_ms header)" % path)
    for line, row in enumerate(rows[1:], start=2):
        if len(row) < 4:
            raise BenchInputError("%s:%d: %d fields, a profile row has 5" % (path, line, len(row)))
        try:
            beat, ms = float(row[1]), float(row[3])
        except ValueError:
            raise BenchInputError("%s:%d: beat %r or time %r is not a number" % (path, line, row[1], row[3]))
        stills.setdefault(beat, {})[row[2]] = ms
    if not stills:
        raise BenchInputError("%s: a profile without a single row" % path)
    return stills


def medians(runs):
    """{beat: {position: median ms over the runs}} of one build; a position missing from a run
    has the median of the runs that have it."""
    samples = {}
    for run in runs:
        for beat, positions in run.items():
            for position, ms in positions.items():
                samples.setdefault(beat, {}).setdefault(position, []).append(ms)
    return {
        beat: {position: statistics.median(values) for position, values in positions.items()}
        for beat, positions in samples.items()
    }


def position_order(name):
    """frame first, then scene/N and second/N by number, then the rest by name."""
    if name == "frame":
        return (0, "", 0)
    kind, _, number = name.partition("/")
    if number.isdigit():
        return (1, kind, int(number))
    return (2, name, 0)


def group_ms(positions, members):
    values = [positions[m] for m in members if m in positions]
    return sum(values) if values else None


def ratio_text(against, this):
    if against is None or this is None or against <= 0:
        return "-"
    return "%.2f" % (this / against)


def ms_text(value):
    return "-" if value is None else "%.1f" % value


def table(against_label, this_label, against, this):
    beats = sorted(set(against) & set(this))
    if not beats:
        raise BenchInputError(
            "the two builds share no still: %s has beats %s, %s has %s"
            % (against_label, sorted(against), this_label, sorted(this))
        )
    lines = []
    names = sorted({p for b in beats for p in list(against[b]) + list(this[b])}, key=position_order)
    width = max(len(n) for n in names + ["position"])
    lines.append(
        "%-*s %12s %12s %7s   (ms per still, mean over %d stills of the median over the runs)"
        % (width, "position", against_label[:12], this_label[:12], "ratio", len(beats))
    )
    for name in names:
        a = [against[b][name] for b in beats if name in against[b]]
        t = [this[b][name] for b in beats if name in this[b]]
        # A position both builds have at every still; otherwise the means would cover other stills.
        a_mean = sum(a) / len(a) if len(a) == len(beats) else None
        t_mean = sum(t) / len(t) if len(t) == len(beats) else None
        lines.append(
            "%-*s %12s %12s %7s" % (width, name, ms_text(a_mean), ms_text(t_mean), ratio_text(a_mean, t_mean))
        )
    lines.append("")
    header = "%8s" % "beat"
    for label, _ in GROUPS:
        header += "  %-24s" % label
    lines.append(header + "   (%s ms / %s ms  ratio)" % (against_label, this_label))
    for beat in beats:
        row = "%8g" % beat
        for _, members in GROUPS:
            a, t = group_ms(against[beat], members), group_ms(this[beat], members)
            row += "  %-24s" % ("%s / %s  %s" % (ms_text(a), ms_text(t), ratio_text(a, t)))
        lines.append(row)
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description="A/B table of show-render profiles")
    parser.add_argument("--against-label", default="against")
    parser.add_argument("--this-label", default="this")
    parser.add_argument("--against", nargs="+", required=True, metavar="CSV")
    parser.add_argument("--this", nargs="+", required=True, metavar="CSV")
    args = parser.parse_args(argv)
    try:
        against = medians([read_run(p) for p in args.against])
        this = medians([read_run(p) for p in args.this])
        print(table(args.against_label, args.this_label, against, this))
    except BenchInputError as e:
        print("bench: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
