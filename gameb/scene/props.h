// Multi-part prop models, the track's special object drawn with one, and the
// gate of the special model's animation.
//
// Prop model: u16 part count at +2, the animation list handle at +4, then
// 20-byte parts from +8: u32 display-list handle (0 an empty part), u16
// flags, u16, the part's offset x, y, z. A model lies in the track image;
// one that does not, or whose parts run past it, is not drawn.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : uint16_t {
  VX_PROP_RAMP = 0x0003,         // the ambient entry of an own-colours part
  VX_PROP_DOUBLE_SIDED = 0x0004,
  VX_PROP_TRANSLUCENT = 0x0008,  // drawn in the second sweep
  VX_PROP_FLAT = 0x0080,
  VX_PROP_OWN_COLOURS = 0x0400,
};
enum : uint32_t {
  VX_PROP_HEAD = 8,
  VX_PROP_PART = 20,
  VX_SPECIAL_REC = 100,  // the special object's record: position at +76, aim point at +88
};

// The race's special model (null: none), the race's height offset of the
// special object and the animation gate word (0 still, -1 posed without
// advancing, else running).
extern uint8_t* g_pVxSpecialModel;
extern float g_vxRaceFade;
extern int32_t g_vxRaceAnimGate;
// Set by a reset: the next prop model takes the first render mode.
extern int32_t g_vxPropsOneShot;
// Lifted: the special object's height constant, the ambient colours of
// own-colours parts and the fixed look-at of the props' light directions.
extern float g_vxSpecialLiftK;
extern uint32_t g_aVxPropAmbient[4];
extern float g_aVxPropLookEye[3], g_aVxPropLookAt[3];

// Draws a prop model with the model matrix m.
void VxScenePropsDraw(const uint8_t* model, const float* m);
void VxS17DrawGated(void);

VX_NS_END
