// The app's rumble from game B's race: knocks start pulses on the human cars'
// pads, the frame hook hands the race state to the pulse thread, which ticks
// every 10 ms on the host's clock and pads.
#include <cstdlib>

#include "app/lu_rumble.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN

void lu_rumble_knocks(VxCar* car) {
  if (!car || car->index < 0 || car->index >= g_vxRaceNEntrant || car->index > 1) return;
  lu_rumble_knock_pulses(car->index, VxCarKnocks(car), *VxCarFfLevel(car), *VxCarFfPriority(car));
}

namespace {

void all_off(void) {
  host_pad_rumble(0, 0);
  host_pad_rumble(1, 0);
}

void* pulses(void*) {
  host_thread_interactive();
  atexit(all_off);
  const LuRumbleIo io{host_ticks_ns, host_sleep_ms, host_pad_can_rumble, host_pad_rumble};
  LuRumbleThread st{};
  for (uint64_t t = host_ticks_ns();;) t = lu_rumble_tick(t, io, st);
  return nullptr;
}

// A human car's pad feels nothing while the replay view runs, nor while a
// recorded run drives it (slot 0 in mode 4, slot 1 in time attack).
int32_t live_for(const VxCar& car, int32_t mode) {
  if (g_vxRaceCtl[VX_RC_REPLAY]) return 0;
  const bool played = (mode == 4 && car.index == 0) || (mode == 2 && car.index == 1);
  return played && car.ctl && car.ctl->replaySrc ? 0 : 1;
}

}  // namespace

void lu_rumble_frame_state(int32_t* race, int32_t* paused, int32_t live[2]) {
  const int32_t mode = g_vxRaceRules[3];
  *race = VxGameStepIs(VxRaceStep) && mode != 5;
  *paused = g_VxX06909B4 != 0;
  live[0] = live[1] = 0;
  if (!*race) return;
  const int32_t cars = g_VxCarCount < 0 ? 0 : g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t i = 0; i < cars; ++i) {
    const VxCar& car = g_aVxRaceCar[i];
    if (car.index == 0 || car.index == 1) live[car.index] = live_for(car, mode);
  }
}

void lu_rumble_frame(void) {
  static bool started;
  int32_t race, paused, live[2];
  lu_rumble_frame_state(&race, &paused, live);
  lu_rumble_state(race, paused, live);
  if (!started) {
    started = true;
    host_thread_start(pulses, nullptr);
  }
}

VX_NS_END
