// post_locations.h — the uniform locations of the post-processing programs' own inputs, for
// the passes that drive them and for their tests. Locations shared by every program are in
// uniform_locations.h.
#pragma once

// Eye adaptation (program 15) and the glare of tone mapping (program 25).
constexpr int eyeInputScaleLocation = 200;  // float, scale of the picture seen by the eye
constexpr int eyeSpeedLocation = 201;       // float, adaptation speed (program 15)
// Show time since the previous frame in beats (programs 15 and 23), set by the feedback pass.
constexpr int frameTimeLocation = 800;

// Bloom pyramid chain (program 24), set by the blur pyramid pass.
constexpr int bloomLevelLocation = 750;      // int, the level being written
constexpr int bloomDirectionLocation = 751;  // int, 0 horizontal, 1 vertical

// Bloom composite (program 23): the weights of inputs 2, 3 and 4, the afterglow, the mirror.
constexpr int bloomWeight2Location = 816;
constexpr int bloomWeight3Location = 817;
constexpr int bloomWeight4Location = 818;
constexpr int afterglowTimeLocation = 819;  // float, near 0 turns the afterglow off
constexpr int bloomMirrorLocation = 820;

// Off switches: 0 turns chromatic aberration (22) and radial lens blur (27) off; 0 or a debug
// view of 1 or more turns motion blur (26) off; 0.5 or less turns anti-aliasing (33) off; near
// 0 turns streak glare (32, 39) off.
constexpr int aberrationStrengthLocation = 1;  // program 22
constexpr int radialBlurStrengthLocation = 3;  // program 27
constexpr int motionBlurStrengthLocation = 20;
constexpr int debugViewLocation = 991;  // programs 25 and 26
constexpr int antiAliasingSwitchLocation = 14;
constexpr int jitterScaleLocation = 15;    // program 33
constexpr int glareSwitchLocation = 809;   // programs 32 and 39; the streak glare's share in 25
constexpr int glareRadiusLocation = 1;     // programs 32 and 39, pixels
constexpr int glareDirectionLocation = 2;  // programs 32 and 39, vec2

// Tone mapping and grading (program 25).
constexpr int bloomMixLocation = 811;     // share of the bloom pyramid
constexpr int ditherLocation = 813;       // above 0 dithers
constexpr int eyeGlareLocation = 964;     // strength of the afterimage glare
constexpr int filmicPowerLocation = 930;  // the curve's input is raised to this first
constexpr int filmicFirstLocation = 931;  // A to F at 931-936
constexpr int whitePointLocation = 937;   // W
