// march.glsl — marching the distance field: the conservative cone march of the pre-pass, the
// relaxed sphere march, the hit refinement and the normal from central differences.

// The distance from which every ray inside the cone of squared half-angle tangent k around
// (origin, direction) may start without passing a surface: spheres free of surface are chained
// along the axis for as long as each next one still covers the cone where the last one ends.
float coneMarch(vec3 origin, vec3 direction, float t0, float tmax, float k, int steps) {
  float t = t0;
  float d = 0.0;
  float sigma = 1.0;
  float slack = 0.0;
  float kk = k / (k + 1.0);
  // The first round measures the start point; each later one the next sphere along the axis.
  for (int i = 0; i <= steps; ++i) {
    float next = t + d;
    float f = sceneDistance(origin + next * direction);
    if (i == 0) {
      sigma = f < 0.0 ? -1.0 : 1.0;
      d = abs(f);
      float b = t * kk;
      slack = sqrt(max(b * b - (t * b - d * d / (k + 1.0)), 0.0)) - b;
      continue;
    }
    float n = max(sigma * f, 0.0);
    float bn = next * kk;
    float q = bn * bn - (next * bn - n * n / (k + 1.0));
    if (q <= 0.0 || d >= sqrt(q) + bn + slack || t > tmax) break;
    slack = sqrt(q) - bn;
    t = next;
    d = n;
  }
  return min(tmax, t + slack);
}

// Sphere tracing from t0 with up to budget steps, stopping where the field falls below the
// pixel footprint (pixel angle e times the distance), at the limit L (a plane or an analytic
// object, returned exactly with error 0) or past the far distance. With relaxation the steps
// grow by up to maxRelaxation and step back when two spheres no longer overlap.
MarchResult marchRay(vec3 origin, vec3 direction, int budget, float e, float limit, float t0) {
  float t = t0;
  float best = t0;
  float bestError = FAR;
  float omega = 1.0;
  float previous = 0.0;
  float stepLength = 0.0;
  bool relaxed = maxRelaxation > 1.0;
  float fraction = 0.0;
  for (int i = 0; i < budget; ++i) {
    fraction = float(i) / float(budget);
    float d = sceneDistance(origin + t * direction);
    float a = abs(d);
    bool overshoot = false;
    if (relaxed) {
      overshoot = a + previous < stepLength;
      if (overshoot) {
        stepLength -= omega * stepLength;
        omega = 1.0;
      } else {
        float growth = stepLength != 0.0 ? (a - previous) / stepLength : 0.0;
        omega = clamp(max(growth, 0.0) + omega, 1.0, maxRelaxation);
        stepLength = d * omega;
      }
    } else {
      stepLength = d;
    }
    previous = a;
    float error = a / max(t, 1e-20);
    if (!overshoot) {
      if (error < bestError) {
        best = t;
        bestError = error;
      }
      if (error < e || t > far) break;
    }
    t += stepLength * stepMultiplier;
    if (t >= limit) return MarchResult(limit, fraction, 0.0);
    if (t > far) {
      best = far;
      bestError = 0.0;
      break;
    }
    fraction = float(i + 1) / float(budget);
  }
  if (bestError > e * missThreshold) {
    best = min(far, limit);
    bestError = 0.0;
  }
  return MarchResult(best, fraction, bestError);
}

// Moves a hit along the ray until the field there equals the pixel footprint.
vec3 refineHit(vec3 origin, vec3 direction, vec3 point, float e) {
  float err = e * distance(origin, point);
  for (int i = 0; i < int(refineIterations); ++i) {
    point -= direction * (err - sceneDistance(point));
    err = e * distance(origin, point);
  }
  return point;
}

struct SurfaceNormal {
  vec3 n;
  float gradientError;
};

// Central differences with a step that follows the march error and the pixel footprint.
SurfaceNormal surfaceNormal(vec3 p, float error, float dist, float e) {
  float h = max(max(0.00005, abs(error * 0.05)), 0.005 * dist * e * normalStepScale);
  vec3 g = vec3(0.0);
  for (int i = 0; i < 6 + keepLoop(); ++i) {
    vec3 axis = vec3(i / 2 == 0 ? 1.0 : 0.0, i / 2 == 1 ? 1.0 : 0.0, i / 2 == 2 ? 1.0 : 0.0);
    float side = (i & 1) == 0 ? 1.0 : -1.0;
    g += axis * side * evaluateScene(p + axis * side * h, evaluateNormal);
  }
  float len = length(g);
  return SurfaceNormal(g / max(1e-7, len), len - 2.0 * h);
}
