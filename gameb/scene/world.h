// The world's entities: the per-car control records and their binding to
// the cars, the visual reset of a car, the active-entrant count and the
// model-index setter; the keyframe animations of track objects; and the
// weather recolouring of display lists.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct VxCarCtl;

extern VxCarCtl g_aVxEnts[16];

void VxEntInit(VxCarCtl* ctl);
void VxEntityBindAux(VxCar* car);
void VxEntReset(VxCar* car);
// The visual reset's copy from the bound model slot: gear ratios, torque
// curve, final drive, highest gear, the two model bytes and the collision
// box; the slot stays bound.
void VxEntModelCopy(VxCar* car);
int32_t VxEntityCountActive(void);
void VxEntitySetIndex(VxCar* car, int32_t index);

// An animation record of a track object (header; key handles follow inline).
struct VxAnimRec {
  uint32_t nodeCount;
  uint32_t nodes;  // handle of nodeCount 32-byte output nodes
  uint32_t r8;
  uint32_t keyCount;
  uint16_t flags;  // bit 0 loop, bit 1 ping-pong, bit 2 running backwards
  uint16_t hint;
  float t0, t1, time;
};
static_assert(sizeof(VxAnimRec) == 32, "VxAnimRec");
enum { VX_ANIM_LOOP = 1, VX_ANIM_PINGPONG = 2, VX_ANIM_BACK = 4 };

// 1 when every animation of the object (its list handle at byte 4) lies in
// the track image with an end time after its start, at least one key and a
// hint below the key count; an object without a list passes. The loader
// refuses an object that fails.
int32_t VxAnimCheck(const void* object);
void VxAnimFlagsApply(void* object, uint16_t set, uint16_t clear);
void VxAnimSetOnce(void* object);
void VxAnimSetLoop(void* object);
void VxAnimSetPingPong(void* object);
void VxAnimUpdate(void* object);

// Animation constants and the recolour tables of the data image: 6 entries
// of four command pairs (match, then modes 1..3); the combine block (match,
// replacement, two triggers).
extern float g_VxK08F534, g_VxK08F52C, g_VxK08F530;
extern uint32_t g_VxDlTableA[6][4][2];
extern uint32_t DAT_100aa128[6][4][2];
extern uint32_t DAT_100aa1e8[6][4][2];
extern uint32_t DAT_100aa048[8];
// The recolour switch: lets a weather-3 combine trigger the colour swap.
extern int32_t g_value1441;

// Rewrites a host-order list for the current weather; true when a body-trim
// entry (3..5) matched.
bool VxDlRecolor(uint32_t* list, const uint32_t (*table)[4][2]);
void VxEntGfxRebindAll(void);

VX_NS_END
