// ext_subtract_chamfer.glsl — cuts b out of a with a chamfered edge of width r.
float subtractChamfer(float a, float b, float r) { return intersectChamfer(a, -b, r); }
