// The track's path records as the race walks them: a chain of records, each
// a list of 40-byte nodes (edge A, centre, edge B, distance to go, all
// big-endian), linked by a next pointer (byte 0) and, for records with bit 0
// of byte 23 set, left at once for the record at byte 4. Records come from
// the track file: every record is checked to lie inside the track image with
// all its nodes before it is read.
#pragma once

#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"

HLV_BEGIN

enum : u32 { VX_PATH_NODES = 64, VX_PATH_NODE = 40 };

// A checked record: its console address, bytes and node count n (nodes
// 0 .. n are readable; segments run from node k to k + 1 for k < n).
struct VxPathRef {
  u32 addr = 0;
  const u8* rec = nullptr;
  s32 count = 0;
};

// The record at a console address, checked; false (and an empty ref) when it
// is 0 or does not lie wholly inside the track image.
bool VxPathOpen(u32 addr, VxPathRef* out);
// The record a walker arriving at addr continues on: the branch links are
// followed; 0 when a link is null, a record is damaged, or the links loop.
u32 VxPathEnter(u32 addr);
// The track's main path record (header 112), 0 when none.
u32 VxPathMain();
// The record after this one (its next link, branches followed), 0 when none.
u32 VxPathNextRec(const VxPathRef& p);

void VxPathEdgeA(const VxPathRef& p, s32 k, f32* out);
void VxPathCentre(const VxPathRef& p, s32 k, f32* out);
void VxPathEdgeB(const VxPathRef& p, s32 k, f32* out);
f32 VxPathDist(const VxPathRef& p, s32 k);

HLV_END
