// Ground probes through the collision grid's cell cache.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCollTri;

// What VxGroundProbe found under a point: the ground's distance below the
// point (100.0 with no ground below), its normal and surface number.
struct VxGroundHit {
  float height;
  float normal[3];
  int32_t surface;
};

// Casts a vertical line through the point's grid cell. The nearest face
// below (up to 1.5 above the point counts as below) gives the height, normal
// and surface; without one, the nearest face up to 1 higher gives the normal
// and surface. Faces within 5 of that level add their region numbers to list
// (at most 32, *count of them). Returns the number of faces below.
int32_t VxGroundProbe(const float* point, VxGroundHit* out, uint16_t* list, int32_t* count);
// Vertical distance down to the ground within 2 of the point, 100.0 when none.
float VxGroundProbeZ(const float* point);
// 1 when a point on the triangle's plane lies inside the triangle.
int32_t VxTriHitInside(const VxCollTri* tri, const float* point);

VX_NS_END
