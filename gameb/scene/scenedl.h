// The scene list's state beyond the frame draw's entry: the frame's node mask,
// the smooth-shading switch and the lifted constants of the scaled instances.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Instances whose mask bits (+72) meet this mask are not drawn this frame.
extern uint16_t g_vxNodeMask;
// Renderer switch: smooth shading (flat-shaded instances then drop it).
extern int32_t g_vxSmoothShadeOn;
// Lifted: a scaled instance's combined matrix is brought back into range
// when its largest translation exceeds k1 (times k3 / largest) or its
// smallest is below k2 (times k4 / smallest).
extern float g_vxSceneK1, g_vxSceneK2, g_vxSceneK3, g_vxSceneK4;
// The largest magnitude of the current matrix's first 12 elements, kept by
// pass 0 for the node drawing.
extern float g_vxSceneMtxMax;

// Lifted: the shadow quads' lift below their corners, the tyre marks' half
// width, their drop below the ground, the squared distance under which a new
// mark extends the last one, the marks texture and the wheel of each slot.
extern float g_vxShadowLift, g_vxMarkHalfW, g_vxMarkDrop, g_vxMarkMergeSq;
extern uint32_t g_vxMarkTex;
extern int32_t g_aVxMarkWheel[4];

// The tyre-mark rings: 8 cars x 4 wheel slots x 500 entries. bits: 0x08000000
// a valid entry, low 16 bits the track node under it.
enum : int32_t { VX_MARK_CARS = 8, VX_MARK_RING = 500 };
enum : uint32_t { VX_MARK_VALID = 0x08000000u };
struct VxTyreMark {
  float a[3];
  float b[3];
  uint32_t bits;
};
static_assert(sizeof(VxTyreMark) == 28);
extern VxTyreMark g_aVxTyreMarks[VX_MARK_CARS][4][VX_MARK_RING];

VX_NS_END
