// marcher_interface.glsl — what the deferred ray-marching passes share: their uniforms and
// textures, the march result, the scene hooks each scene program defines, and the running
// nearest shape of a scene evaluation.
layout(location = TIME_LOCATION) uniform float time = 0.0;  // declared for the host, not read
layout(location = CAMERA_POSITION_LOCATION) uniform vec3 cameraPosition = vec3(1.0);
layout(location = CAMERA_FORWARD_LOCATION) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = CAMERA_UP_LOCATION) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = RAY_FIELD_OF_VIEW_LOCATION) uniform float fieldOfView = 60.0;  // vertical, degrees
layout(location = MARCH_BUDGET_LOCATION) uniform float marchBudget = 80.0;
layout(location = 11) uniform float far = 1000.0;
layout(location = MARCH_FALLBACK_START_LOCATION) uniform float reflectionStart = 0.0;  // also the start when no cone is known
layout(location = 13) uniform float stepMultiplier = 1.0;
layout(location = 14) uniform float maxRelaxation = 1.0;  // above 1 enables over-relaxation
layout(location = 15) uniform float refineIterations = 3.0;
layout(location = 18) uniform float errorRoughness = 50.0;  // gradient error as minimum roughness
layout(location = 19) uniform float fogExponent = 10.0;     // density is 0.3 to this power
layout(location = 20) uniform float unused20 = 0.0;
layout(location = 21) uniform float unused21 = 0.0;
layout(location = 22) uniform float unused22 = 0.0;
layout(location = 23) uniform float unused23 = 0.0;
#ifdef DEBUG_VIEW_OFF
const float debugView = 0.0;
#else
layout(location = MARCH_DEBUG_VIEW_LOCATION) uniform float debugView = 0.0;
#endif
layout(location = 25) uniform float missThreshold = 10.0;  // in pixel sizes
layout(location = 26) uniform float normalStepScale = 1.0;
layout(location = 27) uniform vec3 fogColour = vec3(0.05, 0.1, 0.15);
layout(location = 29) uniform float missRoughness = 0.3;  // environment blur for missed rays
layout(location = 30) uniform vec3 missTint = vec3(1.0);
// A pass-mode copy may have these switches fixed to the value the program holds, for the same
// reason as its mode (see below); their uses only compare them with 0 and 0.5.
#ifdef OVERLAY_SWITCH
const float overlaySwitch = OVERLAY_SWITCH;
#else
layout(location = OVERLAY_SWITCH_LOCATION) uniform float overlaySwitch = 0.0;
#endif
#ifdef SKY_SOURCE
const float skySource = SKY_SOURCE;
#else
layout(location = SKY_SOURCE_LOCATION) uniform float skySource = 0.0;  // >0 scene sky for misses, >0.5 also as fog
#endif
layout(location = 35) uniform float grazingSwitch = 1.0;
layout(location = 36) uniform float reflectionWeight = 1.0;  // 0 also skips the reflection pass
layout(location = 38) uniform float bumpSwitch = 1.0;
layout(location = 39) uniform float jitterSwitch = 1.0;
layout(location = 40) uniform float unused40 = 1.0;
layout(location = 42) uniform float forceFloor = 0.0;
layout(location = 43) uniform float coneBudget = 96.0;
layout(location = 44) uniform float orthoBlend = 0.0;
layout(location = 45) uniform float orthoScale = 100.0;
layout(location = 50) uniform vec3 iblTint = vec3(1.0);
layout(location = 51) uniform float unused51 = 0.0;
layout(location = PROBE_POSITION_LOCATION) uniform vec3 probePosition = vec3(0.0);  // set by the host, not read
layout(location = 53) uniform float floorHeight = 0.0;
layout(location = 666) uniform float environmentLevels = 11.0;
layout(location = 970) uniform float unused970[13];
layout(location = PIXEL_SIZE_LOCATION) uniform vec2 pixelSize = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = CAPTURE_SWITCH_LOCATION) uniform float captureSwitch = 0.0;  // non-zero: no AO input, no emitters
layout(location = 1010) uniform float aoExponent = 2.0;
layout(location = 1011) uniform float aoStrength = 0.95;
layout(location = 1012) uniform vec3 aoAmbient = vec3(0.0);  // ambient colour under full occlusion
layout(location = FRAME_INDEX_LOCATION) uniform int frameCounter = 0;
layout(location = PASS_INDEX_LOCATION) uniform float passIndex = 0.0;
// A copy of the program built for one pass mode has it fixed, so that the compiler drops the
// other modes' code: a renderer that runs both sides of every branch (Mesa's software one)
// otherwise pays in each pass for the work of all four.
#ifdef PASS_MODE
const float passMode = PASS_MODE;
#else
#define passMode passIndex
#endif

// Samplers sit at location 1100 + their unit, away from every location the engine sets.
layout(location = 1100, binding = 0) uniform sampler2D gbuffer0;  // the cone result in mode 2
layout(location = 1101, binding = 1) uniform sampler2D gbuffer1;
layout(location = 1102, binding = 2) uniform sampler2D gbuffer2;
layout(location = 1103, binding = 3) uniform sampler2D gbuffer3;
layout(location = 1104, binding = 4) uniform sampler2D reflectionTexture;
layout(location = 1105, binding = 5) uniform sampler2D occlusionTexture;
layout(location = 1106, binding = 6) uniform sampler2D auxiliaryTexture;
layout(location = 1110, binding = 10) uniform samplerCube environment0;
layout(location = 1111, binding = 11) uniform samplerCube environment1;
layout(location = 1112, binding = 12) uniform samplerCube environment2;
layout(location = 1113, binding = 13) uniform samplerCube environment3;
layout(location = 1114, binding = 14) uniform samplerCube environment4;
layout(location = 1115, binding = 15) uniform samplerCube environment5;
layout(location = 1116, binding = 16) uniform samplerCube environment6;
layout(location = 1117, binding = 17) uniform samplerCube environment7;
layout(location = 1118, binding = 18) uniform samplerCube environment8;
layout(location = 1119, binding = 19) uniform samplerCube environment9;  // also the irradiance
layout(location = 1120, binding = 20) uniform samplerCube environment10;
layout(location = 1098, binding = 0, rgba16f) uniform image2D image0;  // declared, not used
layout(location = 1099, binding = 1, r32i) uniform iimage2D image1;    // declared, not used

// Always 0, but not known to the compiler: a loop bound plus this stays a loop. Every call of a
// scene, light or material function is a copy of it in the compiled program, and copies are
// what makes a program slow to build on a software renderer.
int keepLoop() { return int(min(abs(passIndex), 0.0)); }

const float coneMode = 1.0;
const float gbufferMode = 2.0;
const float reflectionMode = 5.0;
const float lightingMode = 8.0;

struct MarchResult {
  float dist;                // ray distance of the result
  float relativeIterations;  // fraction of the step budget used
  float error;               // distance value over ray distance; 0 for a plane or the far limit
};

// --- Scene hooks, defined by each scene program.
// Adds the scene's shapes at p through addShape.
void sceneShapes(vec3 p);
// The material of an input: libraryMaterial for the shared ids, the scene's own otherwise.
Material sceneMaterial(MaterialInput m);
// Whether rays end on the floor plane at floorHeight.
bool sceneHasFloor();
// Ray distance to an object intersected analytically (FAR when none), and its normal.
float analyticHit(vec3 origin, vec3 direction, out vec3 normal);
MaterialInput floorInput(vec3 p, vec3 n, vec3 v);
MaterialInput analyticInput(vec3 p);
// The direct light at p: D and S the diffuse and specular colours, r roughness, F0 reflectance.
vec3 sceneLights(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0);
vec3 sceneSky(vec3 direction);

// --- The scene evaluation: the running nearest distance and, when materials are wanted, the
// input of the nearest shape.
const int evaluateMarch = 0;     // distance only, while marching
const int evaluateNormal = 1;    // distance for the normal's differences
const int evaluateMaterial = 2;  // distance with the nearest shape's material input
int sceneEvaluation = evaluateMarch;
float sceneNearest = 10000000.0;
MaterialInput sceneNearestInput = MaterialInput(0, vec3(1.0), vec3(0.0), 1.0, vec4(0.0));

bool wantsMaterial() { return sceneEvaluation == evaluateMaterial; }

void addShape(float d, MaterialInput m) {
  if (d < sceneNearest) {
    sceneNearest = d;
    if (wantsMaterial()) sceneNearestInput = m;
  }
}

void addShape(float d) { sceneNearest = min(sceneNearest, d); }

float evaluateScene(vec3 p, int how) {
  sceneEvaluation = how;
  sceneNearest = 10000000.0;
  sceneNearestInput = defaultInput();
  sceneShapes(p);
  return sceneNearest;
}

float sceneDistance(vec3 p) { return evaluateScene(p, evaluateMarch); }
