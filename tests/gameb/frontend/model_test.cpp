// The race-settings model: availability, row steps, presets, reset and the
// network announcements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/window.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "tests/gameb/platform/placeholder_calls.h"

using namespace VX_NS;

namespace {

void clear_model() {
  g_vxRaceRules[3] = 1;
  g_vx6EE1D8_fLowAlways = g_vxCheatAllTracks = g_vxCheatExtraTracks = g_vxCheatCarVersions = 0;
  g_vxSeasonRunning = 0;
  g_vxFreeCars = g_vxFreeTracks = 0;
  vx_season_cars() = vx_season_tracks() = 0;
  g_vxNewSeasonCars = g_vxNewSeasonTracks = 0;
  g_vx0AB3E8 = 0;
  g_pVxDPlayCur = nullptr;
  memset(g_aVxNavAct, 0, sizeof g_aVxNavAct);
  for (int32_t i = 0; i < VX_OPT_CODES; ++i) g_vxOptCodes[i] = 1000 + i;
  for (int32_t i = 0; i < 5; ++i) g_vxOptCodes[VX_OPT_WEATHER_CODE + i] = i;  // weather codes 0..4
}

struct Avail {
  int32_t mode;
  uint16_t free_cars;
  int32_t versions;
  int32_t car;
  int32_t allowed;
};

TEST(RaceModel, CarsFollowTheModesMasks) {
  // Free masks are unsigned: bit 15 allows model 15 (shown as 9), not every
  // alternate; indexes outside 0..31 and unmapped models 16+ are refused.
  const Avail cases[] = {
      {1, 0x0002, 0, 1, 1},  {1, 0x0002, 0, 2, 0},  {1, 0x8000, 0, 17, 0}, {1, 0x8000, 0, 15, 0},
      {1, 0x0200, 0, 15, 1}, {1, 0x0002, 0, 17, 0}, {1, 0x0002, 1, 17, 1}, {1, 0xFFFF, 0, 32, 0},
      {1, 0xFFFF, 0, -1, 0}, {3, 0x0010, 0, 4, 1},
  };
  for (const Avail& c : cases) {
    clear_model();
    g_vxRaceRules[3] = c.mode;
    g_vxFreeCars = c.free_cars;
    g_vxCheatCarVersions = c.versions;
    EXPECT_EQ(VxOptAvailB(c.car) != 0, c.allowed != 0) << "mask " << c.free_cars << " car " << c.car;
  }
}

TEST(RaceModel, SeasonNetworkAndTimeAttackCars) {
  clear_model();
  g_vxRaceRules[3] = 0;
  g_vxNewSeasonCars = 258;  // cars 1 and 8 for a new season
  EXPECT_TRUE(VxOptAvailB(1) && VxOptAvailB(8));
  EXPECT_FALSE(VxOptAvailB(2));
  g_vxSeasonRunning = 1;
  vx_season_cars() = 1 << 4;  // the season in progress has its own mask
  EXPECT_FALSE(VxOptAvailB(1));
  EXPECT_TRUE(VxOptAvailB(4));
  g_vx6EE1D8_fLowAlways = 1;  // the unlock: cars 0..15 always
  EXPECT_TRUE(VxOptAvailB(2));

  clear_model();
  g_vxRaceRules[3] = 6;
  g_vxNetCarClass = 1;
  g_vxClassPresetApplied = -1;
  VxSub10044540();  // preset 1: cars 0 and 7
  EXPECT_EQ(g_vx0AB3E8, 129);
  EXPECT_TRUE(VxOptAvailB(0) && VxOptAvailB(7));
  EXPECT_TRUE(VxOptAvailB(15));  // model 15 counts as 7 in a network race
  EXPECT_FALSE(VxOptAvailB(9));

  clear_model();
  g_vxRaceRules[3] = 2;
  g_aVxRaceCar[0].settings[3] = 5;  // the reference car of a time attack
  EXPECT_TRUE(VxOptAvailB(5));
  EXPECT_FALSE(VxOptAvailB(6));
}

TEST(RaceModel, TrackSlots) {
  clear_model();
  g_vxFreeTracks = 0xFFFF;
  EXPECT_TRUE(VxInputBitHeld(11));
  EXPECT_FALSE(VxInputBitHeld(12));  // slot 12 is never chosen
  EXPECT_FALSE(VxInputBitHeld(15));
  g_vxFreeTracks = 0;
  EXPECT_FALSE(VxInputBitHeld(13));
  g_vxCheatExtraTracks = 1;
  EXPECT_TRUE(VxInputBitHeld(13) && VxInputBitHeld(14));
  g_vxRaceRules[3] = 0;
  g_vxNewSeasonTracks = 55;
  EXPECT_TRUE(VxInputBitHeld(4));
  EXPECT_FALSE(VxInputBitHeld(3));
  g_vxCheatAllTracks = 1;
  EXPECT_TRUE(VxInputBitHeld(3));
}

TEST(RaceModel, RowsStepAndWrap) {
  clear_model();
  g_vxRaceSel.laps = 12;
  g_aVxNavAct[1] = 1;
  VxOptCycleBD3E0(nullptr);
  EXPECT_EQ(g_vxRaceSel.laps, 1);
  EXPECT_EQ(g_CBE8, 1);
  g_aVxNavAct[1] = 0, g_aVxNavAct[0] = 1;
  VxOptCycleBD3E0(nullptr);
  EXPECT_EQ(g_vxRaceSel.laps, 12);
  // Control kinds on: 0, 2, 3, 0 (1 reads back as 2); back: 2, 0, 3, 2.
  const int32_t on[][2] = {{0, 2}, {1, 2}, {2, 3}, {3, 0}}, back[][2] = {{2, 0}, {0, 3}, {3, 2}, {1, 0}};
  for (int32_t dir = 0; dir < 2; ++dir)
    for (const auto& k : dir ? back : on) {
      g_aVxNavAct[0] = dir, g_aVxNavAct[1] = !dir;
      g_vxKind5D64 = k[0];
      VxOptCycleAA2A0C(nullptr);
      EXPECT_EQ(g_vxKind5D64, k[1]) << (dir ? "back from " : "on from ") << k[0];
      EXPECT_EQ(g_VxCtrlCfg.device, 1000 + VX_OPT_PROFILE + k[1]);
    }
  // A switch selector takes its configuration word from the value codes.
  g_aVxNavAct[0] = 0, g_aVxNavAct[1] = 1;
  g_vxSel5D74 = 0;
  VxOptCycleForceFeedback(nullptr);
  EXPECT_EQ(g_vxSel5D74, 1);
  EXPECT_EQ(g_VxCtrlCfg.force_feedback, 1000 + VX_OPT_SWITCH_VALUE + 1);
}

TEST(RaceModel, PresetsApplyOnceEach) {
  const struct {
    int32_t preset;
    uint16_t mask;
    int32_t car;
  } cases[] = {{0, 258, 1}, {1, 129, 0}, {2, 16464, 6}, {3, 8236, 3}, {4, 7680, 11}};
  for (const auto& c : cases) {
    clear_model();
    g_vxClassPresetApplied = -1;
    g_vxNetCarClass = c.preset;
    VxSub10044540();
    EXPECT_EQ(g_vx0AB3E8, c.mask);
    EXPECT_EQ(g_vxRaceSel.car, c.car);
    g_vxRaceSel.car = 20;  // the same preset again leaves the choice
    VxSub10044540();
    EXPECT_EQ(g_vxRaceSel.car, 20);
  }
}

TEST(RaceModel, ResetClearsTheSeasonAndAppliesTheStoredSelection) {
  clear_model();
  VxSeasonBlock blocks[2];
  memset(blocks, 0x5A, sizeof blocks);
  g_aVxRaceCar[0].season = &blocks[0];
  g_aVxRaceCar[1].season = &blocks[1];
  // The apply after the reset restores the selection from the configuration.
  const int32_t stored[12] = {4, 2, 1, 2, 0, 1, 0, 5, 0, 0, 3, 0};
  memcpy(g_VxCtrlCfg.option, stored, sizeof stored);
  g_vxFreeTracks = 1 << 4;
  g_vxFreeCars = 1 << 1;
  vx_season_tracks() = 77;
  g_vxPhase5BF8 = 4, g_vxIdx5BFC = 2, g_vxSeasonRunning = 1;
  VxSub1003E680();
  EXPECT_EQ(g_vxPhase5BF8, 0);
  EXPECT_EQ(g_vxIdx5BFC, 0);
  EXPECT_EQ(g_vxSeasonRunning, 0);
  EXPECT_EQ(vx_season_cars(), 258);
  EXPECT_EQ(vx_season_tracks(), 77);  // the season's track mask is kept
  EXPECT_EQ(blocks[0].stage_result[0], 0);
  EXPECT_EQ(blocks[1].score[3], 0);
  EXPECT_STREQ(g_aVxAA2518, "1");
  EXPECT_EQ(g_vxRaceSel.track, 4);
  EXPECT_EQ(g_vxRaceSel.laps, 5);
  EXPECT_EQ(g_Vx0B380C, 1000 + VX_OPT_TRACK_CODE + 4);
  EXPECT_EQ(g_226e7c, 1000 + VX_OPT_CAR_CODE + 1);
  EXPECT_EQ(g_226e80, 2);
  EXPECT_EQ(g_7b320, 3);
  g_aVxRaceCar[0].season = g_aVxRaceCar[1].season = nullptr;
}

TEST(RaceModel, TheSnapshotWritesTheTwelveSelections) {
  g_vxRaceSel = {{0, 0}, 4, 2, 1, 17, 6, 3};
  DAT_10ac5d58 = 2, DAT_10ac5d60 = 1, g_vxKind5D64 = 3, g_vxNetCarClass = 4;
  g_vxUnlockedCars = 0x30, g_vxUnlockedTracks = 0x40;
  VxOptSave();
  const int32_t want[12] = {4, 2, 1, 2, 1, 17, 3, 6, 0x30, 0x40, 3, 4};
  EXPECT_TRUE(std::equal(want, want + 12, g_VxCtrlCfg.option));
}

// The chat lines shown to this player since the last call: each announcement
// is posted to the owner window as message 1281 with a heap text.
int32_t chat_sends() {
  if (!g_vxOwner5BC72C) g_vxOwner5BC72C = vx_os_window_open(vx_os_default_proc, 0, 0, "chat");
  int32_t n = 0;
  VxOsMessage m;
  while (vx_os_peek(&m)) {
    vx_os_get(&m);
    if (m.message != 1281) continue;
    ++n;
    free(reinterpret_cast<void*>(uintptr_t(m.lparam)));
  }
  return n;
}

TEST(RaceModel, TheHostAnnouncesEachChangeOnceAndNothingWithoutASession) {
  clear_model();
  g_vxFreeCars = 0xFFFF;
  g_vxFreeTracks = 0xFFFF;
  VxDPlayCtx ctx{};
  ctx.iface = 1;
  chat_sends();
  using Row = int32_t (*)(VxUiCtl*);
  const Row rows[] = {VxOptCycleTrack, VxOptCycleTrackCode, VxOptCycleBD3E0, VxOptCycleAA2A00, VxOptCycleAA2A18};
  for (bool session : {false, true}) {
    g_pVxDPlayCur = session ? &ctx : nullptr;
    for (Row r : rows) {
      g_aVxNavAct[1] = 1;
      vx_placeholder_reset();
      r(nullptr);
      EXPECT_EQ(chat_sends(), session ? 1 : 0);
      EXPECT_EQ(g_szVxName4DB0[0], 0);  // the chat buffer is left empty
    }
  }
  // Redrawing a setting without a step announces laps, weather and preset
  // nothing.
  g_pVxDPlayCur = &ctx;
  g_aVxNavAct[1] = 0;
  vx_placeholder_reset();
  VxOptCycleBD3E0(nullptr);
  VxOptCycleAA2A00(nullptr);
  VxOptCycleAA2A18(nullptr);
  EXPECT_EQ(chat_sends(), 0);
  g_pVxDPlayCur = nullptr;
}

TEST(RaceModel, VolumesStayInTheirSteps) {
  for (int32_t i = 0; i < VX_VOLUME_STEPS; ++i) g_aVxMusicVolume[i] = uint32_t(10 * i), g_aVxSfxVolume[i] = uint32_t(i);
  g_VxCtrlCfg.music_volume = 9;
  VxUiSelAInc();
  EXPECT_EQ(g_VxCtrlCfg.music_volume, 9);
  EXPECT_EQ(g_vxMusicLevel, 90);
  g_VxCtrlCfg.effects_volume = 0;
  VxUiSelBDec();
  EXPECT_EQ(g_VxCtrlCfg.effects_volume, 0);
  g_VxCtrlCfg.music_volume = 40;  // a damaged configuration's index
  VxUiVolumeApply();
  EXPECT_EQ(g_vxMusicLevel, 90);
}

}  // namespace
