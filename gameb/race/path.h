// The track's racing path: locating cars on it, the smooth path line near a
// car, walking and advancing points along it, and the runs of the grid's
// index tables.
//
// A path node holds a run of segments; entry i and entry i + 1 bound segment
// i with their cross lines (left to right boundary point). Entry distances
// decrease in the direction of travel. Node links are track-image handles; a
// null link ends the path, and a shortcut node (flags bit 0) is passed over
// through its alternative link.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

struct VxPathEntry {
  float left[3];
  float centre[3];
  float right[3];
  float dist;
};
static_assert(sizeof(VxPathEntry) == 40, "VxPathEntry");

enum { VX_PATH_SHORTCUT = 1 };

struct VxPathNode {
  uint32_t next;       // +0: handle of the next node
  uint32_t alt;        // +4: alternative link
  uint32_t link[2];    // +8
  uint8_t bounds[4];   // +16: min x, min y, max x, max y in grid cells
  uint16_t nSeg;       // +20
  uint16_t flags;      // +22: bit 0 shortcut
  float vec[3][3];     // +24
  uint32_t w60;        // +60
  VxPathEntry entry[1];  // +64: nSeg + 1 entries
};
static_assert(sizeof(VxPathNode) == 104, "VxPathNode");

// The racing path: handle of the first node and the length of one lap.
struct VxPathHeader {
  uint32_t first;
  float length;
};

// A gate: a 2D line from (x0, y0) to (x1, y1); gate 0 is the start line.
struct VxGateLine {
  float x0, y0, x1, y1;
};

// Results of VxPathWalk and VxRacePathAdvance, used at once by the caller.
extern float g_vxPathPoint[3];
extern const VxPathNode* g_pVxPathNode;
extern int32_t g_vxPathSeg;
extern int32_t g_vxPathGates;   // gate lines crossed on the way
extern int32_t g_vxPathStarts;  // of them, start lines

// The loaded racing path, or null without one.
const VxPathHeader* VxTrackPath(void);
// The gate lines in use: 0..10 (a count of -1 stands for one gate).
int32_t VxTrackGates(void);
// The node of a handle, null unless the node and its entries lie in the image.
const VxPathNode* VxPathNodeAt(uint32_t handle);
// The node after n on the path (shortcuts passed over); null at the end.
const VxPathNode* VxPathNext(const VxPathNode* n);

void VxCarTickGridCell(VxCar* car);
int32_t VxCarTrackLocate(VxCar* car);
void VxCarPathEval(VxCar* car);
void VxPathWalk(const VxPathHeader* path, float distance);
void VxRacePathAdvance(const VxPathNode* node, int32_t segment, float fraction, float distance);

// Next u16 of a run of the collision grid's index list / of the visibility
// index table; the cursor is {u16 index, u16 remaining}; 0 when the run is
// empty or its entry does not fit the track image.
uint16_t VxU16CursorNext(uint32_t* cursor);
uint16_t VxU16QueuePop(uint32_t* cursor);

VX_NS_END
