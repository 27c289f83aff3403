// The race's sound state: per car with sound the surface sound's state,
// volume, hold timer and ramp, the horn and the listener's last position;
// the nearest ambient candidate.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/sound.h"

VX_NS_BEGIN

struct VxSndCarState {
  int32_t state;   // surface state 0..12
  int32_t prev;    // the state of the previous step
  int32_t volume;  // surface volume
  int32_t hold;    // hold timer
  int32_t ramp;    // ramp counter
  int32_t horn;    // row 24 sounding for the car
  int32_t listener_set;
  float listener_prev[3];
  // What the car's pad feels: the knock levels of this step (the car hit,
  // the body impact, the landing) and the effect level and priority.
  uint8_t knock[3];
  int32_t ff_level, ff_priority;
};
extern VxSndCarState g_aVxSndCar[VX_SND_CARS];

struct VxSndNearest {
  float pos[3];
  const void* listener;
  int32_t row, key;
  float dist;
  float base;  // negative: reversed pan
  int32_t volume;
  int32_t first;
  int32_t prev_key, prev_row;
  const void* prev_listener;
  float prev_pos[3], prev_lis_pos[3];
};
extern VxSndNearest g_VxSndNearest;

// The surface sound while the slide level w holds it: the state follows the
// surface kind v (the table of the wet condition with cond3); returns the level.
int32_t vx_snd_surface_follow(VxSndCarState* s, int32_t v, int32_t w, int32_t cond3);
// The surface sound without slide, in states 0 and 8..12.
void vx_snd_surface_idle(VxSndCarState* s, int32_t v, float slide, int32_t cond3);

VX_NS_END
