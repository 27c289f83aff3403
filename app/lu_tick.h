// The tick rate of game B's simulation and the conversions that rescale the
// engine's 30 Hz per-tick constants to it. The rate is 30 or 60 ticks a
// second, fixed by the first call of any function here: LU_TICK=30 selects
// 30, anything else 60. A program with a rate of its own (vexmoor64 keeps its
// fixed 30 Hz) stores it in s_tick_hz before the first call.
#pragma once

#include <cstdint>

// 0 until first asked, then 30 or 60 for the rest of the process.
extern uint32_t s_tick_hz;
// Frames run while the race step is the game step; advanced by game B's
// per-frame hook, never here.
extern uint32_t s_ticks;

uint32_t lu_tick_hz(void);
// Seconds per tick.
float lu_tick_dt(void);
// A fraction applied once per 30 Hz tick, as applied once per tick.
float lu_per_tick(float x);
// A factor applied once per 30 Hz tick, as applied once per tick.
float lu_per_tick_mul(float x);
// A step added once per 30 Hz tick, as added once per tick.
float lu_step(float x);
uint32_t lu_ms_to_ticks(uint32_t ms);
int32_t lu_ticks_to_ms(int32_t ticks);
// True on the ticks that complete a 30 Hz tick.
bool lu_tick_whole(void);
// Milliseconds of tick index 0..2 of a three-tick cycle (other indices wrap).
int32_t lu_tick_ms(int32_t index);
