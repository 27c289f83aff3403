// A season race run through the race step on a winding track: 20 drivers
// on 3 pooled cars, ranked every tick, placed once each in the order they
// cross the line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "gameb/net/net.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "app/lu_tick.h"
#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/driver.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/racestep.h"
#include "gameb/race/track.h"
#include "gameb/scene/world.h"
#include "tests/fixtures/gameb_files.h"
#include "tests/fixtures/gameb_race_disc.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {

// Puts car c on the path's centre line at its path distance and sets it
// going at step a tick, so that the tick's own move crosses the gates on
// its way; its path distance goes on by step.
void carry(VxCar& c, float step) {
  const float L = VxTrackPath()->length;
  float at = std::fmod(c.pathDist, L);
  if (at < 0.0f) at += L;
  VxPathWalk(VxTrackPath(), at);
  const VxPathNode* n = g_pVxPathNode;
  if (!n) return;
  const VxPathEntry& a = n->entry[g_vxPathSeg];
  const VxPathEntry& b = n->entry[g_vxPathSeg + 1];
  float dir[3];
  VxVec3Direction(dir, a.centre, b.centre);
  const float v = step * float(lu_tick_hz());
  // Just off the floor: no wheel touches it, so the physics leaves the
  // speed that the path-only drivers of its group follow as it is set here.
  VxEntSetPos(&c, g_vxPathPoint[0], g_vxPathPoint[1], g_vxPathPoint[2] + 3.0f);
  VxEntSetVel(&c, dir[0] * v, dir[1] * v, 0.0f);
  c.speed = v;
  c.pathDist += step;
}

// The gap along the path between the player's car and driver d, wrapped
// into half a lap either way.
float gap_to(const VxCar& me, const Driver_623E0& d, float L) {
  float b = me.pathDist - (d.car ? d.car->pathDist : d.pathDist) + L * float((d.car ? d.car->pathLap : d.lap) - me.pathLap);
  while (b > L / 2) b -= L;
  while (b <= -L / 2) b += L;
  return std::fabs(b);
}

TEST(SeasonRace, TwentyDriversOnThreePooledCars) {
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}}, [] {
    plat_mark_main_thread();
    static DevDisc disc;
    write_race_disc(disc.dir);
    const std::vector<uint8_t> trk = vxfile::track_file(VxTrackFixture::winding());
    write_file(disc.dir + "/track0.trk", trk.data(), trk.size());
    dev_image_lift_once();
    VxSub10032500();
    VxPodSetName(&g_vxModelMgr, "Vexmoor.pod");
    VxPodOpen(&g_vxModelMgr);
    ASSERT_EQ(VxStrResLoad(), 1);
    g_vxRaceRules[3] = 0;
    VxGlRaceStart();
    memset(g_vxRaceCtl, 0, sizeof g_vxRaceCtl);
    g_Vx0B380C = 0;
    ASSERT_EQ(VxRaceStep(), 1);
    ASSERT_EQ(g_vxRaceCtl[VX_RC_SETUP], 1);
    ASSERT_EQ(g_vxRaceNDriver, 20);
    ASSERT_EQ(g_VxCarCount, 3);
    const float L = VxTrackPath() ? VxTrackPath()->length : 0.0f;
    ASSERT_GT(L, 11000.0f);
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      const Driver_623E0& d = g_aVxRaceDriver[i];
      EXPECT_LT(d.car ? d.car->pathDist : d.pathDist, L) << "nobody starts a lap ahead";
      EXPECT_EQ(d.lapsDone, 0);
    }
    g_vxPoolDist = 400000.0f;  // about 630 along the path
    g_CBE8 = 1;  // one lap: the leaders cross the line soon
    g_vxRaceTick = 1;  // the start key
    VxSet_1006AA90();
    for (int n = 0; n < 400 && g_vxRaceLights != 4; ++n) ASSERT_EQ(VxRaceStep(), 1);
    ASSERT_EQ(g_vxRaceLights, 4);

    VxCar& me = g_aVxRaceCar[0];
    struct Hand {
      int tick, driver;
    };
    std::vector<Hand> hands[3];
    for (int k = 1; k < 3; ++k) hands[k].push_back({-1000, g_aVxRaceCar[k].driver ? g_aVxRaceCar[k].driver->index : -1});
    std::vector<int> order;  // drivers in the order they finished
    int t = 0;
    for (; t < 3000 && g_vxRaceNFinished < 8 && !g_vxRaceCtl[VX_RC_END]; ++t) {
      // The cars are carried along the path, the player's at 10 a tick and
      // the pool cars at 12, whose speed the path-only drivers of their groups
      // follow: the leaders reach the line first, and the field draws away
      // from the player, so that the pool keeps moving the cars back to it.
      for (int k = 0; k < 3; ++k)
        if (g_aVxRaceCar[k].driver) carry(g_aVxRaceCar[k], k == 0 ? 10.0f : 12.0f);
      bool was[20];
      for (int i = 0; i < 20; ++i) was[i] = g_aVxRaceDriver[i].flags & VX_DRV_FINISHED;
      const int32_t before = g_vxRaceNFinished;
      ASSERT_EQ(VxRaceStep(), 1);
      // Three cars, each with at most one driver, linked both ways.
      int driven = 0;
      for (int i = 0; i < 20; ++i) {
        const Driver_623E0& d = g_aVxRaceDriver[i];
        if (!d.car) continue;
        ++driven;
        ASSERT_LT(d.car->index, 3);
        ASSERT_EQ(d.car->driver, &d);
      }
      ASSERT_LE(driven, 3);
      // Ranks: a permutation of 0..19 every tick.
      std::set<int32_t> ranks;
      for (int i = 0; i < 20; ++i) ranks.insert(g_aVxRaceDriver[i].rank);
      ASSERT_EQ(ranks.size(), 20u) << "tick " << t;
      ASSERT_EQ(*ranks.begin(), 0);
      ASSERT_EQ(*ranks.rbegin(), 19);
      // Places: each finisher once, in the order the line is crossed.
      int newly = 0;
      for (int i = 0; i < 20; ++i) {
        const Driver_623E0& d = g_aVxRaceDriver[i];
        if (!(d.flags & VX_DRV_FINISHED)) continue;
        if (!was[i]) {
          ++newly;
          order.push_back(i);
          EXPECT_EQ(d.rank, int32_t(order.size()) - 1) << "its place";
          if (d.car) EXPECT_EQ(d.car->lapData[VX_LAP_PLACE], float(order.size() - 1));
        }
      }
      ASSERT_EQ(g_vxRaceNFinished, before + newly);
      // The pool: cars 1 and 2 change hands only after their cool-down, to a
      // driver of their group that was running on the path.
      for (int k = 1; k < 3; ++k) {
        const VxCar& c = g_aVxRaceCar[k];
        const int now = c.driver ? c.driver->index : -1;
        if (now == hands[k].back().driver) continue;
        EXPECT_GE(t - hands[k].back().tick, 60 * int(lu_tick_hz()) / 30) << "car " << k << " moved again within its cool-down (tick " << t << ")";
        // It left a driver that had fallen out of reach for one nearer.
        const int was_with = hands[k].back().driver;
        if (was_with >= 0 && !(g_aVxRaceDriver[was_with].flags & VX_DRV_FINISHED))
          EXPECT_GT(gap_to(me, g_aVxRaceDriver[was_with], L), 600.0f) << "car " << k << " (tick " << t << ")";
        if (c.driver) {
          EXPECT_EQ(c.driver->group, k - 1);
          EXPECT_EQ(c.driver->flags & VX_DRV_FINISHED, 0);
          const float mine = gap_to(me, *c.driver, L);
          for (const Driver_623E0& o : g_aVxRaceDriver)
            if (!o.car && o.group == k - 1 && o.index != 0 && !(o.flags & VX_DRV_FINISHED))
              EXPECT_LE(mine, gap_to(me, o, L) + 30.0f) << "car " << k << " went to the nearest driver (tick " << t << ")";
        }
        hands[k].push_back({t, now});
      }
    }
    // The leaders crossed in grid order, all running at one speed.
    EXPECT_EQ(order, (std::vector<int>{13, 12, 11, 10, 9, 8, 7, 6}));
    for (int k = 1; k < 3; ++k) EXPECT_GE(hands[k].size(), 3u) << "car " << k << " changed hands";
  });
}

}  // namespace
