// mesh_reference.cpp — the host dual-contouring reference, in single precision like the GPU.
#include "tests/shaders/mesh_reference.h"

#include <algorithm>
#include <cmath>

namespace meshref {

namespace {

// Samples a field that is negative inside a shape on a 33-point lattice and turns its zero surface
// into triangles. extractMesh has edgeCrossing bisect meshShape along three edges per grid point,
// each giving a normal and a signed fraction. meshFromEdges then relaxes one vertex per crossed
// cell towards the planes of its edges and joins the four cells around each crossed edge. It reads
// nothing but those records, so records made elsewhere can be meshed the same way. Vertices stay
// in grid units, not shape space.
constexpr float pi = 3.141592653589f;
const float phi = std::sqrt(5.0f) * 0.5f + 0.5f;

float dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length3(const Vec3& a) { return std::sqrt(dot3(a, a)); }
float dot2(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

Vec3 normalized(const Vec3& a) {
  float l = length3(a);
  return {a[0] / l, a[1] / l, a[2] / l};
}

float dimpled(Vec3 c) {
  for (float& v : c) v = std::fabs(v);
  // At most two cyclic turns bring the largest component to the front, so four directions stand in
  // for their mirrored and turned copies: {1, 2, 3} becomes {2, 3, 1}, then {3, 1, 2}.
  for (int turn = 0; turn < 2; ++turn) {
    if (c[0] < std::max(c[1], c[2])) c = {c[1], c[2], c[0]};
  }
  const float s3 = 1.0f / std::sqrt(3.0f);
  const float la = std::sqrt((phi + 1) * (phi + 1) + 1);
  const float lb = std::sqrt(1 + phi * phi);
  float b = std::max(std::max(dot3(c, {s3, s3, s3}), dot2(c[0], c[2], (phi + 1) / la, 1 / la)),
                     std::max(dot2(c[1], c[0], 1 / lb, phi / lb), dot2(c[0], c[2], 1 / lb, phi / lb)));
  float l = length3(c);
  float along = l > 0 ? b / l : 1;
  // The 1.01 keeps the root real when rounding lifts along above 1. Facing a direction, the
  // cosine's argument is 0.4 pi and the surface radius about 1.55; once along drops to 0.9475 the
  // argument is capped at pi and the radius is 1.35.
  return l - 1.5f - 0.2f * 0.75f * std::cos(std::min(std::sqrt(1.01f - along) * pi / 0.25f, pi));
}

int pointIndex(int x, int y, int z) { return (z * gridPoints + y) * gridPoints + x; }
int cellIndex(int x, int y, int z) { return (z * gridCells + y) * gridCells + x; }

// The k-th of the four points (or cells) across an edge along axis, as the programs order them.
std::array<int, 3> acrossOffset(int axis, int k) {
  std::array<int, 3> o = {0, k >> 1, k & 1};
  if (axis == 1) return {o[1], o[0], o[2]};
  if (axis == 2) return {o[1], o[2], o[0]};
  return o;
}

Vec3 mix3(const Vec3& a, const Vec3& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

}  // namespace

Edge edgeCrossing(int x, int y, int z, int axis, const ShapeParams& shape, float* margin) {
  if (margin) *margin = INFINITY;
  const float along[3] = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
  Vec3 near = gridPosition(float(x), float(y), float(z));
  Vec3 far = gridPosition(x + along[0], y + along[1], z + along[2]);
  float fn = meshShape(near, shape), ff = meshShape(far, shape);
  // Taken before the early return, so an edge without a crossing also reports how near its ends
  // came to a sign change.
  if (margin) *margin = std::min({*margin, std::fabs(fn), std::fabs(ff)});
  Edge edge;
  // A zero at either end counts as a crossing; the negated test also rejects NaN.
  if (!(fn * ff <= 0)) return edge;
  bool fromNear = fn <= ff;
  const Vec3& inside = fromNear ? near : far;
  const Vec3& outside = fromNear ? far : near;
  float lower = 0, upper = 1;
  for (int i = 0; i < 5; ++i) {
    float middle = 0.5f * (lower + upper);
    float value = meshShape(mix3(inside, outside, middle), shape);
    if (margin) *margin = std::min(*margin, std::fabs(value));
    if (value < 0) {
      lower = middle;
    } else {
      upper = middle;
    }
  }
  // Five halvings leave an interval of 1/32, so the fraction lies between 1/64 and 63/64. It is
  // never 0, which keeps the sign of w readable.
  float fraction = 0.5f * (lower + upper);
  Vec3 at = mix3(inside, outside, fraction);
  float h = 0.001f / gridPoints;
  Vec3 gradient;
  for (int a = 0; a < 3; ++a) {
    Vec3 plus = at, minus = at;
    plus[a] += h;
    minus[a] -= h;
    // The division by 2h is left out because normalizing cancels it.
    gradient[a] = meshShape(plus, shape) - meshShape(minus, shape);
  }
  edge.normal = normalized(gradient);
  edge.w = fromNear ? fraction : -fraction;
  return edge;
}

Vec3 gridPosition(float x, float y, float z) {
  return {(x + 0.5f) / gridPoints - 0.5f, (y + 0.5f) / gridPoints - 0.5f, (z + 0.5f) / gridPoints - 0.5f};
}

float meshShape(const Vec3& p, const ShapeParams& shape) {
  // The outermost grid points lie at 0.4848, beyond 0.48, so the field is positive on the whole
  // border and the surface closes inside the grid.
  float box = std::max(std::max(std::fabs(p[0]), std::fabs(p[1])), std::fabs(p[2])) - 0.48f;
  if (box > 0) return box;
  Vec3 q = {p[0] - shape.offset[0], p[1] - shape.offset[1], p[2] - shape.offset[2]};
  float c = std::cos(shape.rotation), s = std::sin(shape.rotation);
  // Turns the point by minus rotation, which turns the shape by plus rotation.
  float qx = c * q[0] + s * q[1];
  float qy = c * q[1] - s * q[0];
  return dimpled({3 * qx, 3 * qy, 3 * q[2]}) / 3;
}

Mesh meshFromEdges(std::vector<Edge> edges, float relaxation) {
  Mesh mesh;
  mesh.edges = std::move(edges);
  mesh.cellVertex.assign(cellCount, -1);
  for (int z = 0; z < gridCells; ++z)
    for (int y = 0; y < gridCells; ++y)
      for (int x = 0; x < gridCells; ++x) {
        std::vector<std::pair<Vec3, float>> planes;
        for (int axis = 0; axis < 3; ++axis)
          for (int k = 0; k < 4; ++k) {
            std::array<int, 3> o = acrossOffset(axis, k);
            int lx = x + o[0], ly = y + o[1], lz = z + o[2];
            const Edge& edge = mesh.edges[pointIndex(lx, ly, lz) * 3 + axis];
            if (std::fabs(edge.w) >= 1) continue;
            // A negative w was measured from the far end: -15/64 lies 49/64 of the way from the
            // near point.
            float t = edge.w >= 0 ? edge.w : 1 + edge.w;
            Vec3 crossing = {float(lx), float(ly), float(lz)};
            crossing[axis] += t;
            planes.push_back({edge.normal, dot3(edge.normal, crossing)});
          }
        if (planes.empty()) continue;
        Vec3 c = {float(x), float(y), float(z)};
        // Each step moves by the mean pull of the planes. With one plane 0.5 away and relaxation
        // 0.5, five steps leave 0.5 / 32. Nothing clamps the vertex to its cell.
        for (int step = 0; step < 5; ++step) {
          Vec3 pull = {0, 0, 0};
          for (const auto& [n, offset] : planes) {
            float d = dot3(n, c) - offset;
            for (int a = 0; a < 3; ++a) pull[a] -= n[a] * d;
          }
          for (int a = 0; a < 3; ++a) c[a] += pull[a] / float(planes.size()) * relaxation;
        }
        mesh.cellVertex[cellIndex(x, y, z)] = static_cast<int>(mesh.vertices.size());
        mesh.vertices.push_back(c);
      }

  for (int z = 0; z < gridPoints; ++z)
    for (int y = 0; y < gridPoints; ++y)
      for (int x = 0; x < gridPoints; ++x)
        for (int axis = 0; axis < 3; ++axis) {
          if (std::fabs(mesh.edges[pointIndex(x, y, z) * 3 + axis].w) > 1) continue;
          int corners[4];
          bool inside = true;
          for (int k = 0; k < 4 && inside; ++k) {
            std::array<int, 3> o = acrossOffset(axis, k);
            int cx = x - o[0], cy = y - o[1], cz = z - o[2];
            inside = cx >= 0 && cy >= 0 && cz >= 0 && cx < gridCells && cy < gridCells && cz < gridCells;
            if (inside) corners[k] = mesh.cellVertex[cellIndex(cx, cy, cz)];
          }
          if (!inside) continue;
          // Both triangles run along the diagonal between corners 1 and 2 in opposite directions,
          // so their windings agree; the winding does not depend on the sign of w.
          mesh.triangles.push_back({corners[0], corners[1], corners[2]});
          mesh.triangles.push_back({corners[3], corners[2], corners[1]});
        }
  return mesh;
}

Mesh extractMesh(const ShapeParams& shape, float relaxation) {
  std::vector<Edge> edges(edgeCount);
  for (int z = 0; z < gridPoints; ++z)
    for (int y = 0; y < gridPoints; ++y)
      for (int x = 0; x < gridPoints; ++x)
        for (int axis = 0; axis < 3; ++axis)
          edges[pointIndex(x, y, z) * 3 + axis] = edgeCrossing(x, y, z, axis, shape);
  return meshFromEdges(std::move(edges), relaxation);
}

}  // namespace meshref
