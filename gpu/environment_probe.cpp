// environment_probe.cpp — allocation, clearing and binding of environment probes, and the
// default probe.
#include "gpu/environment_probe.h"

#include <GL/glext.h>

#include "engine/engine.h"
#include "shell/gl_functions.h"

namespace {

constexpr int faceCount = 6;  // +X, −X, +Y, −Y, +Z, −Z: the order of GL_TEXTURE_CUBE_MAP_POSITIVE_X on

// GL numbers the six face targets consecutively, so adding a face from 0 to 5 reaches each one;
// face 5 is GL_TEXTURE_CUBE_MAP_NEGATIVE_Z.
GLenum faceTarget(int face) { return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face); }

}  // namespace

// Read when allocateProbe records the face sizes, so a later change does not reach a probe that
// already has its cube maps.
int captureFaceSize = gpuCaptureFaceSize;

float roughnessFor(int cube) { return static_cast<float>(cube) / 10.0f; }

// Cube 1 (roughness 0.1) gets 256, cube 2 (0.2) gets 128, cubes 3 to 5 get 64 and cubes 6 to 10
// get 32.
int faceSizeFor(int cube) {
  if (cube == 0) return captureFaceSize;
  float r = roughnessFor(cube);
  if (r < 0.125f) return 256;
  if (r < 0.25f) return 128;
  if (r < 0.55f) return 64;
  return 32;
}

void allocateProbe(EnvironmentProbe& probe) {
  // The name list doubles as the allocated flag; without this check a second call would append
  // another set of cubes.
  if (probe.cubeTextures.count != 0) return;
  for (int i = 0; i < probeCubeCount; ++i) {
    GLuint name = 0;
    glGenTextures(1, &name);
    probe.cubeTextures.push(name);
    // Pushed in step with the name, so one index serves both lists in allocateCubes.
    probe.faceSizes.push(faceSizeFor(i));
  }
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  allocateCubes(probe, 0, probeCubeCount);
  gl.glGenFramebuffers(1, &probe.captureFramebuffer);
  gl.glGenFramebuffers(1, &probe.filterFramebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  // Clearing has to wait for both framebuffers, because clearCubes attaches the faces to them.
  clearCubes(probe, 0, probeCubeCount);
}

void allocateCubes(EnvironmentProbe& probe, int first, int end) {
  gl.glActiveTexture(GL_TEXTURE0);
  for (int i = first; i < end; ++i) {
    uint32_t at = static_cast<uint32_t>(i);
    glBindTexture(GL_TEXTURE_CUBE_MAP, probe.cubeTextures[at]);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    int size = probe.faceSizes[at];
    for (int face = 0; face < faceCount; ++face) {
      // The null pointer reserves level 0 with undefined contents. The trilinear filter also needs
      // the smaller levels, so the cube is incomplete until clearCubes generates them.
      glTexImage2D(faceTarget(face), 0, GL_RGBA16F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
}

void clearCubes(EnvironmentProbe& probe, int first, int end) {
  for (int i = first; i < end; ++i) {
    GLuint cube = probe.cubeTextures[static_cast<uint32_t>(i)];
    for (int face = 0; face < faceCount; ++face) {
      gl.glBindFramebuffer(GL_FRAMEBUFFER, i == 0 ? probe.captureFramebuffer : probe.filterFramebuffer);
      gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(face), cube, 0);
      glClearColor(0, 0, 0, 1);
      // glClear ignores the viewport, so none is set for the face size; an enabled scissor test or
      // a colour mask would still limit it.
      glClear(GL_COLOR_BUFFER_BIT);
      gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
      gl.glActiveTexture(GL_TEXTURE0);
    }
    gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    // The smaller levels are computed from level 0, so all six faces must be cleared first.
    gl.glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

void bindProbe(const EnvironmentProbe& probe, int firstUnit) {
  // A probe that is not allocated has a count of 0, and the units then keep whatever was bound to
  // them.
  for (uint32_t i = 0; i < probe.cubeTextures.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(firstUnit) + i);
    glBindTexture(GL_TEXTURE_CUBE_MAP, probe.cubeTextures[i]);
  }
  gl.glActiveTexture(GL_TEXTURE0);
}

void createDefaultProbe() {
  Engine& e = engine();
  if (e.defaultProbe) return;
  e.defaultProbe = new EnvironmentProbe;
  allocateProbe(*e.defaultProbe);
}
