// The app's rumble pulses: the pulse table, the rumble lock, the per-frame
// state and the 10 ms tick that plays the trains on the pads. The tick takes
// the clock and the two pad calls, so it runs as well on a test's clock.
#pragma once

#include <cstdint>

#include "app/vx_hooks.h"

VX_NS_BEGIN

// Knock pulses 1 (strongest) to 3: on ticks, off ticks, remaining ticks.
enum { LU_KNOCKS = 3 };
extern const int16_t g_aLuKnockPulse[LU_KNOCKS][3];

// Starts at most three knock pulses on pad from the car's knock levels and
// its current effect level and priority (both only read).
void lu_rumble_knock_pulses(int32_t pad, const uint8_t knock[LU_KNOCKS], int32_t level, int32_t priority);

// The per-frame state the tick reads: a race runs, it is paused, and per pad
// whether its human car may rumble. Taken under the rumble lock.
void lu_rumble_state(int32_t race, int32_t paused, const int32_t live[2]);

// That state from game B's globals: a race is game B's race step outside
// mode 5; a pad is live while its human car may rumble.
void lu_rumble_frame_state(int32_t* race, int32_t* paused, int32_t live[2]);

struct LuRumbleIo {
  uint64_t (*now_ns)(void);
  void (*sleep_ms)(uint32_t ms);
  int (*can_rumble)(int pad);
  int (*rumble)(int pad, int on);
};

// The pulse thread's own state: per pad whether it has haptics and the
// state last set on it, and the tick count 0..63.
struct LuRumbleThread {
  int32_t pak[2];
  int32_t on[2];
  uint32_t count;
};

// One tick: sleeps to t + 10 ms, plays the trains and returns the next t
// (the current time instead when the clock ran more than 100 ms late).
uint64_t lu_rumble_tick(uint64_t t, const LuRumbleIo& io, LuRumbleThread& st);

VX_NS_END
