// The race's car effects: exhaust smoke and wheel spray as camera-facing
// sprites from one pool of 255 particles kept in three lists, and the skid
// trails of each wheel (8 vertex pairs in the car record, drawn through the
// car's own skid matrix).
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/race/vx_records.h"

HLV_BEGIN

enum : u32 {
  VX_PARTICLES = 255,     // indexes 1..255 of the pool; 0 means none
  VX_SKID_ROWS = 9,       // rows of 4 vertices per wheel: 8 drawn, the last the newest mark
  VX_SKID_DRAWN = 8,
};

// One particle (32 bytes, host order).
struct VxParticle {
  f32 pos[3];
  f32 vel[3];
  f32 size;
  u16 next;
  u8 fade;
  u8 opacity;
};
static_assert(sizeof(VxParticle) == 32);

#define D_80366A80 (&HLV_GLOBAL(HLV_NS::VxParticle, 0x80366A80, 0x80366A80))  // the pool, entry 0 unused
#define D_8028C830 HLV_GLOBAL(HLV_NS::u16, 0x8028C830, 0x8028C830)  // free list head
#define D_8028C834 HLV_GLOBAL(HLV_NS::u16, 0x8028C834, 0x8028C834)  // smoke
#define D_8028C838 HLV_GLOBAL(HLV_NS::u16, 0x8028C838, 0x8028C838)  // spray from surfaces other than 3
#define D_8028C83C HLV_GLOBAL(HLV_NS::u16, 0x8028C83C, 0x8028C83C)  // spray from surface 3
#define D_8028C840 HLV_GLOBAL(HLV_NS::s32, 0x8028C840, 0x8028C840)  // pool initialised
#define D_803634D0 (&HLV_GLOBAL(HLV_NS::f32, 0x803634D0, 0x803634D0))  // wind displacement of this step
#define D_80368A80 (&HLV_GLOBAL(HLV_NS::f32, 0x80368A80, 0x80368A80))  // sprite matrix
#define D_802A3790 0x802A3790u  // 64 x 64 intensity sprite of the data image
#define D_802A2978 0x802A2978u  // 32 x 64 4-bit intensity skid texture of the data image

// Opacity fraction of a particle: fade x opacity / 65,280.
inline f32 VxParticleAlpha(const VxParticle& p) { return f32(p.fade) * f32(p.opacity) * 1.5318628e-5f; }

void VxParticleReset();
void VxParticleFrame();
void VxCarSmokeEmit(VxVehicle* car);
void VxWheelSprayEmit(VxVehicle* car);
void VxParticleStep();
void VxParticleFallStep();
void VxSkidStep(VxVehicle* car);
void VxSkidAge();
void VxParticleFallDraw();
void VxParticleDraw();
void VxParticleListDraw(u16 head, s32 r, s32 g, s32 b);
void VxSkidDraw();

// Loads a 64 x 64 8-bit intensity sprite into tile 0 (no palette,
// perspective off).
void VxSpriteLoad(u32 texels);
// The particle of an index, null for 0 and past the pool.
VxParticle* VxParticleAt(u32 index);

HLV_END
