// probe_build.h — building the environment probes at start-up: each is a capture of the node
// active at its time, seen from its point, prefiltered into ten rougher copies. The probe
// resource itself lives in gpu/environment_probe.h; its build renders nodes and runs the probe
// filter, so it sits here above the passes.
#pragma once

#include "gpu/environment_probe.h"

// Camera of each cube face, in the order of GL_TEXTURE_CUBE_MAP_POSITIVE_X onward.
struct FaceBasis {
  Vec3 forward, up;
};
extern const FaceBasis faceBasis[6];

// One probe per entry of the built-in probe table, appended to the engine's probes.
void createProbesFromTable();

// Renders the node active at the probe's time into the six faces of a new cube 0 of captureFaceSize
// (opaque black before the node draws), with the camera at the probe's point and a 90-degree
// view. The previous cube 0 stays bound as the probe's until the new one is complete, so a
// scene that samples its own probe sees the last capture. The render size and the bank end as
// they were: the camera slots hold the tracks' values at the probe's time. A probe whose time
// lies in no node keeps its cube 0.
void captureProbe(EnvironmentProbe& probe);

// Cubes 1 to 10 filtered from cube 0 (refine false) or each from its own last result (refine
// true, the probe filter's smoothing mode); sampleScale scales the samples per pixel. The sixty
// faces are drawn into one atlas (nodes/probe_filter_atlas.h) and copied into their cubes, texel
// for texel what prefilterFace draws; framebuffer 0 and the viewport are as before afterwards.
void prefilterProbe(EnvironmentProbe& probe, float sampleScale, bool refine);

// The share of the probe filter's full sample counts that a probe build takes on a software
// renderer, in both modes: there the full counts cost minutes per probe. Every count keeps its
// ratio to the others, so each face of a pass still costs the same.
constexpr float probeSampleFraction = 1.0f / 16;
// The share a build takes: probeSampleFraction until chooseProbeSampleShare has seen the
// renderer. Tests lower it to keep a build short.
extern float probeSampleShare;
// The share for the current context's renderer: the full counts (1) on a GPU,
// probeSampleFraction on a software renderer, which one line on standard error then names.
void chooseProbeSampleShare();
// Set before start-up, no probe is built (each build is then only its loading frame) and every
// ray-march scene lights with the default probe, whatever its probe link names: the render
// tool's --default-probe, which shows what the probes contribute, and its test patterns, which
// sample no probe.
extern bool defaultProbeOnly;
// The quick and the final filter's sample scales at the full counts; a build multiplies both
// by probeSampleShare.
constexpr float quickSampleScale = 0.02f, finalSampleScale = 0.2f;

// The probe filter's location 10 for a face of faceSize: sampleScale x (256 / faceSize)^2, so
// that a smaller face of a rougher cube gets as many samples in all as a larger one.
float faceSampleScale(float sampleScale, int faceSize);

// Draws face `face` of cube `cube` of the probe from the source cube map with the probe filter
// (refine: its smoothing mode) into the bound framebuffer, the face's lower-left pixel at (x, y);
// leaves no program, and unit 0 selected with no cube map.
void drawFilterFace(const EnvironmentProbe& probe, int cube, int face, GLuint source, float sampleScale,
                    bool refine, int x, int y);
// The same face drawn straight into its cube, submitted on its own: what a pass's atlas copies
// equal. Leaves framebuffer 0 bound and texture unit 0 selected.
void prefilterFace(EnvironmentProbe& probe, int cube, int face, GLuint source, float sampleScale,
                   bool refine);

// Allocate, clear, capture, a quick filter, capture again (now seeing the first result), the
// final filter and its refinement. A probe whose time lies in no node stays black after the
// clear: filtering black gives black.
void buildProbe(EnvironmentProbe& probe);

// Every probe of the engine in list order, one loading frame after each; with defaultProbeOnly
// only the loading frames.
void buildAllProbes();
