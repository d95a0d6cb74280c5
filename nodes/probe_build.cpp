// probe_build.cpp — capture and prefiltering of the environment probes.
#include "nodes/probe_build.h"

#include <GL/glext.h>

#include <cstdio>

#include "data/probe_table.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/track.h"
#include "gpu/program_table.h"
#include "gpu/render_target.h"
#include "nodes/probe_filter_atlas.h"
#include "passes/pass.h"
#include "platform/platform.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/renderer_kind.h"
#include "shell/show_globals.h"

namespace {

constexpr int faceCount = 6;
// Bank slots the capture overwrites: camera position, forward, up and field of view.
constexpr int positionSlot = 18, forwardSlot = 21, upSlot = 24, fieldOfViewSlot = 27;
// The probe filter's own locations.
constexpr int sampleScaleLocation = 10, filterModeLocation = 20, faceCornerLocation = 21;

GLenum faceTarget(int face) { return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face); }

void setSlots(int first, Vec3 v) {
  float* slot = engine().parameters.current.items + first;
  slot[0] = v.x, slot[1] = v.y, slot[2] = v.z;
}

// A cube map of captureFaceSize faces set up like cube 0, not yet the probe's, its faces opaque black
// (cleared through the probe's capture framebuffer) so that a face the node leaves undrawn
// holds black, as a fresh probe does, rather than whatever the memory held.
GLuint createCaptureCube(GLuint framebuffer) {
  GLuint cube = 0;
  glGenTextures(1, &cube);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (int face = 0; face < faceCount; ++face)
    glTexImage2D(faceTarget(face), 0, GL_RGBA16F, captureFaceSize, captureFaceSize, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glClearColor(0, 0, 0, 1);
  for (int face = 0; face < faceCount; ++face) {
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(face), cube, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return cube;
}

void generateMipmaps(GLuint cube) {
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  gl.glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

}  // namespace

// Each up vector is the direction in which the face's t coordinate grows under GL's cube-map
// rules: -Y on the four sides, +Z on the +Y face and -Z on the -Y face. Flipping one would store
// that face turned by half a circle.
const FaceBasis faceBasis[6] = {
    {{1, 0, 0}, {0, -1, 0}},   // +X
    {{-1, 0, 0}, {0, -1, 0}},  // -X
    {{0, 1, 0}, {0, 0, 1}},    // +Y
    {{0, -1, 0}, {0, 0, -1}},  // -Y
    {{0, 0, 1}, {0, -1, 0}},   // +Z
    {{0, 0, -1}, {0, -1, 0}},  // -Z
};

void createProbesFromTable() {
  for (uint32_t i = 0; i < probeTableCount; ++i) {
    EnvironmentProbe* probe = new EnvironmentProbe;
    probe->time = probeTable[i].time;
    probe->position = {probeTable[i].x, probeTable[i].y, probeTable[i].z};
    addProbe(probe);
  }
}

void captureProbe(EnvironmentProbe& probe) {
  Node* node = findActiveNode(probe.time);
  allocateProbe(probe);
  if (!node) return;
  GLuint capture = createCaptureCube(probe.captureFramebuffer);
  // A ray-march node sizes its pipeline from these globals, so they hold the face size while the
  // faces are drawn.
  const int savedWidth = renderWidth, savedHeight = renderHeight;
  renderWidth = renderHeight = probe.faceSizes[0];
  // The tracks set the bank for the probe's time first; run after the slots below are written,
  // they would put the show's camera back.
  evaluateTracks(probe.time);
  for (int face = 0; face < faceCount; ++face) {
    // The scene ends up in whatever framebuffer is bound when renderScene starts, and its passes
    // bind others, so target and face are set again for each face.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, probe.captureFramebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(face), capture, 0);
    glDisable(GL_DEPTH_TEST);
    engine().parameters.current[fieldOfViewSlot] = 90;
    setSlots(positionSlot, probe.position);
    setSlots(upSlot, faceBasis[face].up);
    setSlots(forwardSlot, faceBasis[face].forward);
    glViewport(0, 0, renderWidth, renderHeight);
    // renderScene is called directly, so the post-processing of drawFrame stays out of the probe.
    // With a clip starting at 40 and a probe at 52, the local time is 12.
    node->renderScene(probe.time - node->clip.start, probe.time, true);
    loadingKeepAlive();
  }
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  renderWidth = savedWidth;
  renderHeight = savedHeight;
  // Puts back the camera slots the faces overwrote.
  evaluateTracks(probe.time);
  glDeleteTextures(1, &probe.cubeTextures[0]);
  probe.cubeTextures[0] = capture;
  generateMipmaps(capture);
}

// A scale of 0.0125 becomes 0.2 for a face of 64 (shrink 4) and 0.003125 for one of 512 (shrink
// 0.5); times the pixel count both come to 819.2.
float faceSampleScale(float sampleScale, int faceSize) {
  const float shrink = 256.0f / static_cast<float>(faceSize);
  return sampleScale * shrink * shrink;
}

void drawFilterFace(const EnvironmentProbe& probe, int cube, int face, GLuint source, float sampleScale,
                    bool refine, int x, int y) {
  const int s = probe.faceSizes[static_cast<uint32_t>(cube)];
  const float size = static_cast<float>(s);
  glViewport(x, y, s, s);
  glDisable(GL_DEPTH_TEST);
  useProgram(programProbeFilter);
  // The filter samples unit 0; the scene just captured leaves its own last unit active.
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, source);
  gl.glUniform2f(pixelSizeLocation, 1.0f / size, 1.0f / size);
  gl.glUniform1f(timeLocation, roughnessFor(cube));
  const FaceBasis& basis = faceBasis[face];
  gl.glUniform3f(cameraForwardLocation, basis.forward.x, basis.forward.y, basis.forward.z);
  gl.glUniform3f(cameraUpLocation, basis.up.x, basis.up.y, basis.up.z);
  gl.glUniform1f(sampleScaleLocation, faceSampleScale(sampleScale, s));
  gl.glUniform1f(filterModeLocation, refine ? 1.0f : 0.0f);
  gl.glUniform2f(faceCornerLocation, static_cast<float>(x), static_cast<float>(y));
  drawFullScreen();
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  gl.glUseProgram(0);
}

void prefilterFace(EnvironmentProbe& probe, int cube, int face, GLuint source, float sampleScale,
                   bool refine) {
  // Each face is submitted on its own: one filter draw can take long.
  glFlush();
  gl.glBindFramebuffer(GL_FRAMEBUFFER, probe.filterFramebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(face),
                            probe.cubeTextures[static_cast<uint32_t>(cube)], 0);
  drawFilterFace(probe, cube, face, source, sampleScale, refine, 0, 0);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glActiveTexture(GL_TEXTURE0);
}

void prefilterProbe(EnvironmentProbe& probe, float sampleScale, bool refine) {
  GLuint sources[probeCubeCount] = {};
  for (int i = 1; i < probeCubeCount; ++i)
    sources[i] = refine ? probe.cubeTextures[static_cast<uint32_t>(i)] : probe.cubeTextures[0];
  if (refine) {
    for (int i = 1; i < probeCubeCount; ++i) glGenTextures(1, &probe.cubeTextures[static_cast<uint32_t>(i)]);
    allocateCubes(probe, 1, probeCubeCount);
    clearCubes(probe, 1, probeCubeCount);
  }
  // Every face is drawn into one atlas and then copied into its cube; see probe_filter_atlas.h.
  const FilterAtlas atlas = layoutFilterAtlas(probe.faceSizes.items);
  RenderTarget target;
  create(target, atlas.width, atlas.height, 1, true, false);
  bind(target);
  // A GPU gets each face on its own, as one filter draw can take long; on a software renderer
  // a flush would shade the face queued so far alone, on as few threads as it has tiles.
  const bool flushEachFace = !rendererIsSoftware();
  for (int i = 1; i < probeCubeCount; ++i) {
    for (int face = 0; face < faceCount; ++face) {
      if (flushEachFace) glFlush();
      const FilterAtlas::Corner corner = atlas.corner[i][face];
      drawFilterFace(probe, i, face, sources[i], sampleScale, refine, corner.x, corner.y);
      loadingKeepAlive();
    }
  }
  unbind(target);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer.name);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  gl.glActiveTexture(GL_TEXTURE0);
  for (int i = 1; i < probeCubeCount; ++i) {
    const uint32_t at = static_cast<uint32_t>(i);
    const int s = probe.faceSizes[at];
    glBindTexture(GL_TEXTURE_CUBE_MAP, probe.cubeTextures[at]);
    for (int face = 0; face < faceCount; ++face) {
      const FilterAtlas::Corner corner = atlas.corner[i][face];
      glCopyTexSubImage2D(faceTarget(face), 0, 0, 0, corner.x, corner.y, s, s);
    }
    gl.glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  destroy(target);
  if (refine) {
    for (int i = 1; i < probeCubeCount; ++i) glDeleteTextures(1, &sources[i]);
  }
}

void buildProbe(EnvironmentProbe& probe) {
  allocateProbe(probe);
  clearCubes(probe, 0, probeCubeCount);
  // With no node to capture, every filter would turn black into the black already cleared.
  if (!findActiveNode(probe.time)) return;
  captureProbe(probe);
  // At the default share this pass runs at 0.00125 against 0.0125 for the final one. Its result
  // counts only through the second capture and is then drawn over.
  prefilterProbe(probe, quickSampleScale * probeSampleShare, false);
  captureProbe(probe);
  prefilterProbe(probe, finalSampleScale * probeSampleShare, false);
  prefilterProbe(probe, finalSampleScale * probeSampleShare, true);
}

float probeSampleShare = probeSampleFraction;

void chooseProbeSampleShare() {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!softwareRendererNamed(renderer)) {
    probeSampleShare = 1;
    return;
  }
  probeSampleShare = probeSampleFraction;
  char line[512];
  std::snprintf(line, sizeof line,
                "show: %s is a software renderer: the environment probes are filtered with a sixteenth of "
                "their samples\n",
                renderer);
  platformWriteError(line);
}
bool defaultProbeOnly = false;

// List order matters where a node is lit by another probe: it sees that probe's finished cubes
// only if the probe stands earlier in the list.
void buildAllProbes() {
  for (int i = 0; i < probeCount(); ++i) {
    if (!defaultProbeOnly) buildProbe(*probe(i));
    loadingFrame();
  }
}
