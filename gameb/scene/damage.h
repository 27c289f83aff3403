// Car damage: an impact raises the level of one of eight zones around the
// car, darkens a paint panel and dents the vertices of the car model's
// lists that lie in the zone's box.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// Lifted: a zone takes no more damage once its level reaches the cap.
extern int16_t g_vxDamageCap;

// The zone (0..7) of a body-frame direction: its angle about the up axis,
// in whole degrees wrapped into 0..359, 0 straight ahead.
int32_t vx_damage_zone(const float* direction);
// Zone levels and the jitter counter in the car record.
int16_t* vx_damage_levels(VxCar* car);
int16_t* vx_damage_jitter(VxCar* car);

// The dent itself: direction in body units, amount the impact level.
struct Rip0C4E0 {
  static void Apply(VxCar* car, const float* direction, int16_t amount);
};
// The race's entry: the body-frame contact point and the impact level.
void VxRippleApply_1000C4E0(VxCar* car, const float* point, uint8_t level);

VX_NS_END
