// Frame interpolation: slots recorded by the console's run, replays that
// blend toward the newest frame, the 240 Hz cap and stale frames.
#include "gpu_fixture.h"

#include "app/lu_overlay.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/gpu/hlv_gfx.h"
#include "host/host.h"

#include <cmath>
#include <cstdlib>

using namespace HLV_NS;

namespace {

// Each frame has its own display list and its own pair of matrices, 0x400 bytes apart, so
// recording frame 1 leaves frame 0's matrices intact. The viewport and the three vertices are
// shared: they are the same in both frames and end at kData + 0x130, before the second pair.
const u32 kDL[2] = {0x100000, 0x110000}, kData = 0x200000;
const u32 kProj = kData, kMv = kData + 0x40, kVp = kData + 0x80, kVerts = kData + 0x100;
const u64 kMs = 1000000;

// A frame whose fill rectangle starts at x and whose triangle is moved by
// dx; `extra` loads one more matrix (something came into view).
void frame_list(s32 i, u32 x, f32 dx, bool extra = false) {
  // The projection scales by 1/64 and the viewport is 160 wide to each side of 160. Vertex 0 at x
  // = -32 therefore lands on 160 - 80 = 80 with dx 0, and on 160 + 80 = 240 with dx 64.
  f32 p[16] = {1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 1};
  f32 mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, dx, 0, 0, 1};
  put_mtx(kProj + 0x400 * u32(i), p);
  put_mtx(kMv + 0x400 * u32(i), mv);
  put_viewport(kVp, 160, 120, 511, 160, 120, 511);
  put_vtx(kVerts, -32, -32, 0);
  put_vtx(kVerts + 16, 32, -32, 0);
  put_vtx(kVerts + 32, 0, 32, 0);
  const cc_words shade = cc_encode({15, 15, 31, 4, 7, 7, 7, 4}, {15, 15, 31, 4, 7, 7, 7, 4});
  dlist d(kDL[i]);
  d.cimg(320, 0x400000).othermode(CYC_FILL, 0).fill(0xF801F801u).fillrect(x, 10, x + 9, 19);
  d.othermode(CYC_1, 0).combine(shade.w0, shade.w1);
  d.mtx(kProj + 0x400 * u32(i), 3);
  // Loads the same matrix that the next line loads again, so the picture does not change; only the
  // number of recorded matrices rises from two to three.
  if (extra) d.mtx(kMv + 0x400 * u32(i), 2);
  d.mtx(kMv + 0x400 * u32(i), 2).movemem(0x80, kVp).vtx(kVerts, 3, 0).tri1(0, 1, 2).end();
}

// The x of the newest replayed fill rectangle and triangle vertex 0.
f32 rect_x() { return calls(OP_RECT).back()->r[0]; }
// Vertices are recorded before the division by w, so it is done here to get screen pixels.
f32 tri_x() {
  const VIn& v = calls(OP_TRIS).back()->v[0];
  return v.pos[0] / v.pos[3];
}

class Tween : public Gpu {
 protected:
  void SetUp() override {
    Gpu::SetUp();
    hlv_app = 1;
    // Tests that pin the blend factor leave it in the process environment; without this, a later
    // test would not follow the clock.
    unsetenv("LU_TWEEN_K");
    setenv("LU_TWEEN", "1", 1);
    overlay_off();
  }
  // The overlay record is global to the app layer and would outlive this test.
  void TearDown() override { overlay_off(); }
  // The app layer's overlay record, shown (without a picture) or not.
  static void overlay_off() {
    lu_overlay_hide();
    lu_overlay_owner_set(0);
  }
};

}  // namespace

TEST_F(Tween, SwitchedOffFramesAreDrawnAtTheirEnd) {
  setenv("LU_TWEEN", "0", 1);
  frame_list(0, 10, 0);
  hlv_rcp_task(kDL[0]);
  // With the switch off neither slot may hold anything, since the console's run draws the picture
  // directly.
  EXPECT_TRUE(s_tw[0].mtx.empty() && s_tw[1].mtx.empty() && !s_tw[0].complete && !s_tw[1].complete);
  EXPECT_EQ(calls(OP_RECT).size(), 1u);
  EXPECT_EQ(calls(OP_FRAME_END).size(), 1u);
  EXPECT_EQ(hlv_tween_render_thread(), 0);
}

TEST_F(Tween, ATaskCompletesASlotAndPresentsItsReplay) {
  frame_list(0, 10, 0);
  hlv_rcp_task(kDL[0]);
  const hlv_tween_slot& slot = s_tw[s_tw_new];
  EXPECT_TRUE(slot.complete);
  EXPECT_EQ(slot.dl, kDL[0]);
  // One projection and one model matrix, then the four coordinates of the single fill rectangle;
  // the list sets no scissor.
  EXPECT_EQ(slot.mtx.size(), 2u);
  EXPECT_EQ(slot.rect.size(), 4u);
  EXPECT_EQ(slot.scis.size(), 0u);
  EXPECT_EQ(hlv_tween_render_thread(), 1);
  // The console's run only recorded; the one picture is the replay's.
  EXPECT_EQ(calls(OP_RECT).size(), 1u);
  EXPECT_EQ(calls(OP_FRAME_END).size(), 1u);
  EXPECT_FLOAT_EQ(rect_x(), 10);
  EXPECT_EQ(hlv_tween_presents.load(), 1u);
}

TEST_F(Tween, ReplaysBlendOnlyWhatBothFramesHaveAsMany) {
  setenv("LU_TWEEN_K", "0.5", 1);
  frame_list(0, 10, 0);
  hlv_rcp_task(kDL[0]);
  frame_list(1, 30, 64);
  hlv_rcp_task(kDL[1]);
  EXPECT_FLOAT_EQ(rect_x(), 20) << "rectangles blend halfway";
  EXPECT_NEAR(tri_x(), 160, 1e-3) << "matrices too: the triangle moved by half";
  // Reuses slot 0's list and matrices, so the pair compared is now frame 1 and this one. The
  // rectangle goes from 30 to 50 and gives 40; with three matrices against two the triangle takes
  // the newest position, 80, where a blend would give 160.
  frame_list(0, 50, 0, true);  // one more matrix than the frame before
  hlv_rcp_task(kDL[0]);
  EXPECT_FLOAT_EQ(rect_x(), 40) << "rectangles still blend";
  EXPECT_NEAR(tri_x(), 80, 1e-3) << "matrices of unequal counts do not";
}

TEST_F(Tween, TheFactorFollowsTheClockWithinLimits) {
  frame_list(0, 10, 0);
  hlv_rcp_task(kDL[0]);
  frame_list(1, 30, 0);
  hlv_rcp_task(kDL[1]);
  // The two slots take turns, so the one that is not the newest holds the frame before.
  hlv_tween_slot &cur = s_tw[s_tw_new], &old = s_tw[s_tw_new ^ 1];
  struct clock_case {
    const char* what;
    u64 age, apart, since_present;
    s32 presents;
    f32 x;
  };
  // The factor is age / apart, held at 1: 25 / 100 ms gives 10 + 0.25 x 20 = 15, and 0.5 / 100 ms
  // gives 10.1. At 240 Hz presents are about 4.17 ms apart, so 2 ms since the last one is too
  // soon.
  const clock_case cases[] = {
      {"a quarter of the interval", 25 * kMs, 100 * kMs, 10 * kMs, 1, 15},
      {"past the interval: the newest frame", 150 * kMs, 100 * kMs, 10 * kMs, 1, 30},
      {"frames 200 ms apart are not blended", 10 * kMs, 200 * kMs, 10 * kMs, 1, 30},
      {"240 Hz cap", 5 * kMs, 100 * kMs, 2 * kMs, 0, 0},
      {"the first millisecond is exempt from the cap", kMs / 2, 100 * kMs, 0, 1, 10.1f},
      {"a stalled console presents nothing", 251 * kMs, 100 * kMs, 10 * kMs, 0, 0},
  };
  for (const clock_case& c : cases) {
    // The present reads the clock itself: a try that the machine's load
    // stretched past 100 us is made again, so the ages stay as set.
    size_t before = 0;
    s32 got = 0;
    for (int tries = 0; tries < 50; ++tries) {
      const u64 now = host_ticks_ns();
      cur.time = now - c.age;
      old.time = cur.time - c.apart;
      s_last_present = now - c.since_present;
      // Counted anew in each try, so that a rectangle drawn by a discarded try is not taken for
      // this one's.
      before = calls(OP_RECT).size();
      got = hlv_tween_present();
      if (host_ticks_ns() - now < 100 * kMs / 1000) break;
    }
    EXPECT_EQ(got, c.presents) << c.what;
    if (c.presents) {
      ASSERT_EQ(calls(OP_RECT).size(), before + 1) << c.what;
      // The rectangle moves 20 pixels in 100 ms, so the 100 us allowed above shifts it by 0.02,
      // well within the tolerance.
      EXPECT_NEAR(rect_x(), c.x, 0.2f) << c.what;
    } else {
      EXPECT_EQ(calls(OP_RECT).size(), before) << c.what;
    }
  }
  // Outside a present the replay flag is down and the factor is back at 1, whichever way the calls
  // above ended.
  EXPECT_EQ(s_replay, 0);
  EXPECT_FLOAT_EQ(s_tw_k, 1);
}

TEST_F(Tween, TheFrameEndsOverlayIsPresentedInPlaceOfReplays) {
  frame_list(0, 10, 0);
  hlv_rcp_task(kDL[0]);  // a complete slot, on the render thread
  lu_overlay_show(nullptr, 0, 0);
  struct overlay_case {
    const char* what;
    s32 owner, hold, render_thread, drew;
    u64 since_present;
    s32 presents, overlays, replays;
  };
  // An overlay that is run but draws nothing still counts as an overlay call, yet not as a
  // present. The cap, the hold and the thread check all refuse before the overlay is run at all.
  const overlay_case cases[] = {
      {"presented", 0, 0, 1, 1, 10 * kMs, 1, 1, 0},
      {"nothing drawn: no present", 0, 0, 1, 0, 10 * kMs, 0, 1, 0},
      {"240 Hz cap", 0, 0, 1, 1, 2 * kMs, 0, 0, 0},
      {"the pause hold presents it itself", 0, 1, 1, 1, 10 * kMs, 0, 0, 0},
      {"only from the render thread", 0, 0, 0, 1, 10 * kMs, 0, 0, 0},
      {"a race's overlay leaves the replays alone", 1, 0, 1, 1, 10 * kMs, 1, 0, 1},
  };
  for (const overlay_case& c : cases) {
    lu_overlay_owner_set(c.owner);
    s_hold_presents = c.hold;
    hlv_render_thread = c.render_thread;
    g_overlay_drew = c.drew;
    // Both times are set afresh for each case, since a present in the case before moves the clock
    // that the cap looks at.
    s_tw[s_tw_new].time = host_ticks_ns() - 10 * kMs;
    s_last_present = host_ticks_ns() - c.since_present;
    const u32 presents = hlv_tween_presents.load();
    // The counters run on through the whole table, so each case compares differences. A frame end
    // marks a replay, as the overlay's present records none.
    const size_t overlays = calls(OP_OVERLAY).size(), replays = calls(OP_FRAME_END).size();
    EXPECT_EQ(hlv_tween_present(), c.presents) << c.what;
    EXPECT_EQ(hlv_tween_presents.load() - presents, u32(c.presents)) << c.what;
    EXPECT_EQ(calls(OP_OVERLAY).size() - overlays, size_t(c.overlays)) << c.what;
    EXPECT_EQ(calls(OP_FRAME_END).size() - replays, size_t(c.replays)) << c.what;
  }
}
