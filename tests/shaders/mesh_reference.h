// mesh_reference.h — the compute mesh's dual-contouring scheme on the host, written from its
// description, to hold the GPU programs against.
#pragma once

#include <array>
#include <vector>

namespace meshref {

constexpr int gridPoints = 33;
constexpr int gridCells = 32;
constexpr int pointCount = gridPoints * gridPoints * gridPoints;
constexpr int edgeCount = pointCount * 3;
constexpr int cellCount = gridCells * gridCells * gridCells;

using Vec3 = std::array<float, 3>;

struct ShapeParams {
  float rotation = 0;       // location 300, radians
  Vec3 offset = {0, 0, 0};  // location 301
};

// The clipped, dimpled sphere in shape space.
float meshShape(const Vec3& p, const ShapeParams& shape);

// Shape-space position of grid point (x, y, z).
Vec3 gridPosition(float x, float y, float z);

struct Edge {
  Vec3 normal = {0, 0, 1};
  float w = -10;  // signed crossing fraction; -10 when the edge does not cross
};

struct Mesh {
  std::vector<Edge> edges;      // edgeCount records, by point index × 3 + axis
  std::vector<int> cellVertex;  // vertex of each cell, -1 where the surface does not cross
  std::vector<Vec3> vertices;   // in cell order
  std::vector<std::array<int, 3>> triangles;
};

// The crossing record of the edge from grid point (x, y, z) along axis. margin receives the
// smallest |field| among the values the record decides on (both ends and every bisection
// midpoint): within rounding of zero the driver's single-precision functions and the host's may
// take different sides.
Edge edgeCrossing(int x, int y, int z, int axis, const ShapeParams& shape, float* margin = nullptr);

// One relaxed vertex per crossed cell and two triangles per crossed edge whose four cells lie
// inside the grid, from edgeCount crossing records.
Mesh meshFromEdges(std::vector<Edge> edges, float relaxation);

}  // namespace meshref
