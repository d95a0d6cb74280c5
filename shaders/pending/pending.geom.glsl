// pending.geom.glsl — stands in for a geometry stage not written yet: emits nothing.
layout(points) in;
layout(points, max_vertices = 1) out;

void main() {}
