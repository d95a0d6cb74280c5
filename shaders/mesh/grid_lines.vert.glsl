// grid_lines.vert.glsl — every grid edge as a line, each end found from the vertex index alone.
layout(std140, binding = 0) buffer GridValues { float gridValues[]; };
layout(std140, binding = 1) buffer EdgeTable { vec4 edgeTable[]; };

out vec3 linePosition;     // grid units
out float lineValue;       // the field at this end, scaled by 10
out float lineParameter;   // 0 to 1 along the edge, from the inside end when it crosses
flat out float crossingAt; // where the surface crosses, along lineParameter; 10 for no crossing
out float lineWeight;      // 0 for edges that leave the grid
flat out vec3 lineAxis;    // the unit vector along the edge

void main() {
  int end = gl_VertexID % 2;
  int edge = gl_VertexID / 2;
  int axis = edge % 3;
  int point = edge / 3;
  ivec3 lower = ivec3(point % gridPoints, point / gridPoints % gridPoints, point / (gridPoints * gridPoints) % gridPoints);
  ivec3 along = ivec3(axis == 0, axis == 1, axis == 2);
  ivec3 far = lower + along;
  lineAxis = vec3(along);
  if (any(greaterThanEqual(far, ivec3(gridPoints)))) {
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    linePosition = vec3(0.0);
    lineValue = 0.0;
    lineParameter = 0.0;
    crossingAt = 10.0;
    lineWeight = 0.0;
    return;
  }
  ivec3 at = lower + end * along;
  linePosition = vec3(at);
  lineValue = gridValues[pointIndex(at)];
  float w = edgeTable[pointIndex(lower) * 3 + axis].w;
  lineParameter = float(end);
  if (w < 0.0) {
    lineParameter = 1.0 - lineParameter;
    w = -w;
  }
  crossingAt = w;
  lineWeight = 1.0;
  gl_Position = projection * vec4(viewMatrix(cameraForward, cameraUp) * (linePosition - cameraPosition), 1.0);
  if (fieldOfView < -1e30) lineWeight = 0.0;  // keeps the declared uniform active
}
