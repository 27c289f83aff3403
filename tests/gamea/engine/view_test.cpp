// Scissors, the viewport ring, view borders, the cameras' projections, the
// frustum corners, camera shake and the fixed-point fit.
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

// Checks the graphics commands that the view calls append to the command list. D_8028A858[0] is
// the list's write position, and mark_ is how far a test has already read.
class VxView : public Engine {
 protected:
  u8* mark_ = nullptr;
  void SetUp() override {
    Engine::SetUp();
    VxFrameBegin(0);
    // Taken after VxFrameBegin, so whatever that call emits stays out of a test's first
    // comparison.
    mark_ = static_cast<u8*>(D_8028A858[0]);
  }
  // Returns the commands since the last call and moves the mark up to the write position. A test
  // also calls it just to discard commands that the next comparison must not see.
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
};

// A camera record: forward, side, up, position at 16-byte strides.
struct camera {
  f32 fwd[4], side[4], up[4], pos[4];
};
// Looks along +x from (10, 20, 30) with +z up. The side vector +y points left, so the right edge
// of the view lies towards -y.
const camera kCam = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 0}};

}  // namespace

TEST_F(VxView, ScissorKeepsToTheClipBounds) {
  // Left 40, right 280, top 20, bottom 220. Corners are packed as x << 12 | y in quarter pixels:
  // the third case would end at (350, 300), is held to (280, 220) and gives 1120 = 0x460 and 880 =
  // 0x370. With D_8028A850 at 1 the pixels double first, so x 100 becomes 800 = 0x320.
  D_8028B740 = 40, D_8028B744 = 280, D_8028B748 = 20, D_8028B74C = 220;
  struct scissor_case {
    const char* what;
    s32 res, x, y, w, h;
    u32 ul, lr;
  } cases[] = {
      {"entirely left of the bounds: zero width", 0, 0, 0, 20, 100, 0x0A0050, 0x0A0190},
      {"inside, high resolution", 1, 100, 50, 50, 50, 0x320190, 0x4B0320},
      {"past the right and bottom bounds", 0, 250, 200, 100, 100, 0x3E8320, 0x460370},
      {"a left edge at the wrapped limit: the console's wrapped sums", 0, INT32_MIN, 50, 0, 50, 0x0A00C8, 0x000190},
  };
  for (const scissor_case& c : cases) {
    D_8028A850 = c.res;
    VxScissorSet(c.x, c.y, c.w, c.h);
    EXPECT_EQ(emitted(), (cmds{{0xE7000000, 0}, {0xED000000 | c.ul, c.lr}})) << c.what;
  }
}

TEST_F(VxView, ViewportRingEntriesMirrorAndWrap) {
  D_8028A8AC = 1;  // mirrored track
  const u32 first = D_8028AB60;
  VxViewportSet(10, 20, -100, 50, 0);
  // The ring has 32 entries of 16 bytes, and its index advances before use, so the first call
  // writes entry first + 1.
  const u32 entry = 0x80318CD0u + 16 * ((first + 1) & 31);
  EXPECT_EQ(emitted(), (cmds{{0x03800010, entry}}));
  const u8* e = static_cast<const u8*>(hlv_ptr32(entry));
  // Half sizes, then the centre, in quarter pixels: 50 * 4 = 200 and (10 + 50) * 4 = 240. On the
  // mirrored track the width of -100 comes out as a positive scale.
  const u16 want[8] = {200, 100, 511, 0, 240, 180, 511, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(hlv_be16(e + 2 * i), want[i]) << "halfword " << i;
  EXPECT_EQ(D_8028A8A8, 1);
  EXPECT_EQ(D_8028AB64, 511);
  EXPECT_EQ(D_8028AB68, 511);

  D_8028A8AC = 0;
  D_8028A850 = 1;
  // Calls 2 to 32. The next one uses index first + 33, which masks to first + 1, so e points at
  // the entry being rewritten.
  for (int i = 0; i < 31; ++i) VxViewportSet(0, 0, 10, 10, 0);
  emitted();
  VxViewportSet(10, 20, 100, 50, 1);  // the 33rd: the first one's entry again
  const cmds c = emitted();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1], (cmd{0xED000000 | 0x0500A0, 0x370230})) << "the scissor takes the unscaled rectangle";
  EXPECT_EQ(c[2], (cmd{0x03800010, entry}));
  const u16 hi[8] = {400, 200, 511, 0, 480, 360, 511, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(hlv_be16(e + 2 * i), hi[i]) << "high resolution, halfword " << i;
  EXPECT_EQ(D_8028A8A8, 0);

  VxViewportFull(0, 0, 320, 240, 1);
  const cmds full = emitted();
  ASSERT_EQ(full.size(), 4u);
  EXPECT_EQ(full[0], (cmd{0xE7000000, 0}));
  const u8* f = static_cast<const u8*>(hlv_ptr32(full[3].w1));
  // D_8028A850 is still 1, yet this call does not double: 640 is 160 * 4, where VxViewportSet's
  // scaling would give 1280.
  const u16 whole[8] = {640, 480, 511, 0, 640, 480, 511, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(hlv_be16(f + 2 * i), whole[i]);
  VxViewportApply();
  // Applying sends the last viewport command again with the same address, so no new ring entry is
  // used.
  EXPECT_EQ(emitted(), (cmds{full[3]}));
}

TEST_F(VxView, OutlineAndFrameRectangles) {
  VxViewOutline(10, 20, 30, 40);
  const cmds o = emitted();
  // Four state commands, then the top, bottom, left and right edges, each one pixel thick. A
  // rectangle's first word holds its lower right corner: 0x0A0054 is (40, 21), and 0x028050 is the
  // upper left (10, 20).
  const cmds want = {{0xE7000000, 0},          {0xB900031D, 0x55004240}, {0xBA001402, 0},
                     {0xF8000000, 0x000000FF}, {0xF60A0054, 0x028050},    {0xF60A00F0, 0x0280EC},
                     {0xF602C0F0, 0x028050},   {0xF60A00F0, 0x09C050}};
  EXPECT_EQ(o, want);
  VxViewFrame(10, 20, 30, 40);
  const cmds f = emitted();
  ASSERT_EQ(f.size(), 21u);
  EXPECT_EQ(f[5], (cmd{0xF60A004C, 0x024048})) << "the black band's top: (9, 18)-(40, 19)";
  // The whole outline sequence, state commands included, sits inside the frame, after 9 commands
  // and before the last 4.
  EXPECT_EQ(cmds(f.begin() + 9, f.begin() + 17), cmds(o.begin(), o.end()));
  EXPECT_EQ(f[17], (cmd{0xF60AC048, 0x01C044})) << "the outer border's top: (7, 17)-(43, 18)";
}

TEST_F(VxView, RaceCameraProjectsItsViewAndPlanes) {
  const f32 fov = 0.7853982f;  // 45 degrees: the vertical field of view on a 4:3 view
  VxCameraSet(&kCam, fov, 1000, 320, 240);
  EXPECT_EQ(D_8028A86C, 2.4f);
  EXPECT_EQ(D_8028A870, 1000.0f);
  EXPECT_EQ(D_8028A878[0], D_8036AE50);
  const f32* vp = &D_8031AA50[0][0];
  // Half the view's height at distance 1. At 100 ahead the top edge is 100 * t above the axis, and
  // the side edge is 4/3 of that away.
  const f32 t = std::tan(fov / 2);
  struct point_case {
    const char* what;
    f32 p[3];
    s32 axis;
    f32 want;
  } cases[] = {
      {"straight ahead: the centre", {110, 20, 30}, 0, 0},
      {"straight ahead: the centre", {110, 20, 30}, 1, 0},
      {"on the near plane", {12.4f, 20, 30}, 2, -1},
      {"on the far plane", {1010, 20, 30}, 2, 1},
      {"at the top edge", {110, 20, 30 + 100 * t}, 1, 1},
      {"at the right edge (the side vector points left)", {110, 20 - 100 * t * 4 / 3, 30}, 0, 1},
  };
  for (const point_case& c : cases) {
    f32 out[3];
    VxMat4ProjectPoint(out, c.p, vp);
    EXPECT_NEAR(out[c.axis], c.want, 1e-4f) << c.what;
  }
  f32 back[4][4];
  guMtxL2F(back, static_cast<const sdk::mtx*>(D_8028A878[0]));
  // The pool copy is fixed point with 16 fraction bits, so it may differ from the float matrix by
  // one step of 1/65536.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&back[0][0])[i], vp[i], 1.0f / 65536) << "pool matrix " << i;
}

TEST_F(VxView, MenuAndScreenCamerasLoadTheirProjections) {
  VxMenuCameraSet();
  const cmds m = emitted();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], (cmd{0xBC00000E, D_8028A874}));
  // The perspective scale is 2 * 65536 over the sum of the near and far distances; 65.2 is
  // truncated to 65.
  EXPECT_EQ(D_8028A874, u16(2 * 65536.0 / 2010));
  EXPECT_EQ(m[1], (cmd{0x01030040, 0x0036AE50}));
  f32 out[3];
  const f32 target[3] = {512, 384, 0};
  VxMat4ProjectPoint(out, target, &D_8031AA50[0][0]);
  EXPECT_NEAR(out[0], 0, 1e-5f);
  EXPECT_NEAR(out[1], 0, 1e-5f);

  // A set D_8028A868 makes the next screen camera keep the current planes. That call clears it, so
  // the second one below falls back to 1 and 500.
  D_8028A868 = 1;
  D_8028A86C = 3, D_8028A870 = 700;
  VxScreenCameraSet();
  EXPECT_EQ(D_8028A868, 0);
  EXPECT_EQ(D_8028A86C, 3.0f) << "the planes kept once";
  EXPECT_EQ(D_8028A870, 700.0f);
  const cmds s = emitted();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1], (cmd{0x01030040, 0x0036AE90})) << "the next pool matrix";
  VxScreenCameraSet();
  EXPECT_EQ(D_8028A86C, 1.0f);
  EXPECT_EQ(D_8028A870, 500.0f);
}

TEST_F(VxView, FrustumCornersForTheViewGrid) {
  camera cam = kCam;
  // With the camera at the origin, the expected points are plain offsets from it.
  memset(cam.pos, 0, sizeof cam.pos);
  VxFrustumSet(&cam, 0.5235988f, 100, 320, 240);  // e = 50, v = 37.5
  const f32* r = D_8031B1F0;
  // Six points: the camera, four corners and the point straight ahead at full distance. The
  // corners lie at three quarters of the extents: 75 = 0.75 * 100, 37.5 = 0.75 * e and 28.125 =
  // 0.75 * v.
  const f32 want[18] = {0, 0, 0, 75, 37.5f, 28.125f, 75, -37.5f, 28.125f, 75, -37.5f, -28.125f,
                        75, 37.5f, -28.125f, 100, 0, 0};
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(r[i], want[i], 1e-4f) << "component " << i;
  EXPECT_EQ(D_8028AACC, 100.0f);
  EXPECT_EQ(D_8028AAC4, 0.5235988f);
  D_8028AB0C = 2;  // two-player: half the height
  VxFrustumSet(&cam, 0.5235988f, 100, 320, 240);
  // v halves to 18.75, and 0.75 * 18.75 = 14.0625. r still points at the same array, which the
  // second call rewrites.
  EXPECT_NEAR(r[5], 14.0625f, 1e-4f);
}

TEST(VxViewMath, ShakeFitAndLargestMagnitude) {
  struct shake_case {
    f32 start, add, want;
  } cases[] = {{3, 4, 5}, {1, 1, 2}, {0, 4, 2.5f}, {4.5f, 0.25f, 4.75f}};
  // The cases fit an addition held to 2.5 and a total held to 5: 0 + 4 gives 2.5, and 3 + 4 gives
  // 3 + 2.5, held to 5.
  for (const shake_case& c : cases) {
    D_8031B1D8[1] = c.start;
    VxCamShakeAdd(1, c.add);
    EXPECT_EQ(D_8031B1D8[1], c.want) << c.start << " + " << c.add;
  }
  VxCamShakeAdd(2, 1);  // no third player: nothing happens

  f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  VxMat4FitRange(m);
  const f32 k = 1.9997559f / 1.375f;
  EXPECT_EQ(m[0], k);
  // The w element is scaled along with the rest, so points keep their projected position.
  EXPECT_EQ(m[15], k);
  const f32 n[16] = {1, -3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, -100, 0, 0, 0};
  EXPECT_EQ(VxMat4MaxAbs(n), 3.0f) << "the translation row is not looked at";
  const f32 p[16] = {0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A largest magnitude below 1 is returned as it is, not raised to 1.
  EXPECT_EQ(VxMat4MaxAbs(p), 0.5f);
}
