// The race HUD's times and texts, the wrong-way warning and the race cues.
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_track.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

class VxHud : public Engine {
 protected:
  VxVehicle* car = D_8031B760;
  void SetUp() override {
    Engine::SetUp();
    std::memset(car, 0, sizeof *car);
    D_8028B304 = 3;
  }
  void TearDown() override { D_8028AAF0[0] = nullptr; }
  // A text at a console address of the image.
  u32 text(u32 addr, const char* s) {
    std::memcpy(hlv_rdram + (addr & 0x7FFFFF), s, strlen(s) + 1);
    return addr;
  }
};

TEST_F(VxHud, TimesAreMinutesSecondsAndHundredths) {
  struct {
    f32 seconds;
    const char* text;
  } cases[] = {{0.0f, "T0'00\"00"}, {59.994f, "T0'59\"99"}, {61.5f, "T1'01\"50"}, {754.25f, "T12'34\"25"}};
  for (auto c : cases) {
    char buf[96];
    VxHudTimeText(buf, "T", c.seconds);
    EXPECT_STREQ(buf, c.text) << c.seconds;
  }
  // A time too large for the hundredths' integer saturates, it does not wrap negative.
  char buf[96];
  VxHudTimeText(buf, "", 1e30f);
  EXPECT_EQ(buf[0] != '-', true) << buf;
}

TEST_F(VxHud, TextsAreReadOnlyWhenTheyEndInTheImage) {
  EXPECT_STREQ(VxTextAt(text(0x80300000, "WRONG WAY")), "WRONG WAY");
  EXPECT_STREQ(VxTextAt(0), "");
  EXPECT_STREQ(VxTextAt(0x807FFFFC), "");  // runs off the image's end unterminated
  std::memset(hlv_rdram + 0x300100, 'x', 200);
  EXPECT_STREQ(VxTextAt(0x80300100), "");  // longer than any HUD text
}

TEST_F(VxHud, WrongWayShowsOnTick48AndBlinks) {
  const u8 root[4] = {0x80, 0x30, 0, 0};  // the track has a main path
  std::memcpy(hlv_rdram + ((VX_TRACK_HDR + VX_TRACK_ROOT) & 0x7FFFFF), root, 4);
  D_8028B308 = text(0x80300200, "WRONG WAY");
  car->mat[0] = 1.0f;
  car->track_dir[0] = -1.0f;
  std::string shown;
  for (s32 t = 1; t <= 96; ++t) {
    VxWrongWayCheck(car);
    shown += car->msg1 == D_8028B308 ? '1' : '0';
  }
  EXPECT_EQ(shown.find('1'), 47u);  // tick 48
  EXPECT_EQ(shown.substr(47, 16), std::string(16, '1'));
  EXPECT_EQ(shown.substr(63, 16), std::string(16, '0'));  // removed on tick 64
  EXPECT_EQ(shown[79], '1');                              // shown again on tick 80
  // Driving the right way resets the count and removes the text; another
  // message is left alone.
  car->track_dir[0] = 1.0f;
  VxWrongWayCheck(car);
  EXPECT_EQ(car->wrong_way, 0);
  EXPECT_EQ(car->msg1, 0u);
  car->msg1 = text(0x80300300, "LAP 2");
  car->track_dir[0] = -1.0f;
  for (s32 t = 0; t < 60; ++t) VxWrongWayCheck(car);
  EXPECT_EQ(car->msg1, 0x80300300u);
  // A finished car is not warned.
  car->msg1 = 0;
  car->laps = 3;
  for (s32 t = 0; t < 60; ++t) VxWrongWayCheck(car);
  EXPECT_EQ(car->msg1, 0u);
}

TEST_F(VxHud, CueLinesStackBelowTheScreenAndScrollUp) {
  const s32 cues[][4] = {{0, 20, 4, s32(text(0x80300400, "A"))}, {0, 40, 0, s32(text(0x80300410, "B"))}, {0, 0, 0, 0}};
  std::memcpy(hlv_rdram + (D_80270194 & 0x7FFFFF), cues, sizeof cues);
  VxRaceCueLayout();
  const s32* c = reinterpret_cast<const s32*>(hlv_rdram + (D_80270194 & 0x7FFFFF));
  EXPECT_EQ(c[0], 240 + 15);
  EXPECT_EQ(c[4], 240 + 24 + 30);
  VxRaceCueRewind();
  EXPECT_EQ(c[0], 254);
  EXPECT_EQ(c[4], 293);
  // Only the lines between -79 and 279 are printed.
  VxFrameBegin(0);
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  VxRaceCueDraw();
  s32 rects = 0;
  for (const cmd& k : since(mark)) rects += (k.w0 >> 24) == 0xE4;
  EXPECT_EQ(rects, 1);
}

TEST_F(VxHud, TimesFollowTheRaceMode) {
  D_8028AAF0[0] = car;
  D_8028AB0C = 1;
  D_8031B2C8[0] = 0, D_8031B2C8[1] = 0, D_8031B2C8[2] = 320, D_8031B2C8[3] = 240;
  D_8028AAEC = 0;
  auto emitted = [&](s32 mode) {
    D_8026FF18 = mode;
    VxFrameBegin(0);
    u8* mark = static_cast<u8*>(D_8028A858[0]);
    VxHudTimesDraw();
    return since(mark).size();
  };
  EXPECT_EQ(emitted(4), 0u);  // other modes draw nothing
  EXPECT_GT(emitted(0), 0u);
  EXPECT_GT(emitted(3), 0u);
}

// A 4-bit intensity image of 16 x 4 texels, row r holding intensity r + 1 in
// every texel, drawn flipped: the texture keeps the rows in order, the
// rectangle reads them from the last row up (t from 3, stepping -3/h), and s
// spans (width - 1) / |w| per pixel; the whole rectangle doubles at 640 x 480.
TEST_F(VxHud, FlippedFourBitImagesReadTheirRowsUpwards) {
  constexpr u32 kImage = 0x80300000u;
  for (u32 r = 0; r < 4; ++r) std::memset(hlv_rdram + (kImage & 0x7FFFFF) + 8 * r, int((r + 1) * 0x11), 8);
  const struct {
    s32 shift, w;
    bool rgb;
    f32 x0, y0, x1, y1;
    f32 prim[3];
  } cases[] = {{0, 32, false, 40, 30, 72, 38, {1.0f, 88 / 255.0f, 88 / 255.0f}},
               {0, -32, true, 40, 30, 72, 38, {10 / 255.0f, 20 / 255.0f, 30 / 255.0f}},
               {1, 32, false, 80, 60, 144, 76, {1.0f, 88 / 255.0f, 88 / 255.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift << " w " << c.w << (c.rgb ? " rgb" : ""));
    D_8028AB80 = 0;
    rdr_record_reset();
    VxFrameBegin(c.shift);
    if (c.rgb)
      VxTex4bFlipDrawRGB(kImage, 16, 4, 40, 30, c.w, 8, 10, 20, 30);
    else
      VxTex4bFlipDraw(kImage, 16, 4, 40, 30, c.w, 8);
    VxFrameEnd();  // runs the list into the recording back end
    const std::vector<const rdr_call*> tex = calls(OP_TEXTURE), rects = calls(OP_RECT);
    if (&c == &cases[0]) {  // later cases find the texture cached
      ASSERT_EQ(tex.size(), 1u);
      ASSERT_TRUE(tex[0]->width == 16 && tex[0]->height == 4);
      for (s32 row = 0; row < 4; ++row) EXPECT_EQ(tex[0]->px[4 * 16 * row], (row + 1) * 0x11) << "row " << row;
    }
    ASSERT_FALSE(rects.empty());
    const rdr_call& r = *rects.back();
    EXPECT_TRUE(r.r[0] == c.x0 && r.r[1] == c.y0 && r.r[2] == c.x1 && r.r[3] == c.y1)
        << r.r[0] << " " << r.r[1] << " " << r.r[2] << " " << r.r[3];
    EXPECT_EQ(r.r[4], 0.0f);
    EXPECT_NEAR(r.r[5], 3.0f, 1.0f / 32) << "t from the last row";
    const f32 scale = c.shift ? 0.5f : 1.0f;
    EXPECT_NEAR(r.r[6], 15.0f / 32 * scale, 1.0f / 1024);
    EXPECT_NEAR(r.r[7], -3.0f / 8 * scale, 1.0f / 1024);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.st.prim[i], c.prim[i], 1e-6f) << i;
  }
  D_8028A850 = 0;
}
}  // namespace
