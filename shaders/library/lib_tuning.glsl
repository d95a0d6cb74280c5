// lib_tuning.glsl — the tuning vector every program with the library declares; only program 5
// reads it (its x is the vertex relaxation rate).
layout(location = TUNING_LOCATION) uniform vec4 tuning = vec4(0.0);
