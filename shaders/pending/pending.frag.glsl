// pending.frag.glsl — stands in for a fragment stage not written yet: draws nothing.
void main() { discard; }
