// Track-node drawing with the cars' ground shadows, and the debug node
// selector. A node's shadow byte has bit l set when the view's l-th nearest
// kept car (cars[g_VxVisCarIdx[l]], l < g_VxVisCarCount) casts its shadow on
// the node; bit 7 hides the node.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct VxScreenView;

enum : uint32_t {
  VX_SHADOW_CMD_LIMIT = 0x13800,  // command bytes of all shadow sub-lists in one frame
  // Room the scene build keeps in the same buffer for its shadow-quad and
  // tyre-mark sub-list: its state, three commands per car and two per mark
  // quad that the mark buffer can hold.
  VX_SCENE_SUBLIST_ROOM = (16 + 3 * 16 + 2 * (256000 / 128)) * 8,
  VX_SHADOW_VTX_MAX = 32,         // vertices of one load
};

// Lifted: the shadow map constants k1..k4, the strength scale, the shadow
// texture id and the message of an over-long vertex load.
extern float g_vxShadowK1, g_vxShadowK2, g_vxShadowK3, g_vxShadowK4, g_vxShadowStrengthK;
extern uint32_t g_vxShadowTex;
extern char s_VxShadowVtxMsg[64];
// Renderer switches: quad shadows, no scissor, texture filter.
extern int32_t g_vxShadowQuadOn, g_vxNoScissorOn, g_vxTexFilterOn;
// Node selector: selected node, requested step, hide switch.
extern int32_t g_vxObjSel, g_vxObjSelStep, g_vxObjSelHide;

// Draws track node node (an index into the track's instances) with the
// shadows of the kept cars whose bits are set in shadow.
void VxObjDlBuild(VxScreenView* views, int32_t node, uint32_t shadow, int32_t pass, VxCar* cars);
void VxObjSelCycle(void);

VX_NS_END
