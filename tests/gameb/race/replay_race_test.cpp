// Whole races through the race step on the race disc: a time attack whose
// recording the ghost writer saves comes back as the next time attack's
// ghost car, and a movie replays its ghost file until its time limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gameb/frontend/frontend.h"
#include "host/host.h"
#include "gameb/net/carstate.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/race/car.h"
#include "gameb/race/driver.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/racestep.h"
#include "gameb/race/replay.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/world.h"
#include "tests/fixtures/gameb_ghost.h"
#include "tests/fixtures/gameb_race_disc.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"
#include "tests/fixtures/file_bytes.h"

using namespace VX_NS;

namespace {

constexpr char kGhostPath[] = "C:\\VEXMOOR\\Save\\Ghost.dat";
constexpr int kTrack = 0, kCar = 3;

// The race disc in a folder of the caller's (shared by the runs of one
// test) with the game's files open; the ghost writer's file name set.
void disc_setup(const std::string& dir, int32_t mode) {
  const std::string save = dir + "/save";
  setenv("VX_CDROOT", dir.c_str(), 1);
  setenv("VX_SAVEDIR", save.c_str(), 1);
  host_init(0, nullptr);
  dev_image_lift_once();
  VxSub10032500();
  VxPodSetName(&g_vxModelMgr, "Vexmoor.pod");
  VxPodOpen(&g_vxModelMgr);
  ASSERT_EQ(VxStrResLoad(), 1);
  snprintf(g_szVxGhostFile, sizeof g_szVxGhostFile, "%s", kGhostPath);
  g_vxRaceRules[3] = mode;
  g_Vx0B380C = kTrack;
  g_226e7c = kCar;
  g_226e80 = 0;
  VxGlRaceStart();
  memset(g_vxRaceCtl, 0, sizeof g_vxRaceCtl);
}

// Ticks of the race step (its frame clock step polls the input).
void tick(int n = 1) {
  for (int k = 0; k < n; ++k) ASSERT_EQ(VxRaceStep(), 1);
}

// The decoded position of record i of slot s.
void record_pos(int32_t s, int32_t i, float out[3]) {
  VxCarState st;
  const auto* recs = reinterpret_cast<const VxReplayRec*>(s == 0 ? VxReplayGetBuf() : VxReplayGetBuf2());
  VxFixDecodeRecord_10007AA0(&st, recs + i);
  out[0] = st.f[4], out[1] = st.f[5], out[2] = st.f[6];
}

constexpr int kRacing = 90;  // ticks from the lights' racing state to the finish

// A time attack without a ghost on the ring track: held until race-go; once
// the lights reach racing the car is pushed ahead, and to the left too after
// 30 ticks; the driver is marked finished kRacing ticks later (no gate is
// reached in that time) and the race goes on 5 more ticks before the ghost
// is saved. The saved file is copied to out, and its first records (as many
// as the lap's ticks) are written to out + ".n".
void time_attack(const std::string& dir, const std::string& out) {
  disc_setup(dir, 2);
  tick(10);
  ASSERT_EQ(g_VxCarCount, 1) << "no ghost before the first save";
  g_vxRaceTick = 1;  // the start input's work at race-go in a time attack
  VxSet_1006AA90();
  int released = -1;
  for (int t = 0; t < 600 && released < 0; ++t) {
    tick();
    if (!(g_aVxRaceDriver[0].flags & VX_DRV_HELD)) released = g_VxReplayCount[0];
  }
  ASSERT_GE(released, 0) << "the lights released the car";
  for (int t = 0; t < 600 && g_vxRaceLights != 4; ++t) tick();
  ASSERT_EQ(g_vxRaceLights, 4) << "racing";
  for (int t = 0; t < kRacing; ++t) {
    g_aVxRaceCar[0].body.state.vel[0] = 10.0f + 0.1f * float(t);
    g_aVxRaceCar[0].body.state.vel[1] = t < 30 ? 0.0f : 3.0f;
    tick();
  }
  const int32_t lap = g_VxReplayCount[0];
  g_aVxRaceDriver[0].flags |= VX_DRV_FINISHED;  // the lap's last gate
  g_aVxRaceCar[0].rank = 0;
  tick(5);
  EXPECT_EQ(g_vxRace5BC8D8, 16) << "the result became the ghost record";
  EXPECT_EQ(g_aVxRaceBeginRec[0], kTrack);
  EXPECT_EQ(g_aVxRaceBeginRec[1], kCar);
  EXPECT_EQ(g_VxReplayCount[0], lap + 5) << "recording goes on past the finish";
  float a[3], b[3];
  record_pos(0, released, a);
  record_pos(0, lap - 1, b);
  EXPECT_GT(std::hypot(b[0] - a[0], b[1] - a[1]), 1.0f) << "the car drove";
  ASSERT_EQ(VxGhostSave(), 1);
  const std::vector<uint8_t> file = file_bytes(dir + "/save/save_ghost.dat");
  ASSERT_EQ(file.size(), 4 + 4 + 4 + 4 + 8 + 16 + size_t(g_VxReplayCount[0]) * 24 + 24 + 128);
  write_file(out, file.data(), file.size());
  const size_t at = 4 + 4 + 4 + 4 + 8 + 16;
  ASSERT_LE(at + size_t(lap) * 24, file.size());
  write_file(out + ".n", file.data() + at, size_t(lap) * 24);
}

}  // namespace

// Two runs record the same lap; the saved file then loads as the ghost,
// whose car replays it record by record.
TEST(ReplayRace, ATimeAttackGhostSavedComesBackAsTheGhostCar) {
  // The fresh processes run this body again: they take the parent's folder.
  const char* parent = getenv("VX_TEST_RACE_DIR");
  const std::string dir = parent ? parent : make_temp_dir();
  if (!parent) {
    write_race_disc(dir);
    setenv("VX_TEST_RACE_DIR", dir.c_str(), 1);
  }
  for (int r = 0; r < 2; ++r)
    in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}}, [&] {
      plat_mark_main_thread();
      time_attack(dir, dir + "/run" + std::to_string(r));
    });
  const std::vector<uint8_t> lap = file_bytes(dir + "/run0.n");
  ASSERT_FALSE(lap.empty());
  EXPECT_EQ(file_bytes(dir + "/run1.n"), lap) << "two runs alike";

  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}}, [&] {
    plat_mark_main_thread();
    const std::vector<uint8_t> file = file_bytes(dir + "/run0");
    write_file(dir + "/save/save_ghost.dat", file.data(), file.size());
    disc_setup(dir, 2);
    ASSERT_EQ(VxGhostLoad(g_szVxGhostFile, 0), 1);
    const int32_t n = int32_t((file.size() - 4 * 6 - 16 - 24 - 128) / 24);
    ASSERT_EQ(g_VxReplayCount[1], n);
    EXPECT_EQ(memcmp(VxReplayGetBuf2(), file.data() + 40, size_t(n) * 24), 0);
    tick();
    ASSERT_EQ(g_VxCarCount, 2) << "the ghost car joins";
    const VxCar& ghost = g_aVxRaceCar[1];
    EXPECT_EQ(ghost.modelIndex, kCar);
    EXPECT_EQ(g_aVxEnts[1].replaySrc, g_aVxRaceBeginRecIn);
    g_vxRaceTick = 1;
    VxSet_1006AA90();
    // The ghost applies the record at its cursor in each car step; the
    // cursor moves on at the end of the tick.
    int checked = 0;
    for (int t = 0; t < n + 10; ++t) {
      const int32_t at = g_aVxReplayCursor[1];
      tick();
      if (t % 25 != 0) continue;
      float want[3];
      record_pos(1, at, want);
      EXPECT_NEAR(ghost.body.state.pos[0], want[0], 0.05f) << t;
      EXPECT_NEAR(ghost.body.state.pos[1], want[1], 0.05f) << t;
      ++checked;
    }
    EXPECT_EQ(checked, (n + 10 + 24) / 25);
    EXPECT_EQ(g_aVxReplayCursor[1], n - 1) << "the ghost played to its last record";
  });
  unsetenv("VX_TEST_RACE_DIR");
  if (!::testing::Test::HasFailure()) remove_tree(dir);
}

// The intro movie replays slot 1 on car 0 and ends at its time limit, back
// to the menus; one whose file fails its checksum ends at once.
TEST(ReplayRace, AMovieReplaysItsFileUntilItsTimeLimit) {
  struct Case {
    const char* name;
    bool damaged;
  };
  for (const Case c : {Case{"the intro", false}, Case{"a flipped byte", true}}) {
    SCOPED_TRACE(c.name);
    const std::string dir = make_temp_dir();
    write_race_disc(dir);
    VxGhostSpec spec;
    spec.hz = 60;
    spec.records = 400;
    std::vector<uint8_t> file = vx_ghost_file(spec);
    if (c.damaged) file[60] ^= 1;
    write_file(dir + "/VarnIntro1.dat", file.data(), file.size());
    in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}}, [&] {
      plat_mark_main_thread();
      vx_test_codec_tuning();
      disc_setup(dir, 4);
      g_5bc760 = 0;
      g_vxRaceLimitMovie = 8.0f;
      tick();
      if (c.damaged) {
        EXPECT_EQ(g_vxRaceCtl[VX_RC_END], 1);
        EXPECT_EQ(g_vxRaceBeginMovieDone, 1);
        EXPECT_EQ(g_VxCarCount, 0);
        return;
      }
      ASSERT_EQ(g_VxCarCount, 1);
      EXPECT_EQ(g_Vx0B380C, spec.begin[0]);
      EXPECT_EQ(g_aVxRaceCar[0].modelIndex, spec.begin[1]);
      const VxCar& car = g_aVxRaceCar[0];
      int t = 0, checked = 0;
      for (; t < 2000 && VxGameStepIs(VxRaceStep) && g_vxRaceCtl[VX_RC_SETUP]; ++t) {
        const int32_t at = g_aVxReplayCursor[1];
        tick();
        if (t % 5 != 0 || g_vxRaceCtl[VX_RC_END]) continue;
        float want[3];
        record_pos(1, at, want);
        EXPECT_NEAR(car.body.state.pos[0], want[0], 0.05f) << t;
        EXPECT_NEAR(car.body.state.pos[1], want[1], 0.05f) << t;
        ++checked;
      }
      EXPECT_GE(checked, 5);
      EXPECT_GE(car.raceTime, 8.0f) << "ended by the time limit";
      EXPECT_GT(g_aVxReplayCursor[1], 20) << "the movie played on";
      EXPECT_FALSE(VxGameStepIs(VxRaceStep)) << "back to the menus after " << t << " ticks";
      EXPECT_EQ(g_vxRaceCtl[VX_RC_SETUP], 0);
    });
    if (!::testing::Test::HasFailure()) remove_tree(dir);
  }
}
