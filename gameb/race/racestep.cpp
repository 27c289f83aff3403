// The race step: its state and the snapshot it hands the renderer.
#include "gameb/race/racestep.h"

#include <cstring>
#include <initializer_list>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/net/net.h"
#include "gameb/net/netrace.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/carphys.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/cdmusic.h"
#include "gameb/race/collide.h"
#include "gameb/race/driver.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/replay.h"
#include "gameb/race/sound.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/hud.h"
#include "gameb/scene/particles.h"
#include "gameb/scene/props.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/snap.h"

// Runs one race tick per VxRaceStep call: time the tick, build the field if needed, move the start
// lights on, then step drivers, ranks, particles and sound. The result is copied into a snapshot
// before VxRacePacing draws, so frames come from copies while the live cars stay untouched. The
// light script doubles as the race's progress state, from waiting through racing to the closing
// fade. The functions share g_vxRaceCtl, g_vxRaceRules and the pause word, and a pause change made
// during a tick is committed only near its end.
VX_NS_BEGIN

int32_t g_vxRaceCtl[16];
int32_t g_state;
int32_t g_vxRacePhase;
// Words 1 and 2 are the size and write index of the frame-time ring, word 3 is the game mode.
VxRaceRules g_vxRaceRules;
int32_t g_aVxFpsSamples[VX_FPS_SAMPLES];
int32_t g_vxRaceClockCount;
int32_t g_VxX06909B4;
int32_t g_vxPauseRow;
int32_t g_vxRaceStatesSaved;

// Entry index and state are equal here. The seconds count for states 0 to 3 and 6; states 4 and 5
// leave on their own conditions and 7 is the last.
const VxLightStep g_aVxRaceLightScript[8] = {{0, 0.0f}, {1, 2.2f}, {2, 2.3f}, {3, 2.0f},
                                             {4, 0.0f}, {5, 2.0f}, {6, 2.0f}, {7, 0.0f}};
// Seconds left in state 2 below which each beep sounds. They must descend, because the beep index
// only moves forward: with 2.3 s on entry the first beep comes just under 2.15 s.
const float g_aVxRaceBeepT[4] = {2.15f, 1.5f, 0.85f, 0.2f};
int32_t g_vxRaceLights, g_vxRaceScript, g_vxRaceHudA;
float g_vxRaceLightT;
float g_vxRaceLightMin, g_vxRaceFadeK, g_vxRaceLimit5, g_vxRaceLimitOutro, g_vxRaceLimitMovie;
float g_vxRaceCamDistK;

int32_t g_Vx0B380C, g_CBE8, g_226e7c, g_226e80, g_5bc760;
int32_t g_aVxRaceCfgKeep[2];

int32_t g_vxRaceBeginBestCar, g_vxRaceBeginMovieDone;
uint8_t* g_apVxRaceLeaderRec[2];
int32_t g_aVxRaceLeaderLen[2];
int32_t g_vxRaceNFinished;
// The 0xFF fill and a zero length word make the first finished time-attack run count as a new
// record.
uint8_t g_aVxRaceBeginRec[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
int32_t g_vxRace5BC8D8;
uint8_t g_aVxRaceBeginRecIn[VX_RECORDER];
uint8_t g_1787850[2 * VX_RECORDER];

int32_t g_vxRaceBeginAirTrigger, g_vxRaceBeginAirArmed, g_vxRaceBeginCamMinus1;
const float* g_pVxRaceFlyPos;
const float* g_pVxRaceFlyAim;
int32_t g_vxRaceBeginPathLen, g_vxRaceBeginPathIdx;
float g_vxRaceBeginPathT, g_vxRaceBeginPathSeg, g_vxRaceBeginPathScale;
float g_vxRaceFlyDirPrev[3], g_vxRaceFlyDirCur[3], g_vxRaceFlyDirNext[3];
const float* g_aVxRaceBeginFx[VX_RACE_FX];
int32_t g_vxRaceBeginFxCount;
float g_vxRaceAirSpeedA, g_vxRaceAirSpeedB, g_vxRaceAirBlendA, g_vxRaceAirBlendB;

int32_t g_vxNextTickMs, g_vxTickCycle;
uint8_t g_aVxRaceLightsModel[VX_LIGHTS_MODEL];

// After the byte copy, pointers into the live car or driver arrays are rebased onto the snapshot,
// otherwise a drawn frame would follow cars that have already moved on. At least car 0 is copied,
// even with a car count of 0.
void VxRaceSnapshot(int32_t slot) {
  if (slot < 0 || slot > 4) return;
  VxSnapshot& s = g_aVxSnap[slot];
  const int32_t ncar = g_VxCarCount < 1 ? 1 : g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t k = 0; k < ncar; ++k) {
    VxCar& live = g_aVxRaceCar[k];
    VxCar& copy = s.cars[k];
    memcpy(&copy, &live, sizeof copy);
    // A view inside the live car keeps its byte offset but gets the copy's base address; a pointer
    // that is not one of the car's own views becomes null.
    for (void** p : {&copy.camCur, &copy.camSecond}) {
      const uint8_t* v = reinterpret_cast<const uint8_t*>(vx_car_own_view(&live, *p));
      *p = v ? reinterpret_cast<uint8_t*>(&copy) + (v - reinterpret_cast<const uint8_t*>(&live)) : nullptr;
    }
  }
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > 20 ? 20 : g_vxRaceNDriver;
  for (int32_t d = 0; d < nd; ++d) {
    s.drivers[d] = g_aVxRaceDriver[d];
    const uintptr_t c = reinterpret_cast<uintptr_t>(g_aVxRaceDriver[d].car);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(g_aVxRaceCar);
    // Accepts only the exact start of an array element: an address two car sizes past the base
    // maps to s.cars[2], one in the middle of a car gives null.
    const bool ours = c >= lo && c < lo + sizeof g_aVxRaceCar && (c - lo) % sizeof(VxCar) == 0;
    s.drivers[d].car = ours ? &s.cars[(c - lo) / sizeof(VxCar)] : nullptr;
  }
  s.view0 = g_aVxView[0];
  s.viewWord = uint32_t(g_aVxViewSlot[0]);
  vx_split_save(slot);
  VxPfxSaveState(s.particles);
}

namespace {

int32_t mode(void) { return g_vxRaceRules[3]; }
bool paused(void) { return g_VxX06909B4 != 0; }
int32_t players(void) { return g_vxRaceNEntrant < 0 ? 0 : g_vxRaceNEntrant > 2 ? 2 : g_vxRaceNEntrant; }
int32_t drivers(void) { return g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > VX_DRIVERS ? VX_DRIVERS : g_vxRaceNDriver; }
int32_t cars(void) { return g_VxCarCount < 0 ? 0 : g_VxCarCount > 16 ? 16 : g_VxCarCount; }

// Loads state and time from the clamped entry, so stepping past entry 7 stays at 7.
void enter(int32_t entry) {
  g_vxRaceScript = entry < 0 ? 0 : entry > 7 ? 7 : entry;
  g_vxRaceLights = g_aVxRaceLightScript[g_vxRaceScript].state;
  g_vxRaceLightT = g_aVxRaceLightScript[g_vxRaceScript].seconds;
}

// False with no players, so a movie without entrants never counts as finished.
bool players_finished(void) {
  for (int32_t k = 0; k < players(); ++k) {
    const Driver_623E0* d = g_aVxRaceCar[k].driver;
    if (!d || !(d->flags & VX_DRV_FINISHED)) return false;
  }
  return players() > 0;
}

// Time attack: a finished player's recording becomes the ghost record.
void time_attack_finish(void) {
  for (int32_t k = 0; k < players(); ++k) {
    VxCar& car = g_aVxRaceCar[k];
    VxCarCtl& c = g_aVxEnts[k];
    const Driver_623E0* d = car.driver;
    // effectA is nulled at the end of the loop body, so each recording is handled once although
    // this runs every tick of state 4.
    if (!d || !(d->flags & VX_DRV_FINISHED) || !c.effectA) continue;
    if (k == 0) {
      const uint8_t* r = g_aVxRaceBeginRec;
      // Player 0 replaces the record when ranked first, when the stored record is for another
      // track, or when its length word says it holds no more than 8 bytes.
      if (car.rank == 0 || r[0] != g_Vx0B380C || g_vxRace5BC8D8 <= 8) {
        memcpy(g_aVxRaceBeginRec, c.effectA, 8);
        memset(g_aVxRaceBeginRec + 8, 0, 8);
        g_vxRace5BC8D8 = 16;
        // Static because the car message keeps the pointer after this function returns.
        static char time_text[40];
        VxTimeFormat(time_text, car.raceTime);
        car.msg[0] = {VxStrGet(239), 1.0f};
        car.msg[1] = {time_text, 1.0f};
      }
    }
    c.effectA = nullptr;
  }
}

}  // namespace

void VxRaceCarPre(VxCar* car) { car->tickFlag = 0; }

// Takes effect in two places: the next VxRaceClockRing zeroes the millisecond sum, and the next
// VxRacePacing restarts its schedule from the current time.
void VxRaceClockReset(void) {
  g_vxRaceClockCount = -1;
  g_vxRaceBeginLimitOn = 1;
}

void VxRaceClockRing(void) {
  const int32_t now = VxSub10075020();
  const int32_t delta = now - g_vxRaceCtl[VX_RC_LAST_MS];
  g_vxRaceCtl[VX_RC_LAST_MS] = now;
  int32_t& size = g_vxRaceRules[1];
  int32_t& at = g_vxRaceRules[2];
  if (size > VX_FPS_SAMPLES) size = VX_FPS_SAMPLES;
  // A negative index marks an empty ring. Filling it with the first delta keeps unset samples out,
  // and setting the index to size makes the write below wrap to slot 0.
  if (at < 0 && size >= 1) {
    for (int32_t i = 0; i < size; ++i) g_aVxFpsSamples[i] = delta;
    at = size;
  }
  // The first tick after a reset contributes 0, since its delta reaches back before the reset.
  g_vxRaceCtl[VX_RC_MS] = g_vxRaceClockCount == -1 ? 0 : g_vxRaceCtl[VX_RC_MS] + delta;
  ++g_vxRaceClockCount;
  if (size < 1) return;
  at = at + 1 >= size ? 0 : at + 1;
  g_aVxFpsSamples[at] = delta;
}

void VxRaceLightsStep(void) {
  // The state is read once, so a change made by enter() is acted on in the next tick.
  const int32_t state = g_vxRaceLights;
  const bool go = g_vxRaceTick != 0;
  if (state <= 3) g_vxRaceCtl[VX_RC_LIGHTS] = 1;
  if (state <= 2) {
    // The hold is set again on every tick of states 0 to 2 and lifted in state 3.
    for (int32_t i = 0; i < drivers(); ++i) g_aVxRaceDriver[i].flags |= VX_DRV_HELD;
    for (int32_t k = 0; k < players(); ++k) {
      VxCar& car = g_aVxRaceCar[k];
      if (!car.driver || !car.driver->car) continue;
      car.msg[0].left = 1.0f;
      if (mode() == 1 || mode() == 6) {
        const float* e = vx_race_diff_entry(g_Vx0B380C, car.modelIndex, g_vxRaceWeather);
        car.timeBudget = e ? e[0] : 0.0f;
      }
    }
  }
  switch (state) {
    case 0: {
      const char* wait = VxStrGet(g_vxRaceNet && g_vxNetReady ? 237 : 238);
      for (int32_t k = 0; k < players(); ++k) {
        VxCarMsg& m = g_aVxRaceCar[k].msg[1];
        // The waiting text is renewed until the race tick runs. It is then cleared by pointer
        // comparison, also against string 238 in case the network-ready flag changed the choice
        // meanwhile, which leaves other messages alone.
        if (!go) m = {wait, 1.0f};
        else if (m.text == wait || m.text == VxStrGet(238)) m = {nullptr, 0.0f};
      }
      g_vxRaceHudA = -1;
      g_vxRaceCtl[VX_RC_BEEP] = 0;
      break;
    }
    case 2: {
      g_vxRaceHudA = 1;
      int32_t& beep = g_vxRaceCtl[VX_RC_BEEP];
      // At most one beep per tick, and the fourth uses the second sound. Index 4 then blocks more
      // until state 0 resets it.
      if (beep >= 0 && beep < 4 && g_aVxRaceBeepT[beep] > g_vxRaceLightT) {
        ++beep;
        if (beep == 4) VxSfxSrcBeep2();
        else VxSfxSrcBeep();
      }
      break;
    }
    case 3: {
      for (int32_t i = 0; i < drivers(); ++i) g_aVxRaceDriver[i].flags &= ~VX_DRV_HELD;
      g_vxRaceHudA = 1;
      const float T = g_aVxRaceLightScript[g_vxRaceScript].seconds;
      // The elapsed share of the state, squared for a slow start: with 1.0 of 2.0 s left f is 0.5
      // and the fade is a quarter of g_vxRaceFadeK.
      const float f = T > 0.0f ? (T - g_vxRaceLightT) / T : 1.0f;
      g_vxRaceFade = g_vxRaceFadeK * f * f;
      break;
    }
    case 4: {
      const VxCar& c0 = g_aVxRaceCar[0];
      const float limit = mode() == 5 ? g_vxRaceLimit5 : g_5bc760 == 2 ? g_vxRaceLimitOutro : g_vxRaceLimitMovie;
      if ((mode() == 5 || mode() == 4) && c0.raceTime > limit) {
        // The limit stays exceeded on later ticks, so the fade and end request are issued only
        // while no fade is closing.
        if (!VxFadeIsClosing()) {
          VxFadeSetTarget(0.0f, 0.2f);
          VxFadeSetTargetA(0.0f, 0.2f);
          g_vxRaceCtl[VX_RC_END] = 1;
          g_vxRaceCtl[VX_RC_REPLAY] = g_vxRaceCtl[VX_RC_OFFER] = 0;
        }
        break;
      }
      if (mode() == 2) time_attack_finish();
      if (mode() == 1 || mode() == 6)
        for (int32_t k = 0; k < players(); ++k) {
          const Driver_623E0* d = g_aVxRaceCar[k].driver;
          VxCarCtl& c = g_aVxEnts[k];
          if (d && (d->flags & VX_DRV_FINISHED)) c.limitA = c.counterA, c.limitB = c.counterB;
        }
      if (go && players_finished()) enter(g_vxRaceScript + 1);
      return;
    }
    case 5:
      // State 5 lasts until the first tick with a running race clock, then moves on without using
      // its scripted seconds.
      if ((mode() <= 2 || mode() == 6) && !g_vxRaceCtl[VX_RC_REPLAY]) VxCarStateSave();
      if (go) enter(g_vxRaceScript + 1);
      return;
    case 7:
      // An end request already set, such as 2 for quitting, is not overwritten by 1.
      if (!g_vxRaceCtl[VX_RC_END]) {
        VxFadeSetTargetA(0.0f, 0.2f);
        VxFadeSetTarget(0.0f, 0.2f);
        if (!g_vxRaceCtl[VX_RC_OFFER]) VxFadeSetTargetB(0.0f, 0.2f);
        g_vxRaceCtl[VX_RC_END] = 1;
      }
      return;
    default:
      break;
  }
  // The time-limit case of state 4 also arrives here and must not run the countdown.
  if (!go || paused() || state > 6 || state == 4 || state == 5) return;
  g_vxRaceLightT -= g_vxRaceFlyStep;
  if (g_vxRaceLightT < g_vxRaceLightMin) enter(g_vxRaceScript + 1);
}

// Ticks fall due at fixed times added to the previous due time, so a slow tick is caught up rather
// than shifting the schedule. Spare time is spent drawing; a draw that returns 0 ends the wait
// early.
void VxRacePacing(int32_t (*draw)(int32_t late)) {
  int32_t* w = g_vxRaceCtl;
  if (g_vxRaceBeginLimitOn) {
    g_vxNextTickMs = VxSub10075020();
    g_vxTickCycle = 0;
    g_vxRaceBeginLimitOn = 0;
    w[VX_RC_UNDRAWN] = 0;
    return;
  }
  g_vxNextTickMs += lu_tick_ms(g_vxTickCycle);
  g_vxTickCycle = g_vxTickCycle >= 2 ? 0 : g_vxTickCycle + 1;
  // When behind schedule the loop below may draw nothing, so the fourth undrawn tick forces one
  // frame. If that draw fails the count stays, and the next tick tries again.
  if (++w[VX_RC_UNDRAWN] >= 4) {
    if (draw(1)) w[VX_RC_UNDRAWN] = 0, w[VX_RC_DRAWN_MS] = VxSub10075020();
    return;
  }
  // The clock is read again before each test: a draw takes time.
  for (;;) {
    const int32_t now = VxSub10075020();
    // A last frame at 1000 ms makes 1334 ms late, which asks for a frame even if the next tick is
    // already due.
    const bool late = now > w[VX_RC_DRAWN_MS] + 333;
    if (!(now < g_vxNextTickMs || late)) break;
    if (!draw(late ? 1 : 0)) break;
    w[VX_RC_UNDRAWN] = 0;
    w[VX_RC_DRAWN_MS] = VxSub10075020();
  }
}

void VxRaceEnterOutro(void) {
  g_vxRaceRules[3] = 4;
  g_5bc760 = 2;
  VxGameStepSet(VxRaceStep);
}

void VxRaceCarCtlOutro(VxCar* car) {
  // Speed is derived from the body velocity before the car step: a length of 5 gives 11.2. With
  // wheel 2 off the ground the previous value is kept.
  if (car->wheel[2].contact) car->speed = VxVec3Length(car->body.state.vel) * 2.24f;
  VxCarStep(car);
}

int32_t VxRaceStep(void) {
  VxRaceClockRing();
  if (!g_vxRaceCtl[VX_RC_SETUP]) {
    VxRaceSetup();
  } else if (mode() == 6 && g_vxRaceNet) {
    // The slot is popped even in the replay view, but its car is removed only while racing.
    const int32_t slot = VxNetStackPop221288();
    if (slot >= 0 && !g_vxRaceCtl[VX_RC_REPLAY]) VxCarTableRemove(slot);
  }
  // Read after VxRaceSetup, and kept for the mode tests made directly in this function.
  const int32_t m = mode();
  if (g_vxRaceLights == 4)
    for (int32_t k = 0; k < players(); ++k) VxRaceSaveLastLapInfo(&g_aVxRaceCar[k]);
  if (m != 4 && !paused()) g_vxRaceBeginMirrorOff ^= 1;
  VxFrameClockStep();
  g_vxRaceHudA = 0;
  g_vxRaceCtl[VX_RC_LIGHTS] = 0;
  g_vxRacePauseNew = g_VxX06909B4;
  VxRaceLightsStep();
  VxZeroRegions();
  // The tick flags are cleared before any driver is stepped.
  for (int32_t k = 0; k < cars(); ++k) VxRaceCarPre(&g_aVxRaceCar[k]);
  for (int32_t i = 0; i < drivers(); ++i) VxGhostPlaybackStep(&g_aVxRaceDriver[i]);
  if (m == 6 || g_vxRaceCtl[VX_RC_REPLAY])
    for (int32_t i = 0; i < drivers(); ++i) VxRaceDriverAnim(&g_aVxRaceDriver[i]);
  for (int32_t i = 0; i < drivers(); ++i) VxRaceDriverPost(&g_aVxRaceDriver[i]);
  if (m == 0)
    for (int32_t k = 0; k < players(); ++k) VxLapSaveRestore(&g_aVxRaceCar[k]);
  VxRankAssign();
  if (!paused() && g_vxRaceCtl[VX_RC_REPLAY] != 2) {
    VxPfxTick();
    VxWeatherStepParticles();
  }
  lu_rumble_lock();
  for (int32_t k = 0; k < cars(); ++k) VxSndCarStep(&g_aVxRaceCar[k]);
  lu_rumble_unlock();
  VxSndNearestInvalidate();
  VxSndNearestOfferViews();
  VxSndNearestCommit();
  VxRaceHudFrame();
  // Must come after all stepping and the HUD, and before pacing, which draws from the snapshots.
  VxRaceSnapshot(VxSnapPickSlot());
  VxRacePacing(VxSnapInterpDraw);
  VxRacePause();
  VxRaceEnd();
  // Sound follows the change of pause state: muted on entering, restored on leaving, with CD music
  // resumed only if it is on. A change between two nonzero values is just stored.
  if (g_vxRacePauseNew != g_VxX06909B4) {
    if (!g_VxX06909B4) {
      VxWrap_10067980();
      VxSndBankMute();
      VxSndTableClear();
    } else if (!g_vxRacePauseNew && g_vxCdOn) {
      VxWrap_100679A0();
      VxCdResume();
    } else if (!g_vxRacePauseNew) {
      VxWrap_100679A0();
    }
    g_VxX06909B4 = g_vxRacePauseNew;
  }
  if (m == 6) VxNetCarUpdateApply();
  const VxCar& c0 = g_aVxRaceCar[0];
  VxFfbUpdateSpring(c0.wheel[0].surface, c0.wheel[0].contact || c0.wheel[1].contact, c0.suspension);
  if (vx_sfx_live() && !paused()) VxSndSourceUpdate();
  if (g_vxRaceCtl[VX_RC_REPLAY]) VxReplaySeek();
  else VxReplayAdvance();
  FUN_10014cb0();
  VxSub10075150();
  if (!g_vxRaceTick) {
    if (g_vxRaceNet) VxNetCheckDeadline();
    VxTimeUpdate();
  }
  return 1;
}

VX_NS_END
