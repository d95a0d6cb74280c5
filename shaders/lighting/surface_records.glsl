// surface_records.glsl — the records a surface is described by: the material a material
// function returns, its input, and the context of the hit it is evaluated at.

// What the G-buffer stores of a surface. metallic is the reflectance at normal incidence and,
// through smoothstep(0.3, 1, metallic), the metalness that splits colour into diffuse and
// specular.
struct Material {
  vec3 color;
  float metallic;
  float roughness;
  vec3 emission;
  float clearcoat;  // 0 none, above 1 a rougher coat
  vec3 sssColor;
  float height;  // bump height in world units, turned into a normal from screen derivatives
};

Material defaultMaterial() { return Material(vec3(1.0), 0.0, 0.3, vec3(0.0), 0.0, vec3(0.0), 0.0); }

// The argument of every material function: which one (i), its colour, the position in the
// material's own space, the scale applied to it before texturing, and four free parameters.
struct MaterialInput {
  int i;
  vec3 color;
  vec3 pos;
  float scale;
  vec4 params;
};

MaterialInput defaultInput() { return MaterialInput(0, vec3(1.0), vec3(0.0), 1.0, vec4(0.0)); }

MaterialInput materialInput(int i, vec3 color, vec3 pos, vec4 params) {
  return MaterialInput(i, color, pos, 1.0, params);
}

// The hit a material is evaluated at; set before the material function runs, which may read
// it and may replace n.
struct SurfaceContext {
  vec3 pos;                        // hit point
  vec3 n;                          // unit normal
  vec3 v;                          // unit vector towards the camera
  float gradientError;             // length of the distance gradient minus its ideal value
  float pixelsize;                 // world size of one pixel at the hit
  mat3 worldToLocal;               // world directions into the material's own space
  mat3 localToWorld;               // and back
  float transformationConfidence;  // 0-1: how far the two spaces can be trusted to agree
};

SurfaceContext surface = SurfaceContext(vec3(0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 1.0, 0.0), 0.0, 0.001,
                                        mat3(1.0), mat3(1.0), 1.0);
