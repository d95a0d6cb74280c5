// mesh_crossings.comp.glsl — finds where the surface crosses each grid edge, with its normal.
// The work group's z is the edge axis; each invocation walks its column in z (see
// mesh_sample.comp.glsl for why).
layout(local_size_x = 1, local_size_y = 33, local_size_z = 1) in;

layout(std140, binding = 0) buffer GridValues { float gridValues[]; };
layout(std140, binding = 1) buffer EdgeTable { vec4 edgeTable[]; };

const vec4 noCrossing = vec4(0.0, 0.0, 1.0, -10.0);

void main() {
  int axis = int(gl_WorkGroupID.z);
  vec3 along = vec3(axis == 0, axis == 1, axis == 2);
  for (int z = 0; z < gridPoints; ++z) {
    ivec3 g = ivec3(gl_WorkGroupID.x, gl_LocalInvocationID.y, z);
    vec3 near = gridPosition(vec3(g));
    vec3 far = gridPosition(vec3(g) + along);
    // The field is evaluated afresh: the stored values are scaled and only sampled at points.
    float fn = meshShape(near);
    float ff = meshShape(far);
    vec4 record = noCrossing;
    if (fn * ff <= 0.0) {
      // Bisect from the inside end towards the outside end.
      bool fromNear = fn <= ff;
      vec3 inside = fromNear ? near : far;
      vec3 outside = fromNear ? far : near;
      float lower = 0.0, upper = 1.0;
      for (int i = 0; i < 5; ++i) {
        float middle = 0.5 * (lower + upper);
        if (meshShape(mix(inside, outside, middle)) < 0.0) {
          lower = middle;
        } else {
          upper = middle;
        }
      }
      float fraction = 0.5 * (lower + upper);
      vec3 at = mix(inside, outside, fraction);
      float h = 0.001 / float(gridPoints);
      vec3 normal = normalize(vec3(meshShape(at + vec3(h, 0, 0)) - meshShape(at - vec3(h, 0, 0)),
                                   meshShape(at + vec3(0, h, 0)) - meshShape(at - vec3(0, h, 0)),
                                   meshShape(at + vec3(0, 0, h)) - meshShape(at - vec3(0, 0, h))));
      record = vec4(normal, fromNear ? fraction : -fraction);
    }
    edgeTable[pointIndex(g) * 3 + axis] = record;
  }
}
