// Frame recording, wide-screen placement and the frame end, through the
// recording back end.
#include "gpu_fixture.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/race/vx_race.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

using namespace HLV_NS;

namespace {

const u32 kDL = 0x100000;
// The wider frame spans 320 x 4/3 = 426.67 units, so a piece pinned to the right edge moves by
// 106.67 and a centred one by 53.33.
const f32 kKx = 4.0f / 3;  // a 16:9 view of a 4:3 frame

// A record of a 2D piece with its bounds in a scissor (whole frame by default).
hlv_draw_rec* piece(s32 kind, f32 x0, f32 y0, f32 x1, f32 y1, const f32* scissor = nullptr, s32 tex = 0) {
  // The state is zeroed before the scissor and texture are set, so records differ just in what a
  // test asks for. Callers finish a record through the returned pointer (proj, rtype) before they
  // add the next one.
  rdr_state st;
  memset(&st, 0, sizeof st);
  const f32 whole[4] = {0, 0, 320, 240};
  memcpy(st.scissor, scissor ? scissor : whole, sizeof st.scissor);
  st.tex0.id = tex;
  hlv_draw_rec* r = rec_new(kind, &st);
  const f32 b[4] = {x0, y0, x1, y1};
  memcpy(r->bounds, b, sizeof b);
  memcpy(r->xy, b, sizeof b);
  return r;
}

// Lays out the records added so far as a race frame and returns one place per record, in the same
// order. The scale factors must be set before place_frame. That call can also rewrite the records'
// clips, so tests look at s_recs afterwards.
std::vector<hlv_place> race_map() {
  s_race = 1;
  s_kx = kKx;
  s_ky = 1;
  std::vector<hlv_place> map;
  place_frame(map);
  return map;
}

class Frame : public Gpu {
 protected:
  // The base set-up goes first so that these settings have the last word. HLV_WINDOW is cleared
  // because one test below puts it in the process environment, where it would widen the frames of
  // later tests.
  void SetUp() override {
    Gpu::SetUp();
    hlv_app = 1;
    s_tween_on = 0;
    unsetenv("HLV_WINDOW");
  }
};

}  // namespace

TEST_F(Frame, UnwidenedFramesDrawStraightToTheBackEnd) {
  dlist(kDL).cimg(320, 0x400000).othermode(CYC_FILL, 0).fill(0xF801F801u).fillrect(10, 10, 19, 19).end();
  run(kDL);
  EXPECT_TRUE(s_recs.empty());
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].op, OP_FRAME_BEGIN);
  EXPECT_EQ(g_calls[1].op, OP_RECT);
  // The rectangle reached the back end during the walk, but the frame stays open until this call.
  frame_end();
  EXPECT_EQ(g_calls.back().op, OP_FRAME_END);
}

TEST_F(Frame, RaceHudPiecesKeepTheirDistanceFromTheirEdge) {
  piece(REC_RECT, 10, 10, 40, 20);    // left 42 %
  piece(REC_RECT, 280, 10, 310, 20);  // right part
  piece(REC_RECT, 150, 10, 170, 20);  // the middle
  piece(REC_RECT, 150, 100, 170, 230)->proj = 1;  // the race view itself
  std::vector<hlv_place> m = race_map();
  EXPECT_DOUBLE_EQ(m[0].ox, 0);
  EXPECT_DOUBLE_EQ(m[0].sx, 1);
  // The piece's right edge goes from 310 to 416.67, still 10 short of the frame's new edge at
  // 426.67.
  EXPECT_NEAR(m[1].ox, 320 * (kKx - 1), 1e-3);  // moves with the right edge
  EXPECT_NEAR(m[2].ox, 160 * (kKx - 1), 1e-3);  // stays centred
  EXPECT_NEAR(m[3].sx, kKx, 1e-6);
  EXPECT_DOUBLE_EQ(m[3].ox, 0);
  for (const hlv_place& p : m) EXPECT_DOUBLE_EQ(p.sy, 1);
}

TEST_F(Frame, PiecesOnOneRowMoveTogetherWhenClose) {
  struct row_case {
    f32 gap;
    bool together;
  };
  // A gap of 30 puts the first piece at 120..130 and a gap of 50 puts it at 100..110, while the
  // second stays at 160. The tops differ by one unit, so grouping must not depend on equal rows.
  // The two cases bracket the joining distance without fixing it.
  for (const row_case& c : {row_case{30, true}, row_case{50, false}}) {
    gpu_reset();
    // Alone, the first is pinned left and the second centred; as one group
    // (from 120 on) both are centred.
    piece(REC_RECT, 120 - (c.gap - 30), 10, 130 - (c.gap - 30), 20);
    piece(REC_RECT, 160, 11, 170, 21);
    std::vector<hlv_place> m = race_map();
    EXPECT_NEAR(m[1].ox, 160 * (kKx - 1), 1e-3) << c.gap;
    EXPECT_NEAR(m[0].ox, c.together ? 160 * (kKx - 1) : 0, 1e-3) << c.gap;
  }
}

TEST_F(Frame, GroupingStopsAboveSixThousandRecords) {
  // At the limit the pair, 30 apart, still joins and its first piece moves by 53.33. With one
  // record more that piece is placed alone, pinned left with offset 0.
  for (s32 n : {s32(HLV_PLACE_RECORDS), s32(HLV_PLACE_RECORDS) + 1}) {
    gpu_reset();
    piece(REC_RECT, 120, 10, 130, 20);
    piece(REC_RECT, 160, 10, 170, 20);
    // The fillers lie in the far corner and are marked as race view, so they raise the count
    // without joining the pair's group.
    const f32 corner[4] = {300, 230, 320, 240};
    while (s32(s_recs.size()) < n) piece(REC_RECT, 300, 230, 301, 231, corner)->proj = 1;
    std::vector<hlv_place> m = race_map();
    ASSERT_EQ(m.size(), size_t(n));
    EXPECT_NEAR(m[0].ox, n > HLV_PLACE_RECORDS ? 0 : 160 * (kKx - 1), 1e-3) << n << " records";
  }
}

TEST_F(Frame, ScissorWideningAndTheMirror) {
  const f32 panel[4] = {20, 20, 300, 220}, mirror[4] = {100, 10, 220, 50};
  // 278 x 198 in a 280 x 200 panel is about 98 %, while the 10 x 10 piece below covers under 1 %.
  // Hence one clip is widened and the other, with the same scissor, is kept.
  hlv_draw_rec* full = piece(REC_RECT, 21, 21, 299, 219, panel);   // fills 90 % of its scissor
  hlv_draw_rec* small = piece(REC_RECT, 30, 30, 40, 40, panel);
  (void)full, (void)small;
  hlv_draw_rec* m = piece(REC_TRIS, 100, 10, 220, 50, mirror);
  m->proj = 2;
  // Copied from the record just added, so this must directly follow its piece call; the mirror's
  // clip then equals the record's exactly.
  memcpy(s_mirror_clip, s_recs.back().clip, sizeof s_mirror_clip);
  s_mirror_ok = 1;
  std::vector<hlv_place> map = race_map();
  const f32 whole[4] = {0, 0, 320, 240};
  EXPECT_EQ(memcmp(s_recs[0].clip, whole, sizeof whole), 0) << "widened to the whole frame";
  EXPECT_EQ(memcmp(s_recs[1].clip, panel, sizeof panel), 0);
  EXPECT_DOUBLE_EQ(map[2].sx, 1);
  EXPECT_NEAR(map[2].ox, 320 * (kKx - 1) / 2, 1e-3) << "the mirror is centred";
}

TEST_F(Frame, MenuBackgroundsFillTheWiderFrame) {
  // place_menu is called directly here, so the factors that a run takes from the window are set by
  // hand.
  s_kx = kKx;
  s_ky = 1;
  piece(REC_RECT, 0, 0, 320, 240)->rtype = RDR_RECT_TEX;   // textured background
  piece(REC_RECT, 0, 0, 320, 240)->rtype = RDR_RECT_FILL;  // untextured full-screen fill
  piece(REC_RECT, 100, 100, 200, 140)->rtype = RDR_RECT_TEX;  // a panel
  piece(REC_RECT, 0, 100, 320, 140)->rtype = RDR_RECT_CC;  // a wide, low band
  std::vector<hlv_place> m;
  place_menu(m);
  EXPECT_NEAR(m[0].sx, kKx, 1e-6);  // scaled evenly by the larger factor and cropped
  EXPECT_NEAR(m[0].sy, kKx, 1e-6);
  // The background becomes 240 x 4/3 = 320 units high in a 240 view, so it starts at -40 and loses
  // 40 units at the top and at the bottom.
  EXPECT_NEAR(m[0].oy, (1 - kKx) * 240 / 2, 1e-3);
  EXPECT_NEAR(m[1].sx, kKx, 1e-6);  // stretched
  EXPECT_DOUBLE_EQ(m[1].sy, 1);
  EXPECT_DOUBLE_EQ(m[2].sx, 1);  // centred
  EXPECT_NEAR(m[2].ox, (kKx - 1) * 320 / 2, 1e-3);
  EXPECT_NEAR(m[3].sx, kKx, 1e-6);  // wide, untextured, not tall: stretched across only
  EXPECT_DOUBLE_EQ(m[3].sy, 1);
}

TEST_F(Frame, WideMenuFrameIsRecordedPlacedAndDrawn) {
  // This must come before run, because the walk already has to record instead of draw. 1920/1080
  // against 320/240 gives the factor 4/3.
  setenv("HLV_WINDOW", "1920x1080", 1);
  dlist(kDL).cimg(320, 0x400000).othermode(CYC_FILL, 0).fill(0xF801F801u).fillrect(0, 0, 319, 239).fillrect(150, 100, 169, 119).end();
  run(kDL);
  EXPECT_TRUE(calls(OP_FRAME_BEGIN).empty()) << "recorded, not drawn";
  ASSERT_EQ(s_recs.size(), 2u);
  frame_end();
  auto begin = calls(OP_FRAME_BEGIN);
  auto rects = calls(OP_RECT);
  ASSERT_EQ(begin.size(), 1u);
  EXPECT_NEAR(begin[0]->r[0], 320 * kKx, 1e-3);
  EXPECT_FLOAT_EQ(begin[0]->r[1], 240);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_NEAR(rects[0]->r[2], 320 * kKx, 1e-3) << "the full-screen fill is stretched";
  EXPECT_NEAR(rects[0]->st.scissor[2], 320 * kKx, 1e-3) << "and so is its whole-frame scissor";
  EXPECT_NEAR(rects[1]->r[0], 150 + (kKx - 1) * 160, 1e-3) << "the small fill is centred";
  EXPECT_EQ(g_calls.back().op, OP_FRAME_END);
  // The record stores are emptied and the factor returns to 1, so the next frame neither repeats
  // these pieces nor inherits their width.
  EXPECT_TRUE(s_recs.empty() && s_rst.empty() && s_rv.empty());
  EXPECT_FLOAT_EQ(s_kx, 1);
}

TEST_F(Frame, InterpolatedRunsDropTheirRecordsButFreeEvictedTextures) {
  // Interpolation alone makes the run record its pieces, although no wider window is asked for.
  s_tween_on = 1;
  dlist(kDL).cimg(320, 0x400000).othermode(CYC_FILL, 0).fill(0xF801F801u).fillrect(0, 0, 9, 9).end();
  run(kDL);
  ASSERT_EQ(s_recs.size(), 1u);
  // The id must be passed on even when the records are dropped, or the back end would keep the
  // evicted texture.
  s_freed.push_back(7);
  frame_end();
  auto frees = calls(OP_TEXTURE_FREE);
  ASSERT_EQ(frees.size(), 1u);
  EXPECT_EQ(frees[0]->id, 7);
  EXPECT_TRUE(calls(OP_RECT).empty()) << "the replay draws, not the console's run";
  EXPECT_TRUE(calls(OP_FRAME_END).empty());
  EXPECT_TRUE(s_recs.empty());
}

TEST_F(Frame, HudStateDumpRecordsTheCurrentCar) {
  char path[] = "/tmp/hlv_hud_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("HLV_HUDSTATE", path, 1);
  const u32 car = 0x300000, name = 0x310000;
  u8* c = hlv_rdram + car;
  const u32 kind = 2, speed = 1234, name_addr = 0x80000000u | name;
  memcpy(c + 8284, &kind, 4);
  memcpy(c + 3960, &speed, 4);
  memcpy(c + 4016, &name_addr, 4);
  // 31 characters and the terminator fill the 32 bytes copied; the dump's 24-byte field keeps 23
  // of them and a zero.
  memcpy(hlv_rdram + name, "A NAME LONGER THAN TWENTY-THREE", 32);
  hlv_rdram[0x28AE0C + 2 * 96] = 0x5A;  // first byte of car kind 2
  D_8028AAF0[0] = c;
  D_8028AAF4[0] = c + 7800;
  hud_state_dump();
  hud_state_dump();
  D_8028AAF0[0] = nullptr;
  hud_state_dump();  // no car: nothing
  FILE* f = fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  // The buffer is larger than the expected output, so a stray extra record would show up in the
  // size check.
  std::vector<u8> bytes(4096);
  bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
  fclose(f);
  unlink(path);
  // One letter, 24 words and two names of 24 bytes make 145 bytes. The 'D' block of 1 + 96 bytes
  // is written once, so two dumps give 97 + 290 = 387.
  const size_t rec = 1 + 24 * 4 + 48;
  ASSERT_EQ(bytes.size(), 1 + 96 + 2 * rec);
  EXPECT_EQ(bytes[0], 'D');
  EXPECT_EQ(bytes[1], 0x5A);
  const u8* r = &bytes[97];
  EXPECT_EQ(r[0], 'R');
  u32 w[24];
  // The words start one byte into the record, so they are copied out rather than read through a
  // possibly misaligned u32 pointer.
  memcpy(w, r + 1, sizeof w);
  EXPECT_EQ(w[12], speed);
  EXPECT_EQ(w[22], kind);
  EXPECT_EQ(w[23], 1u) << "the camera is the car's own";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 97)), "A NAME LONGER THAN TWEN");
  EXPECT_EQ(r[97 + 24], 0) << "the second name's address is 0";
}
