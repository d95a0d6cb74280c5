// uniform_locations.h — the uniform locations that mean the same thing in every program that
// declares them; the host sets uniforms only through these names. The stage-text packer gives
// every GLSL text a #define of each (pixelSizeLocation as PIXEL_SIZE_LOCATION), so keep the one
// form 'constexpr int <name>Location = <number>;' per line.
#pragma once

// Show time in beats or node-local time (the setter decides); the roughness being filtered in
// the probe filter.
constexpr int timeLocation = 0;
constexpr int cameraPositionLocation = 1;  // vec3, camera position
constexpr int cameraForwardLocation = 2;   // vec3, camera forward direction
constexpr int cameraUpLocation = 3;        // vec3, camera up direction
// mat4 projection in the raster programs; float vertical field of view in degrees in the
// full-screen ray programs.
constexpr int projectionLocation = 4;
constexpr int rayFieldOfViewLocation = 4;
constexpr int rasterFieldOfViewLocation = 10;    // float, vertical field of view of raster programs
constexpr int previousPositionLocation = 11;     // vec3, last frame's camera position
constexpr int previousForwardLocation = 12;      // vec3, last frame's camera forward direction
constexpr int previousUpLocation = 13;           // vec3, last frame's camera up direction
constexpr int particleStateSizeLocation = 100;   // float, side of the square particle state textures
constexpr int particleInitialiseLocation = 200;  // float, 1 in the step that starts the particles afresh
constexpr int particleStepTimeLocation = 201;    // float, beats since the previous particle step
constexpr int blurLevelLocation = 750;           // int, pyramid level a blur-chain draw writes
constexpr int blurDirectionLocation = 751;       // int, 0 horizontal, 1 vertical
constexpr int frameTimeLocation = 800;           // float, beats since the previous frame (feedback programs)
constexpr int gradingPairsLocation = 900;        // vec2[8] at 900, 910 and 920 of the tone-mapping program
constexpr int tuningLocation = 999;              // vec4, only x is read (mesh relaxation rate)
constexpr int pixelSizeLocation = 1000;          // vec2, (1/width, 1/height) of the target
constexpr int levelLocation = 1001;              // float, level index in level-by-level passes
constexpr int captureSwitchLocation = 1001;      // float, 1 while a ray-march scene renders a probe
constexpr int scaleLocation = 1002;              // float, the pass's scale factor
constexpr int frameIndexLocation = 1013;         // int, main-loop frame counter
constexpr int passIndexLocation = 1023;          // float, pass mode / position in a pipeline
constexpr int probePositionLocation = 52;        // vec3, capture point of a ray-march scene's probe
constexpr int occlusionProjectionLocation = 10;  // mat4, the ray-march scene's projection (program 31)
// The ray-marching programs (35, 37, 38) that tests steer through the parameter bank.
constexpr int marchBudgetLocation = 10;         // float, step budget of the march from the camera
constexpr int marchFallbackStartLocation = 12;  // float, start of reflected rays and of rays without a cone
// float: 10 and 11 put the G-buffer march's steps in output 0's colour, from the cone pre-pass's
// start and from the fallback start.
constexpr int marchDebugViewLocation = 24;
constexpr int overlaySwitchLocation = 32;  // float, above 0.5 draws the sequencer overlay on the lit picture
// float: above 0 the scene sky colours missed rays, above 0.5 it is also the fog colour.
constexpr int skySourceLocation = 34;
// float, below 0.5 the cloudy sky of the stage scenes, else the nebula.
constexpr int skyChoiceLocation = 570;
// Where the built-in samplers and images sit: away from every location the engine sets. A
// program with several takes them in this order.
constexpr int samplerLocation = 1020;
constexpr int secondSamplerLocation = 1019;
constexpr int thirdSamplerLocation = 1018;
constexpr int fourthSamplerLocation = 1017;
constexpr int fifthSamplerLocation = 1016;
constexpr int sixthSamplerLocation = 1015;

// The post-processing programs' own inputs that passes or tests set by name.
// Eye adaptation (program 15) and the glare of tone mapping (program 25).
constexpr int eyeInputScaleLocation = 200;  // float, scale of the picture the eye sees
constexpr int eyeSpeedLocation = 201;       // float, adaptation speed (program 15)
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
// Depth of field (programs 20, 21) and the overlay of program 21.
constexpr int dofMaxBlurLocation = 11;        // float, pixels; 1 or less turns the blur off
constexpr int overlayStrengthLocation = 959;  // float, 0: no text or image overlay
// Tone mapping and grading (program 25).
constexpr int vignetteSizeLocation = 807;  // float, 0: no vignette
constexpr int bloomMixLocation = 811;      // share of the bloom pyramid
constexpr int ditherLocation = 813;        // above 0 dithers
constexpr int eyeGlareLocation = 964;      // strength of the afterimage glare
constexpr int filmicPowerLocation = 930;   // the curve's input is raised to this first
constexpr int filmicFirstLocation = 931;   // A to F at 931-936
constexpr int whitePointLocation = 937;    // W
// Particles: the simulation programs (13, 14) and the sprite programs (9, 12).
constexpr int starMovingLocation = 530;          // float, above 0 moves the star field (program 14)
constexpr int starRangeLocation = 550;           // float, respawn distance of the star field
constexpr int starPreviousCameraLocation = 551;  // vec3, the camera the respawn side is judged from
constexpr int spriteApertureLocation = 809;      // float, depth-of-field aperture of the sprites
constexpr int spriteFocusLocation = 810;         // float, focus distance
constexpr int spriteMaxBlurLocation = 811;       // float, largest circle of confusion, pixels
constexpr int spriteMotionLocation = 812;        // float, share of the motion streak
constexpr int spriteTintLocation = 800;          // vec3
constexpr int spriteBrightnessLocation = 801;    // float
// The skinned-mesh program (34).
constexpr int jointMatricesLocation = 534;  // mat4[64], bent frame times inverse rest frame
