// particle_state.glsl — the particle state the simulation programs read and write: three
// textures of one texel per particle, and the uniforms every step receives.
layout(location = TIME_LOCATION) uniform float time = 0.0;
layout(location = PARTICLE_STATE_SIZE_LOCATION) uniform float stateSide = 256.0;
layout(location = PARTICLE_INITIALISE_LOCATION) uniform float reset = 0.0;
layout(location = PARTICLE_STEP_TIME_LOCATION) uniform float timeStep = 0.0;
layout(location = SAMPLER_LOCATION, binding = 0) uniform sampler2D statePositions;  // xyz, life in w
layout(location = SECOND_SAMPLER_LOCATION, binding = 1) uniform sampler2D stateVelocities;
layout(location = THIRD_SAMPLER_LOCATION, binding = 2) uniform sampler2D stateColours;

layout(location = 0) out vec4 nextPosition;
layout(location = 1) out vec4 nextVelocity;
layout(location = 2) out vec4 nextColour;

// The particle this fragment computes: texel (i mod side, i div side) holds particle i.
ivec2 particleTexel() { return ivec2(gl_FragCoord.xy); }
