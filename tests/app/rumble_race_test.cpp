// Rumble from game B's race: knocks on the human cars' pads, and the race,
// pause and live-pad state the frame hook hands to the pulse thread.
#include <gtest/gtest.h>

#include <cstring>

#include "app/lu_rumble.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/sound.h"
#include "gameb/race/sound_car.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/scene.h"

namespace {

using namespace VX_NS;

// Fills the race's global tables by hand, calls one step and reads what it left: pulses in
// g_vxRumblePulse, one entry for each pad, or the values returned by lu_rumble_frame_state. The
// globals outlive a test, so the cases set or clear the fields they depend on, and the tests that
// change g_VxCarCount put it back to 0. The function here is a game step other than VxRaceStep;
// installing it shows that no race is reported while another step runs.
int32_t NotTheRace(void) { return 0; }

TEST(RumbleRace, KnocksStartPulsesOnlyOnHumanCars) {
  struct Case {
    int car;
    int32_t entrants;
    bool starts;
  } cases[] = {{0, 1, true}, {1, 1, false}, {1, 2, true}, {2, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "car " << c.car << " of " << c.entrants);
    memset(g_vxRumblePulse, 0, sizeof g_vxRumblePulse);
    g_vxRaceNEntrant = c.entrants;
    VxCar& car = g_aVxRaceCar[c.car];
    car.index = c.car;
    uint8_t* k = VxCarKnocks(&car);
    // Three knocks are pending at once, but a pad has a single pulse, so a later knock takes the
    // place of an earlier one.
    k[0] = 200;
    k[1] = 250;
    k[2] = 100;
    *VxCarFfLevel(&car) = 0;
    *VxCarFfPriority(&car) = 0;
    lu_rumble_knocks(&car);
    const int pad = c.car & 1;
    EXPECT_EQ(g_vxRumblePulse[pad].active, c.starts ? 1 : 0);
    if (c.starts) {
      EXPECT_EQ(g_vxRumblePulse[pad].on, 100) << "knock 2 replaced knock 1";
    }
    EXPECT_EQ(g_vxRumblePulse[pad ^ 1].active, 0);
    EXPECT_EQ(*VxCarFfLevel(&car), 0) << "the car's words are only read";
  }
  // A null car must simply be ignored; the check is that the call returns.
  lu_rumble_knocks(nullptr);
}

// The car sound step: a new car hit is knock 1 on the car's pad; entering a
// skid state starts the surface pulse only while no pulse runs, and only on
// pad-driven cars.
TEST(RumbleRace, TheCarSoundStepStartsKnockAndSurfacePulses) {
  // Static because the cars keep a pointer to it after the test returns. The ones on the diagonal
  // make it an identity matrix.
  static VxCamView cam;
  cam.m[0] = cam.m[5] = cam.m[10] = cam.m[15] = 1.0f;
  for (int k = 0; k < 3; ++k) {
    memset(&g_aVxRaceCar[k], 0, sizeof(VxCar));
    g_aVxRaceCar[k].index = k;
    g_aVxRaceCar[k].camCur = &cam;
    memset(&g_aVxSndCar[k], 0, sizeof g_aVxSndCar[k]);
  }
  g_vxMode0AA8B4 = 2;  // each car listens through its own camera
  g_VxX06909B4 = 0;
  g_VxCarCount = 3;
  g_vxRaceNEntrant = 1;
  VxSfxRaceStart();
  // Cleared after the race start so that the checks below see only pulses from VxSndCarStep.
  memset(g_vxRumblePulse, 0, sizeof g_vxRumblePulse);

  VxCar& car = g_aVxRaceCar[0];
  car.carHitByte = 0x80 | 100;
  VxSndCarStep(&car);
  EXPECT_EQ(g_vxRumblePulse[0].active, 1);
  EXPECT_EQ(g_vxRumblePulse[0].on, 5) << "knock 1";
  EXPECT_EQ(g_vxRumblePulse[0].remaining, 30);
  // The step clears the hit byte once it has used it, so one hit gives one pulse and the next step
  // does not start another.
  EXPECT_EQ(car.carHitByte, 0);

  struct Case {
    const char* what;
    int car;
    int32_t surface;
    bool running;  // a pulse runs on the pad already
    int16_t ticks;  // the pulse started, 0 none
  } cases[] = {
      {"tarmac skid", 0, 0, false, 10}, {"kind 1", 0, 1, false, 15}, {"kind 2", 0, 2, false, 13},
      {"kind 4 has no pulse", 0, 4, false, 0}, {"a pulse runs", 0, 1, true, 0}, {"car 1 of one player", 1, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memset(g_vxRumblePulse, 0, sizeof g_vxRumblePulse);
    g_vxRumblePulse[c.car & 1].active = c.running;
    VxCar& k = g_aVxRaceCar[c.car];
    // Clearing the car's sound state makes the skid below count as newly entered, whatever state
    // the previous case left.
    memset(&g_aVxSndCar[c.car], 0, sizeof g_aVxSndCar[c.car]);
    for (auto& w : k.wheel) w.contact = 1;
    k.groundSurface = c.surface;
    k.slide[0] = 40;
    VxSndCarStep(&k);
    EXPECT_EQ(g_vxRumblePulse[c.car & 1].active, c.ticks || c.running ? 1 : 0);
    if (c.ticks) {
      // Indexing by car is right here because the cases that expect ticks all use car 0, whose pad
      // is also 0.
      EXPECT_EQ(g_vxRumblePulse[c.car].on, c.ticks);
      EXPECT_EQ(g_vxRumblePulse[c.car].remaining, c.ticks);
    }
    // Held in the same state, the pulse is not started again.
    g_vxRumblePulse[c.car & 1] = VxRumblePulse{};
    // The pulse is gone but the skid state stays, so nothing starts. This also covers the case
    // where a pulse was running: its skid was entered then and does not get a late pulse now.
    VxSndCarStep(&k);
    EXPECT_EQ(g_vxRumblePulse[c.car & 1].active, 0);
  }
  g_VxCarCount = 0;
}

TEST(RumbleRace, FrameStateFromTheRaceGlobals) {
  static VxCarCtl ctl0, ctl1;
  // Only the address is used: a replaySrc that is not null marks the car as played back.
  static int recorded;
  struct Case {
    const char* what;
    VxGameStepFn step;
    int32_t mode, replayView, paused, cars;
    bool played0, played1;
    int32_t race, live0, live1;
  } cases[] = {
      {"not the race step", NotTheRace, 1, 0, 0, 2, false, false, 0, 0, 0},
      {"mode 5", VxRaceStep, 5, 0, 0, 2, false, false, 0, 0, 0},
      {"two cars racing", VxRaceStep, 1, 0, 0, 2, false, false, 1, 1, 1},
      {"one car in use", VxRaceStep, 1, 0, 0, 1, false, false, 1, 1, 0},
      {"replay view", VxRaceStep, 1, 1, 0, 2, false, false, 1, 0, 0},
      {"paused", VxRaceStep, 1, 0, 2, 2, false, false, 1, 1, 1},
      {"mode 4, car 0 played back", VxRaceStep, 4, 0, 0, 2, true, true, 1, 0, 1},
      {"time attack, car 1 played back", VxRaceStep, 2, 0, 0, 2, true, true, 1, 1, 0},
      {"time attack, nothing played back", VxRaceStep, 2, 0, 0, 2, false, false, 1, 1, 1},
      {"mode 1 ignores playback", VxRaceStep, 1, 0, 0, 2, true, true, 1, 1, 1},
  };
  // Playback takes the pad from car 0 in mode 4 and from car 1 in mode 2, even when both cars have
  // a source. Mode 1 keeps both pads live, and the replay view turns both off while the race still
  // counts as running.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VxGameStepSet(c.step);
    g_vxRaceRules[3] = c.mode;
    g_vxRaceCtl[VX_RC_REPLAY] = c.replayView;
    g_VxX06909B4 = c.paused;
    g_VxCarCount = c.cars;
    for (int i = 0; i < 2; ++i) g_aVxRaceCar[i].index = i;
    g_aVxRaceCar[0].ctl = &ctl0;
    g_aVxRaceCar[1].ctl = &ctl1;
    ctl0.replaySrc = c.played0 ? &recorded : nullptr;
    ctl1.replaySrc = c.played1 ? &recorded : nullptr;
    // Starting at -1, which is no valid result, shows up an output that the call failed to write.
    int32_t race = -1, paused = -1, live[2] = {-1, -1};
    lu_rumble_frame_state(&race, &paused, live);
    EXPECT_EQ(race, c.race);
    // The pause word can be more than 1, as in the case with 2, but the result is reduced to 0 or
    // 1.
    EXPECT_EQ(paused, c.paused ? 1 : 0);
    EXPECT_EQ(live[0], c.live0);
    EXPECT_EQ(live[1], c.live1);
  }
  g_aVxRaceCar[0].ctl = g_aVxRaceCar[1].ctl = nullptr;
  g_VxCarCount = 40;  // a damaged count reads no more than the table
  int32_t race, paused, live[2];
  lu_rumble_frame_state(&race, &paused, live);
  // The race step and mode 1 are still set from the last case, so both pads are live and the sum
  // is 2. Playback doesn't count in that mode, and the ctl pointers are null by now.
  EXPECT_EQ(live[0] + live[1], 2);
  VxGameStepSet(nullptr);
  g_VxCarCount = 0;
}

}  // namespace
