// pending.comp.glsl — stands in for a compute stage not written yet: does nothing.
layout(local_size_x = 1) in;

void main() {}
