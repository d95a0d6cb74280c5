// link_rules.h — the link kinds a node's clip may carry and the values each may carry, one
// row per kind: the loader refuses any other when the show loads, and the show tools when
// they read a show.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shaders/program_ids.h"

// Link kinds a node's clip may carry.
enum LinkKind : int32_t {
  linkProbe = 1,            // index into the engine's probes
  linkProgram = 3,          // program index of the node's ray-marching program
  linkParticleProgram = 4,  // particle simulation program; 0 or less: no particles
  linkSkinnedMesh = 5,      // skinned mesh drawn into a ray-march scene's G-buffer; 0 the generated one
};

// The values one link kind may carry: any value, or those of `allowed`.
struct LinkRule {
  int32_t kind;
  const char* meaning;  // what the value names, for messages
  bool anyValue;        // a probe index that names no probe lights with the default probe
  int32_t allowedCount;
  int32_t allowed[4];  // the first allowedCount entries; 65535 as a program means none
};

constexpr LinkRule linkRules[] = {
    {linkProbe, "an environment probe", true, 0, {}},
    {linkProgram,
     "a ray-marched program",
     false,
     4,
     {programSpaceScene, programEmptyStage, programMaterialRoom, 65535}},
    {linkParticleProgram,
     "a particle simulation program",
     false,
     4,
     {0, programParticleReset, programStarField, 65535}},
    {linkSkinnedMesh, "a skinned mesh", false, 1, {0}},
};

// Null when a link (kind, value) may be loaded; else the rule it breaks. Kinds without a row
// are kept as they are and read by nothing.
inline const LinkRule* brokenLinkRule(int32_t kind, int32_t value) {
  for (const LinkRule& rule : linkRules) {
    if (rule.kind != kind) continue;
    if (rule.anyValue) return nullptr;
    for (int32_t i = 0; i < rule.allowedCount; ++i)
      if (rule.allowed[i] == value) return nullptr;
    return &rule;
  }
  return nullptr;
}

// "value 40 is not a ray-marched program (one of 35, 37, 38, 65535)" into `out`.
inline const char* describeBrokenLink(const LinkRule& rule, int32_t value, char* out, size_t outSize) {
  int used = std::snprintf(out, outSize, "value %d is not %s (one of", static_cast<int>(value), rule.meaning);
  for (int32_t i = 0; i < rule.allowedCount && used > 0 && static_cast<size_t>(used) < outSize; ++i)
    used += std::snprintf(out + used, outSize - static_cast<size_t>(used), "%s %d", i ? "," : "",
                          static_cast<int>(rule.allowed[i]));
  if (used > 0 && static_cast<size_t>(used) < outSize)
    std::snprintf(out + used, outSize - static_cast<size_t>(used), ")");
  return out;
}
