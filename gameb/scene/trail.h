// Wheel spray ribbons: per car and wheel nine rows kept in the car record,
// the newest written each tick from the wheel's surface, older rows drifting
// and falling; drawn as strips of two triangles between neighbouring rows.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct Driver_623E0;

enum : int32_t { VX_TRAIL_ROWS = 9, VX_TRAIL_WHEELS = 4 };

// A ribbon vertex: position in 1/127 units from the car's reference point,
// texture coordinates and colour.
struct VxTrailVtx {
  float x, y, z, s, t, r, g, b;
};
// A row: vertex 0 the inner edge, vertex 1 the outer edge, two unused.
struct VxTrailRow {
  VxTrailVtx v[4];
};
// A row's drifts: inner and outer edge (x 127, per 4096 scale steps).
struct VxTrailDrift {
  int16_t inner[3];
  int16_t outer[3];
  uint8_t r12[12];
};
static_assert(sizeof(VxTrailRow) == 128 && sizeof(VxTrailDrift) == 24);

// Lifted: the drift step scale, gravity, the fixed-point scale and its
// inverse, the dimming factor of weather kind 4 and the night colour base
// and factor of kind 2; the spray texture's record.
extern float g_VxTrailScaleK, g_VxTrailStepK, g_VxTrailFixK, g_VxTrailUnfixK, g_VxTrailDimK;
extern float g_VxTrailNightBaseK, g_VxTrailNightMulK;
extern uint32_t g_vxSprayTex;

// The ribbon of wheel k (0..3) in the car record.
VxTrailRow* vx_trail_rows(VxCar* car, int32_t k);
VxTrailDrift* vx_trail_drifts(VxCar* car, int32_t k);
int16_t* vx_trail_codes(VxCar* car, int32_t k);  // -1 ends a row
// Per wheel: contact hold, held surface (-1 none), emission phase and the
// emitted-this-tick flag.
float* vx_trail_hold(VxCar* car, int32_t k);
int32_t* vx_trail_surface(VxCar* car, int32_t k);
float* vx_trail_phase(VxCar* car, int32_t k);
int32_t* vx_trail_emitted(VxCar* car, int32_t k);

// Writes each wheel's newest row (every tick, from the particle tick).
void VxCarWheelFx(VxCar* car);
// Ages every driver's ribbons (every tick, from the race step).
void VxCarTrailStep(void);
// Draws every driver's ribbons into the current list.
void VxPanelDlBuild(Driver_623E0* drivers);

VX_NS_END
