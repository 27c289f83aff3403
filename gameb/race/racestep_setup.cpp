// The race step's first-tick set-up: the field of the game mode, the track,
// the cars' controls, models and start places, the lights and the clocks.
#include <cstring>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/net/net.h"
#include "gameb/net/netrace.h"
#include "gameb/platform/config.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/car.h"
#include "gameb/race/cdmusic.h"
#include "gameb/race/collide.h"
#include "gameb/race/driver.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/racestep.h"
#include "gameb/race/replay.h"
#include "gameb/race/sound.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/fonttex.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/hud.h"
#include "gameb/scene/particles.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/snap.h"
#include "gameb/scene/world.h"

// Prepares everything a race, movie or replay view needs before it runs. VxRaceSetup picks the
// field by game mode, then loads the track, assigns controls and models, places the drivers and
// sets the start lights, fades, recording and clocks. A replay view takes the same path but skips
// the loading and the grid, because it plays on what the finished race left in memory. The helpers
// share the driver and car counts and the g_vxRaceCtl values, so the mode's field must be chosen
// before cars_and_controls loops over the cars. Setting SETUP to 1 records that the work is done.
VX_NS_BEGIN

int32_t g_vxRaceTrackFlag;

namespace {

int32_t mode(void) { return g_vxRaceRules[3]; }
bool replay_view(void) { return g_vxRaceCtl[VX_RC_REPLAY] != 0; }
// Unlike the pause code's count, this one is never below 1: 0 entrants still give one player and
// one view.
int32_t players(void) { return g_vxRaceNEntrant < 1 ? 1 : g_vxRaceNEntrant > 2 ? 2 : g_vxRaceNEntrant; }

// A race-begin record the tables hold: track, model and weather bytes.
bool record_fits(const uint8_t* r) { return r[0] < 12 && r[1] < VX_CAR_MODELS && r[7] <= 4; }

// Drivers and cars are counted apart: mode 0 has 20 drivers on the grid but only 3 cars.
void field(int32_t drivers, int32_t cars) {
  g_vxRaceNDriver = drivers;
  g_VxCarCount = cars;
}

// Modes 0, 1 and 6: the replay offer, or the replay view's saved race.
void offer_or_replay(void) {
  if (!replay_view()) {
    for (int32_t k = 0; k < players(); ++k) {
      VxCarCtl& c = g_aVxEnts[k];
      c.replaySrc = nullptr;
      c.effectA = c.effectB = nullptr;
    }
    g_vxRaceCtl[VX_RC_OFFER] = 1;
  } else {
    // VxRaceSaveLastLapInfo saved the race variables in model slot 15 - k of car k, so best car 1
    // is read back from slot 14.
    const int32_t slot = 15 - g_vxRaceBeginBestCar;
    if (slot >= 0 && slot < VX_MODEL_SLOTS) VxWrap_10067960(g_ab0C12A0[slot]);
    for (int32_t i = 0; i < 15 && i < VX_SFX_SOURCES; ++i) g_aVxSfxSource[i].step = 0;
  }
}

// Time attack: the ghost car from the race-begin record, a recorder per player.
void time_attack(void) {
  g_vxRaceCtl[VX_RC_OFFER] = 0;
  const int32_t n = players();
  field(n + 1, n + 1);
  // The ghost takes the first car after the players: car 1 with one player, car 2 with two.
  VxCar& ghost = g_aVxRaceCar[n];
  VxCarCtl& gc = g_aVxEnts[n];
  const int32_t len = g_vxRace5BC8D8 < 0 ? 0 : g_vxRace5BC8D8 > 16 ? 16 : g_vxRace5BC8D8;
  memcpy(g_aVxRaceBeginRecIn, g_aVxRaceBeginRec, size_t(len));
  gc.replaySrc = g_aVxRaceBeginRecIn;
  VxReplayRewind();
  const uint8_t* r = g_aVxRaceBeginRec;
  // The ghost is accepted only if the eight-byte header is whole, its track and weather are those
  // of this race and its model is in the table. Playback then starts at byte 8, just past the
  // header.
  if (len >= 8 && r[0] == g_Vx0B380C && r[7] == g_226e80 && r[1] < VX_CAR_MODELS) {
    ghost.modelIndex = r[1];
    gc.replayPos = 8;
    gc.replayLen = g_vxRace5BC8D8;
  } else {
    // The null source also tells cars_and_controls that there is no ghost whose settings it could
    // read.
    gc.replaySrc = nullptr;
    field(1, 1);
  }
  for (int32_t j = 0; j < n; ++j) {
    VxCarCtl& c = g_aVxEnts[j];
    uint8_t* h = g_1787850 + size_t(j) * VX_RECORDER;
    const VxCar& car = g_aVxRaceCar[j];
    const VxSeasonBlock* s = car.season;
    // Writes the header layout that the ghost check above reads: track in byte 0, model in byte 1,
    // driving settings in 2 to 6, weather in 7. Without a season block fixed defaults go in.
    // Recording starts at counter 8 so that the header is not overwritten.
    h[0] = uint8_t(g_Vx0B380C);
    h[1] = uint8_t(car.modelIndex);
    h[2] = uint8_t(s ? s->car_option : 0);
    h[3] = uint8_t(s ? s->transmission : 1);
    h[4] = uint8_t(s ? s->tire : 2);
    h[5] = uint8_t(s ? s->suspension : 1);
    h[6] = uint8_t(s ? s->device : 5);
    h[7] = uint8_t(g_226e80);
    c.effectA = h;
    c.counterA = 8;
    c.limitA = VX_RECORDER_CAP;
  }
}

// Movies: the ghost file of the movie; 0 when the record cannot be played.
bool movie(void) {
  g_vxRaceWeather = 1;
  g_vxRaceNEntrant = 1;
  field(1, 1);
  g_vxRaceCtl[VX_RC_OFFER] = 0;
  g_aVxEnts[0].replaySrc = g_aVxRaceBeginRec;
  const char* file = "VarnCredits.dat";
  if (g_5bc760 == 0) {
    file = g_vxRaceCtl[VX_RC_INTRO] ? "VarnIntro2.dat" : "VarnIntro1.dat";
    // The toggle makes the two intro files take turns from one showing to the next.
    g_vxRaceCtl[VX_RC_INTRO] ^= 1;
  } else if (g_5bc760 == 2) {
    VxRaceCueLayout();
    file = "VarnOutro.dat";
  }
  VxGhostLoad(file, 0);
  VxReplayRewind();
  g_vxRaceBeginMovieDone = 0;
  const uint8_t* r = g_aVxRaceBeginRec;
  // Checked before any byte is used, because bytes 0, 1 and 7 go on to serve as track, model and
  // weather indices. A false return leads to skip_movie.
  if (!record_fits(r)) return false;
  VxCar& c = g_aVxRaceCar[0];
  g_Vx0B380C = r[0];
  c.modelIndex = r[1];
  c.handling = r[2], c.automatic = r[3], c.tyreType = r[4], c.suspension = r[5];
  c.ctlSetting = r[6];
  g_226e80 = g_vxRaceWeather = r[7];
  VxCamFrameInitB(&c);
  return true;
}

void network(void) {
  g_vxRaceNEntrant = 1;
  // With g_vxRaceBegin226A4C set the field starts empty, which is how cars_and_controls can meet a
  // car count of 0.
  const int32_t n = g_vxRaceBegin226A4C ? 0 : 1;
  field(n, n);
  g_aVxRaceCar[0].modelIndex = g_226e7c;
  if (g_vxRaceNet) {
    VxNetReset();
    VxNetSetF10220DD0();
    VxNetOpenAnnounce();
    g_aVxRaceCar[0].netSlot = g_id;
    VxNetSlotSetName(g_id, g_VxCtrlCfg.net_name);
    uint32_t live = VxDPlayGetCurrentPlayers();
    // 0xFFFF is taken as no players rather than as a count, so no cars are added for it.
    if (live == 0xFFFFu) live = 0;
    // The loop relies on VxCarTableAdd raising g_VxCarCount. With 4 live players and 1 car it
    // would add three, and it stops early at 16 cars or when the stack gives a negative slot.
    while (int64_t(live) > g_VxCarCount && g_VxCarCount < 16) {
      const int32_t slot = VxNetStackPop();
      if (slot < 0) break;
      VxCarTableAdd(slot);
    }
  }
  offer_or_replay();
}

// The movie could not be played: the race ends at once, as a skip does.
void skip_movie(void) {
  // Uses the same END, OFFER and fade values as the movie skip in VxRacePause, so VxRaceEnd goes
  // to next_step once the fade has closed.
  field(0, 0);
  g_vxRaceBeginMovieDone = 1;
  g_vxRaceCtl[VX_RC_END] = 1;
  g_vxRaceCtl[VX_RC_OFFER] = 0;
  VxFadeSetTargetA(0.0f, 0.2f);
  VxFadeSetTarget(0.0f, 0.2f);
}

void cars_and_controls(void) {
  const int32_t m = mode();
  const int32_t n = players();
  if (m == 4) {
    VxCar& c = g_aVxRaceCar[0];
    c.camCur = c.cam[1];
    // Scales a hold of 180 ticks at 30 Hz to the tick rate, so 60 Hz gives 360 and the hold lasts
    // as long.
    g_VxCamHold2 = 180 * int32_t(lu_tick_hz()) / 30;
  } else {
    for (int32_t k = 0; k < 16; ++k) {
      VxCar& c = g_aVxRaceCar[k];
      if (k < n) {
        if (const VxSeasonBlock* s = c.season) {
          c.handling = s->car_option, c.automatic = s->transmission, c.tyreType = s->tire, c.suspension = s->suspension;
        }
        // The unsigned subtraction makes one test of the range 1 to 3. Device 0 wraps to a huge
        // value and gets setting 2, as does device 4.
        c.ctlSetting = uint32_t(g_VxCtrlCfg.device) - 1u < 3u ? 5 : 2;
        if (k == 1) vx_race_setup2(&c.handling, &c.automatic, &c.tyreType, &c.suspension);
      } else if (m == 2 && k == n && g_aVxEnts[k].replaySrc) {
        const uint8_t* h = g_aVxRaceBeginRecIn;
        c.handling = h[2], c.automatic = h[3], c.tyreType = h[4], c.suspension = h[5];
        c.ctlSetting = h[6];
      } else {
        c.handling = 2, c.automatic = 0, c.tyreType = 0, c.suspension = 0;
        c.ctlSetting = 0;
      }
    }
  }
  // The replay view keeps the controls, models and start state of the cars from the race.
  if (replay_view()) return;
  g_vxRaceStatesSaved = 0;
  const int32_t cars = g_VxCarCount < 0 ? 0 : g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t k = 0; k < cars; ++k) {
    VxCar& c = g_aVxRaceCar[k];
    c.alpha = 1.0f;
    if (k < n) {
      c.control = VxCtlHuman;
    } else if (m == 6) {
      c.control = VxRaceCarCtlOutro;
    } else if (m == 2) {
      c.control = VxCtlHuman;
      c.ctlByte = 2;
      c.alpha = 0.375f;
    } else {
      // Comes before the slot set-up below, which passes c.modelIndex on.
      VxRaceCarPickIndex(&c);
      c.control = VxCtlAi;
    }
    if (!c.modelLoaded) VxCarSlotSetup_1006FCE0(&c, k, c.modelIndex);
    VxCarStartInit_1005E7B0(&c);
    VxCarClear29C8(&c);
  }
  // With no cars, car 0 is still bound to a zeroed model slot and started, so that the chase
  // camera has a car to follow.
  if (cars == 0) {
    memset(g_ab0C12A0[0], 0, VX_CAR_SLOT);
    VxCarSlotBind_1006FCB0(&g_aVxRaceCar[0], 0);
    VxCarStartInit_1005E7B0(&g_aVxRaceCar[0]);
    VxCamChaseStep(&g_aVxRaceCar[0]);
    reinterpret_cast<float*>(g_aVxRaceCar[0].chase)[2] -= g_vxRaceCamDistK;  // the chase distance
  }
}

}  // namespace

void VxRaceSetup(void) {
  const int32_t m = mode();
  const bool replay = replay_view();
  VxClearTables_1000F620();
  if (!replay) {
    VxTrackLoadHandling(m == 5 ? 12 : g_Vx0B380C);
    VxFontTexInitAll();
  }
  VxFrameBeginRec(g_aVxView);
  VxFrameBeginRec(g_aVxView);
  VxStore_1003BD40(123);
  g_vxRaceCtl[VX_RC_OFFER] = 0;
  g_vxRaceBeginMirrorOff = 0;
  // Modes 1, 2 and 6 keep the lap count already in g_CBE8, and the others race three laps.
  if (m != 1 && m != 2 && m != 6) g_CBE8 = 3;
  bool playable = true;
  switch (m) {
    case 0:
      field(20, 3);
      g_aVxRaceCar[0].modelIndex = g_226e7c;
      offer_or_replay();
      break;
    case 1:
      field(2, 2);
      g_aVxRaceCar[0].modelIndex = g_226e7c;
      g_aVxRaceCar[1].modelIndex = vx_race_car2(g_aVxRaceCar[1].modelIndex);
      g_aVxRaceCar[1].raceWords[0] = 0;
      offer_or_replay();
      break;
    case 2:
      g_aVxRaceCar[0].modelIndex = g_226e7c;
      time_attack();
      break;
    case 4:
      playable = movie();
      break;
    case 5:
      g_vxRaceNEntrant = 1;
      field(1, 1);
      g_vxRaceCtl[VX_RC_REPLAY] = g_vxRaceCtl[VX_RC_OFFER] = 0;
      g_aVxRaceCar[0].camCur = g_aVxRaceCar[0].cam[1];
      g_VxCamHold2 = 0;
      break;
    case 6:
      if (replay) offer_or_replay();
      else network();
      break;
    default:
      g_aVxRaceCar[0].modelIndex = g_226e7c;
      if (players() == 2) g_aVxRaceCar[1].modelIndex = vx_race_car2(g_aVxRaceCar[1].modelIndex);
      field(players(), players());
      break;
  }
  if (!playable) {
    // Returning here matters: the code below would clear END and open the fades again, undoing
    // what skip_movie has just set.
    skip_movie();
    g_vxRaceCtl[VX_RC_SETUP] = 1;
    VxRaceBeginResetOnce(0);
    VxRaceClockReset();
    return;
  }
  const int32_t track = m == 5 ? 12 : g_Vx0B380C;
  // Takes bit 4 of the track's flags, so 0x10 gives 1 and 0x0F gives 0. Mode 5 and a track outside
  // the table give 0 without reading the table.
  g_vxRaceTrackFlag = m == 5 || track < 0 || track >= int32_t(VX_TRACKS) ? 0 : (g_aVxRaceDiff[track].flags >> 4) & 1;
  VxRaceDifficultySet(g_vxRaceWeather);
  VxSfxRaceStart();
  if (!replay) VxTrackLoad(track);
  g_vxRaceBeginCamMinus1 = g_CBE8 - 1;
  if (replay) {
    // The replay view has one view, on the car keep_best chose. A race gives each player a view of
    // their own car.
    g_vxMode0AA8B4 = 1;
    g_aVxView[0].car = g_vxRaceBeginBestCar;
    g_aVxView[1].car = 0;
  } else {
    g_vxMode0AA8B4 = players();
    for (int32_t v = 0; v < players(); ++v) g_aVxView[v].car = v;
  }
  cars_and_controls();
  for (int32_t v = 0; v < 4; ++v) g_aVxViewSlot[v] = -1;
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > VX_DRIVERS ? VX_DRIVERS : g_vxRaceNDriver;
  if (replay || m == 5) {
    g_vxRaceScript = 4;
  } else {
    g_vxRaceScript = 0;
  }
  if (!replay) {
    g_vxRaceNFinished = 0;
    for (int32_t i = 0; i < nd; ++i) VxRaceGridPlace(&g_aVxRaceDriver[i]);
  }
  // The script chosen above supplies the first light state and how long it lasts, so
  // g_vxRaceScript must be set before this.
  g_vxRaceLights = g_aVxRaceLightScript[g_vxRaceScript].state;
  g_vxRaceLightT = g_aVxRaceLightScript[g_vxRaceScript].seconds;
  VxRaceDifficultyApply(g_vxRaceWeather);
  VxFadeSetTarget(1.0f, 0.2f);
  VxFadeSetTargetA(1.0f, 0.2f);
  VxFadeSetTargetB(1.0f, 0.2f);
  g_vxRaceCtl[VX_RC_SETUP] = 1;
  if (!replay) VxModelLoad(g_aVxRaceLightsModel, sizeof g_aVxRaceLightsModel, "misc\\modelLights.blob");
  VxPfxReset();
  VxCollRespReset();
  g_VxX06909B4 = 0;
  g_vxRaceCtl[VX_RC_END] = 0;
  g_vxCaptionIndex = 0;
  g_vxCaptionTime = 0.0f;
  if (replay) {
    VxReplayRewind();
  } else {
    VxReset_1002E13B();
    VxSndNearestReset();
    // VxReplayReset switches recording off, so mode 4 has to switch it on afterwards. In modes 2
    // and 4 the reset leaves slot 1 alone, which keeps a loaded ghost.
    VxReplayReset();
    if (m == 4) VxSet_1006AA90();
    if (g_vxCdOn) VxCdTrackPlay(m == 4 && g_5bc760 == 2 ? 12 : m == 4 && g_5bc760 == 1 ? 13 : VxCdTrackRandom());
  }
  VxRaceBeginResetOnce(0);
  VxRaceClockReset();
}

VX_NS_END
