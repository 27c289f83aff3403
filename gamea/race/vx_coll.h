// The track's collision geometry: the 64 x 64 grid of 32-unit cells over the
// track's big-endian face lists, the four-slot cache of decoded triangles,
// the triangle tests (point in triangle, plane distance, triangle against
// the unit cube) and the vertical ground ray.
#pragma once

#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_track.h"
#include "gamea/race/vx_records.h"

HLV_BEGIN

// The loaded track image and the header words read here (big-endian).
enum : u32 {
  VX_TRACK_ADDR = 0x80025C00,
  VX_TRACK_SIZE = 1512448,
  VX_TRK_FACES = 0x0C,     // 8 bytes each: u16 vertex A, B, C, zone code
  VX_TRK_VERTS = 0x14,     // 12 bytes each: f32 x, y, z
  VX_TRK_CELLS = 0x20,     // u16 face indices
  VX_TRK_START = 0x24,     // u16[4097]: cell k lists entries start[k] .. start[k+1]-1
  VX_TRK_DRAWLIST = 0x68,  // u16 indices of the track drawing
  VX_TRK_CODES = 0x8C,     // u16 code lists, each ended by 0
  VX_TRK_CODESTART = 0x90, // per face: s16 start of its code list
  VX_TRK_SURFACE = 0x94,   // per face: u8 surface class
};
// The key every position outside the grid shares (VX_TRI_KEY_EMPTY marks a
// slot that holds nothing).
enum : u16 { VX_TRI_KEY_OUTSIDE = 0xFFFE };

// A decoded triangle of the cache.
struct VxTriRec {
  f32 n[3];  // unit normal
  f32 k;     // plane constant: n . p + k = 0
  cp v[3];   // the vertices in the track's vertex table
  u16 face;
  u8 surface;
  u8 pad;
};
static_assert(sizeof(VxTriRec) == VX_TRI_REC);

// Bytes of the track image at a console address, or null when the span is
// not wholly inside it.
const u8* VxTrackSpan(u32 addr, u32 n);
// A big-endian vertex of the track; 0 (and zeros) when it lies outside.
s32 VxTrackVertex(cp addr, f32* out);

// Cell cursors: {u16 next list index, u16 remaining count} (index low).
u32 VxGridCellRangeAt(f32 x, f32 y);
u32 VxGridCellRange(s32 col, s32 row);
u16 VxU16QueuePop(u32* cursor);
u16 VxU16QueuePopB(u32* cursor);

// The cache slot (0..3) holding the cell of (x, y); its records and count.
s32 VxCollGridCellAcquire(f32 x, f32 y);
VxTriRec* VxTriSlot(s32 slot);
s32 VxTriSlotCount(s32 slot);  // the stored count, never above 150

f32 VxCrPlaneDist(const VxTriRec* t, const f32* p, f32 k);
s32 VxCrTriContainsPoint(const VxTriRec* t, const f32* p);

// Triangle (three points, nine floats) against the cube [-0.5, 0.5]^3.
s32 VxTriCubeTrivial(const f32* v);
s32 VxSegIntersectsCube(const f32* p, const f32* q);
s32 VxPolyContainsPoint3d(const f32* v, const f32* n, const f32* p);
s32 VxPolyIntersectsCube(const f32* v, const f32* n);
s32 VxTriCubeTest(const f32* v, const f32* n);

// Default normals of the ground ray (data image): below and above.
#define D_8028B324 (&HLV_GLOBAL(HLV_NS::f32, 0x8028B324, 0x8028B324))
#define D_8028B318 (&HLV_GLOBAL(HLV_NS::f32, 0x8028B318, 0x8028B318))

s32 VxGroundRay(f32* heightOut, f32* normalOut, const f32* origin, u16* zones, s32* found, s16* codes,
                s32* codeCount, f32* clearance, s32* face);

HLV_END
