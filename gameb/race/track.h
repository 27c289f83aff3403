// The loaded track as the race reads it: the 560-byte header g_vxTrkHdr (words
// in host order, address words 32-bit handles of the track image resolved with
// vx_ptr32) and the track image g_abVxTrkImage, both filled by the track
// loader. Everything the race takes from them is outside input: every table
// is reached through vx_trk_span, which answers null unless the whole extent
// lies inside the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/path.h"

VX_NS_BEGIN

constexpr uint32_t VX_TRK_IMAGE_SIZE = 3841184u;
constexpr int32_t VX_TRK_GRID = 64, VX_TRK_CELL = 32;  // 64 x 64 cells of 32 units over x and y

struct VxTrackHeader {
  uint32_t blob;        // +0: image offset of the texel and palette blob
  uint32_t size;        // +4: 560
  int32_t nTri;         // +8: entries of the triangle table (object count)
  uint32_t tri;         // +12: triangle table, 8 bytes each: u16 vertex a, b, c, region
  int32_t nVert;        // +16: vertex count
  uint32_t vert;        // +20: vertex table: x, y, z float each
  int32_t nTex;         // +24
  uint32_t tex;         // +28
  uint32_t cellList;    // +32: u16 triangle indices of the collision grid (0 ends a run)
  uint32_t grid;        // +36: u16 start per cell of the 64 x 64 grid, then the list's length
  uint32_t w40[10];     // +40
  uint32_t sky;         // +80
  uint32_t w84[3];      // +84
  uint32_t inst;        // +96
  int32_t nInst;        // +100
  uint32_t cellList2;   // +104: the visibility index table
  uint32_t grid2;       // +108
  uint32_t root;        // +112: node tree root (links in console form), also the special object record
  uint32_t w116;        // +116
  uint32_t nodeList;    // +120: handles of the path nodes, for grid searches
  int32_t nNode;        // +124
  uint32_t w128;        // +128
  uint32_t camPts;      // +132: trackside camera points
  int32_t nCam;         // +136
  uint32_t objList;     // +140
  uint32_t objStart;    // +144
  uint32_t surf;        // +148: one byte per triangle, low three bits the surface kind
  uint32_t w152[102];   // +152
};
static_assert(sizeof(VxTrackHeader) == 560, "VxTrackHeader");
static_assert(offsetof(VxTrackHeader, tri) == 12 && offsetof(VxTrackHeader, vert) == 20 &&
                  offsetof(VxTrackHeader, cellList) == 32 && offsetof(VxTrackHeader, grid) == 36 &&
                  offsetof(VxTrackHeader, nodeList) == 120 && offsetof(VxTrackHeader, camPts) == 132 &&
                  offsetof(VxTrackHeader, surf) == 148,
              "VxTrackHeader offsets");

// What the race reads of the header, set by VxTrackRaceRead after a load:
// the racing path (handle of its first node, 0 none, and the lap length:
// the first entry's distance), the gate lines of the header (count 0 none,
// -1 one, at most ten), the start point and heading, the lowest height.
enum { VX_TRK_GATES = 10 };
struct VxTrackRace {
  VxPathHeader path;
  int32_t nGate;
  VxGateLine gate[VX_TRK_GATES];
  float start[3];
  float heading;
  float lowest;
};

extern VxTrackHeader g_vxTrkHdr;
extern uint8_t g_abVxTrkImage[VX_TRK_IMAGE_SIZE];
extern VxTrackRace g_vxTrkRace;
// Reads g_vxTrkRace from the loaded header: lowest height (+56), start
// point (+64) and heading (+76), first path node (+112), gate g (+152 + 20 g,
// its two points at +152 and +160) and the gate count (+352).
void VxTrackRaceRead(void);

// The native address of [handle, handle + size) when it lies wholly inside
// the track image and is aligned to align bytes; else null.
const void* vx_trk_span(uint32_t handle, uint64_t size, uint32_t align);
template <typename T>
const T* vx_trk_at(uint32_t handle, uint64_t count = 1) {
  return static_cast<const T*>(vx_trk_span(handle, count * sizeof(T), alignof(T)));
}
// 1 when [p, p + size) lies inside the track image.
int32_t vx_trk_holds(const void* p, uint64_t size);

// The collision mesh: triangle i (below nTri), vertex i (below nVert) and the
// surface byte of triangle i; null or 0 when an index or a table does not fit.
struct VxTrkTri {
  uint16_t v[3];
  uint16_t region;
};
static_assert(sizeof(VxTrkTri) == 8, "VxTrkTri");
const VxTrkTri* vx_trk_tri(uint32_t i);
const float* vx_trk_vertex(uint32_t i);
uint8_t vx_trk_surface(uint32_t i);

VX_NS_END
