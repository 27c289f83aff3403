// The race view's track: the visible cells' instances drawn in two passes
// (pass 0 before the cars builds the visibility lists and defers what must
// come after them; pass 1 draws the deferred ones far to near), the shadow
// casters of the near ring, the light set and reflection look-at of a view,
// and the cars' screen extents.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_CELLS_MAX = 192,   // entries of the visible cell list
  VX_RING_UNSET = 4096, // D_8028C78C before pass 0 sets it
  VX_CASTERS = 4,
  VX_RAY_CODES = 32,    // entries of a ground ray's code list
};

// Per-view working state (host order).
#define D_8035D1D0 (&HLV_GLOBAL(HLV_NS::u8, 0x8035D1D0, 0x8035D1D0))   // cells {col, row, s16 key}
#define D_8028C76C HLV_GLOBAL(HLV_NS::s32, 0x8028C76C, 0x8028C76C)     // the cell list was cut
#define D_80352580 (&HLV_GLOBAL(HLV_NS::u16, 0x80352580, 0x80352580))  // draw list
#define D_80351D80 (&HLV_GLOBAL(HLV_NS::u8, 0x80351D80, 0x80351D80))   // per instance: listed, then casters
#define D_8028C740 HLV_GLOBAL(HLV_NS::s32, 0x8028C740, 0x8028C740)     // draw-list count / pass end
#define D_8028C744 HLV_GLOBAL(HLV_NS::s32, 0x8028C744, 0x8028C744)     // draw-list length of pass 0
#define D_8028C748 HLV_GLOBAL(HLV_NS::s32, 0x8028C748, 0x8028C748)     // last deferred entry, -1 none
#define D_8028C778 HLV_GLOBAL(HLV_NS::s32, 0x8028C778, 0x8028C778)     // first entry at key 9 or more
#define D_8028C77C HLV_GLOBAL(HLV_NS::s32, 0x8028C77C, 0x8028C77C)
#define D_8028C780 HLV_GLOBAL(HLV_NS::s32, 0x8028C780, 0x8028C780)     // first entry beyond the far ring
#define D_8028C784 HLV_GLOBAL(HLV_NS::s32, 0x8028C784, 0x8028C784)
#define D_8028C788 HLV_GLOBAL(HLV_NS::s32, 0x8028C788, 0x8028C788)     // first entry beyond the near ring
#define D_8028C78C HLV_GLOBAL(HLV_NS::s32, 0x8028C78C, 0x8028C78C)     // near ring end among the deferred
#define D_8035D520 HLV_GLOBAL(HLV_NS::u32, 0x8035D520, 0x8035D520)     // flag mask skipped in pass 0
#define D_8028C770 HLV_GLOBAL(HLV_NS::u32, 0x8028C770, 0x8028C770)     // hidden groups
#define D_8035D51C HLV_GLOBAL(HLV_NS::f32, 0x8035D51C, 0x8035D51C)     // largest |entry| of the view matrix
#define D_8028C774 HLV_GLOBAL(HLV_NS::u32, 0x8028C774, 0x8028C774)     // this view's reflection look-at
#define D_8028C6A0 HLV_GLOBAL(HLV_NS::s32, 0x8028C6A0, 0x8028C6A0)     // light set in use
#define D_8028C640 (&HLV_GLOBAL(HLV_NS::u8, 0x8028C640, 0x8028C640))   // four 24-byte light sets
#define D_8028C74C HLV_GLOBAL(HLV_NS::u32, 0x8028C74C, 0x8028C74C)     // render mode halves
#define D_8028C750 HLV_GLOBAL(HLV_NS::u32, 0x8028C750, 0x8028C750)
#define D_8035D4D8 (&HLV_GLOBAL(HLV_NS::f32, 0x8035D4D8, 0x8035D4D8))  // casters: distance ahead
#define D_8035D4E8 (&HLV_GLOBAL(HLV_NS::s32, 0x8035D4E8, 0x8035D4E8))  // casters: car index
#define D_8035D4FC HLV_GLOBAL(HLV_NS::s32, 0x8035D4FC, 0x8035D4FC)     // casters: count
#define D_8028C754 HLV_GLOBAL(HLV_NS::s32, 0x8028C754, 0x8028C754)     // debug: selected instance
#define D_8028C758 HLV_GLOBAL(HLV_NS::s32, 0x8028C758, 0x8028C758)     // debug: hide the selection
#define D_8028DDE0 HLV_GLOBAL(HLV_NS::s32, 0x8028DDE0, 0x8028DDE0)     // debug: pending step
// Inputs.
#define D_8028A9F0 (&HLV_GLOBAL(HLV_NS::u8, 0x8028A9F0, 0x8028A9F0))   // light template (ambient, light)
#define D_8028A9F8 (&HLV_GLOBAL(HLV_NS::u8, 0x8028A9F8, 0x8028A9F8))   // its light pair
#define D_8028AA44 HLV_GLOBAL(HLV_NS::s32, 0x8028AA44, 0x8028AA44)     // texture levels of detail
#define D_8026FF64 HLV_GLOBAL(HLV_NS::u32, 0x8026FF64, 0x8026FF64)     // moving instance, 0 none
#define D_802AA00C HLV_GLOBAL(HLV_NS::f32, 0x802AA00C, 0x802AA00C)     // look-at x when level
#define D_80351C70 (&HLV_GLOBAL(HLV_NS::s32, 0x80351C70, 0x80351C70))  // per car: casts a shadow
#define D_80351C80 (&HLV_GLOBAL(HLV_NS::s32, 0x80351C80, 0x80351C80))  // per car: visible in this view

void VxTrackDraw(s32 pass);
void VxTrackDrawSetup();
void VxProjectExtent(const f32* point, s32 radius, s16* outA, s16* outB);
// The 16 big-endian words at src as host floats.
void vx_mat4_from(f32* dst, const void* src);
s32 VxDrawSortCmp(const void* a, const void* b);
u32 VxViewportDepthZ(f32 z, f32 w);
void VxObjSelCycle();

HLV_END
