// Frame begin and end: the golden command words, the pools, the clears, the
// bounded list, the depth view, the flushes, the app's overlays and
// frame-rate counter, and the retrace pacing of each build in check mode.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/gamea/console/child.h"

using namespace HLV_NS;

// The app layer's calls, answered by the test (the program's own are weak).
static int g_show_fps, g_banner_lines;
// Filled through lu_pad_banner_clock and read each time the banner is asked for, so a reading
// shows which clock the engine handed over.
static uint64_t (*g_banner_clock)(void);
// Stays -1 until a banner is asked for with a clock set, and -1 falls below the 150 ms lower bound
// of the banner timing test.
static long long g_banner_asked = -1;  // the banner clock's last reading
int lu_option(unsigned index) { return index == 2 ? g_show_fps : 0; }
void lu_pad_banner_clock(uint64_t (*now_ms)(void)) { g_banner_clock = now_ms; }
// Both lines are written whatever the count; the returned count is 0 by default, so tests that do
// not set g_banner_lines report no banner lines.
int lu_pad_banner(char lines[2][48]) {
  if (g_banner_clock) g_banner_asked = (long long)g_banner_clock();
  strcpy(lines[0], "PLAYER 1: KEYBOARD");
  strcpy(lines[1], "PLAYER 2: PAD");
  return g_banner_lines;
}

namespace {

// Each frame index owns a 48000-byte block whose list starts 512 bytes in, so frame 1's list
// begins 48512 bytes past the base.
u8* list_start(s32 f) { return D_80272D68 + 48000 * f + 512; }

// The frame-begin commands of the table, for a frame at a resolution.
cmds begin_words(s32 res, u32 fb) {
  // The scissor packs its far corner in quarter pixels: 320 x 4 = 0x500 and 240 x 4 = 0x3C0,
  // doubled at high resolution. The colour image word ends in the width less one: 0x13F = 319,
  // 0x27F = 639.
  const u32 sc = res ? 0x00A00780u : 0x005003C0u, cimg = res ? 0xFF10027Fu : 0xFF10013Fu;
  // These are 26 commands, with the colour image at index 24. Other tests rely on both numbers, so
  // adding or removing an entry means updating them too.
  return {{0xBC000006, 0},          {0xE7000000, 0},          {0xE7000000, 0},          {0xED000000, sc},
          {0xFCFFFFFF, 0xFFFDF638}, {0xBA001001, 0},          {0xBA000E02, 0},          {0xBA001102, 0},
          {0xBA001301, 0x00080000}, {0xBA000C02, 0x00002000}, {0xBA000903, 0x00000C00}, {0xBA000801, 0},
          {0xB9000002, 0x00000001}, {0xB900031D, 0x0F0A4000}, {0xBA000602, 0x00000040}, {0xBA000602, 0},
          {0xBA001402, 0},          {0xF9000000, 0},          {0x01020040, 0x0028A8C0}, {0xB6000000, 0x001F3204},
          {0xB7000000, 0x00002000}, {0xB7000000, 0x00800000}, {0x06000000, 0x8028A950}, {0xBB000000, 0},
          {cimg, fb & 0x7FFFFFFF},  {0xFE000000, 0x00000400}};
}

const cmd kClose[2] = {{0xE9000000, 0}, {0xB8000000, 0}};

// Starts each test past the first frame end, where VxFrameEnd waits on its queues. A test that
// wants the first-frame path sets D_8028AB80 back to 0 before ending a frame.
class VxFrame : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    D_8028AA68 = 1;  // bilinear
    D_8028AA50 = 1;  // clipping
    D_8028A8A4 = 2;  // the third initial list
    D_8028AB80 = 1;  // past the first frame end
  }
  // Ends a frame that waits: the task load of the previous frame fed the
  // completion queues; the desktop shows a new picture every second retrace.
  void end_frame() {
    // Posting only to an empty queue leaves one completion to take, whether or not an earlier task
    // load has already posted its own.
    if (D_8031A320.count == 0) hlv_mq_send(&D_8031A320, 0, 0);
    if (D_8031A358.count == 0) hlv_mq_send(&D_8031A358, 0, 0);
    retraces(2);
    VxFrameEnd();
  }
};

}  // namespace

TEST_F(VxFrame, GoldenWordsAtBothResolutionsAndTheModeChangeAtFrameEnd) {
  const u32 ctrl = 0x321E;  // the high-resolution mode's control word (TV type 1), host order
  memcpy(hlv_rdram + 0x2A5780 + 4, &ctrl, 4);
  D_8028AB80 = 0;
  VxFrameBegin(0);
  EXPECT_EQ(since(list_start(0)), begin_words(0, HLV_FB0));
  EXPECT_EQ(D_8028A84C, 0) << "no change of resolution";
  // The mask picks bits 2, 3, 4 and 16. The expected value keeps 16 (dither filter) and 4 (divot),
  // so both gamma bits, 2 and 3, must be clear.
  EXPECT_EQ(hlv_vi_ctrl() & 0x1001C, 0x10010u) << "dither filter and divot on, gamma off";
  VxFrameEnd();

  VxFrameBegin(1);
  EXPECT_EQ(since(list_start(1)), begin_words(1, VX_FB_HI1));
  EXPECT_EQ(D_8031AA28[0], VX_FB_HI0);
  // Between begin and end the change is only pending: D_8028A84C is 1 while D_8028A854 still holds
  // the old resolution. The frame end swaps the two.
  EXPECT_EQ(D_8028A84C, 1);
  EXPECT_EQ(D_8028A854, 0);
  end_frame();
  EXPECT_EQ(D_8028A84C, 0);
  EXPECT_EQ(D_8028A854, 1);
  EXPECT_EQ(hlv_vi_ctrl(), 0x321Eu) << "the video mode changes at that frame's end";

  cmds list = task_list(1);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[list.size() - 2], kClose[0]);
  EXPECT_EQ(list.back(), kClose[1]);
  // A task record is 16 words, so this is the record of frame index 1. Word 12 is the list's
  // address and word 13 its size in bytes.
  const u32* task = D_8031A9A8 + 16;
  EXPECT_EQ(task[0], 1u);
  EXPECT_EQ(task[1], 6u);
  EXPECT_EQ(task[12], 0x80272D68u + 48000 + 512);
  // 26 frame-begin commands and the closing pair, at 8 bytes each: 224 bytes.
  EXPECT_EQ(task[13], 28u * 8);
  EXPECT_EQ(task[8] % 16, 0u);
}

TEST_F(VxFrame, FirstFrameEndSubmitsWithoutWaiting) {
  D_8028AB80 = 0;
  VxFrameBegin(0);
  VxFrameEnd();  // nothing is queued: a wait would never return
  EXPECT_EQ(D_8028AB80, 1);
  EXPECT_EQ(D_8028A85C, 1);
  EXPECT_EQ(D_8031A320.count, 1) << "the task load posted its completion";
  EXPECT_EQ(D_8031A358.count, 1);
  EXPECT_EQ(task_list(0).size(), 28u);
}

TEST_F(VxFrame, PoolsShareTheirLastSlotAndResetAtFrameBegin) {
  VxFrameBegin(0);
  void* m[300];
  // 300 requests against 257 slots per frame: requests 256 to 299 share the last slot instead of
  // running into the other frame's half.
  for (void*& p : m) p = VxMtxAlloc();
  EXPECT_EQ(m[0], D_8036AE50);
  EXPECT_EQ(m[255], D_8036AE50 + 255 * 64);
  EXPECT_EQ(m[299], m[256]);
  EXPECT_NE(m[255], m[256]);
  void* l[22];
  for (void*& p : l) p = VxLightAlloc();
  EXPECT_EQ(l[21], l[20]);
  EXPECT_EQ(l[20], D_80372ED0 + 20 * 16);
  for (s32 i = 0; i < 25; ++i) VxVpAlloc();
  // The 25 calls before this one already pass the 21 viewports of a frame, so the answer is the
  // last slot, number 20.
  EXPECT_EQ(VxVpAlloc(), D_80373170 + 20 * 32);
  end_frame();

  VxFrameBegin(0);  // frame index 1: the other half
  EXPECT_EQ(VxMtxAlloc(), D_8036AE50 + 257 * 64);
  EXPECT_EQ(VxLightAlloc(), D_80372ED0 + 21 * 16);
  EXPECT_EQ(VxVpAlloc(), D_80373170 + 21 * 32);
  // No frame has ended since the begin above, so the frame index is still 1 and the pools reset to
  // the second halves.
  VxVtxPoolsReset();
  EXPECT_EQ(D_8028C75C[0], D_80353580 + 4000);
  EXPECT_EQ(D_8028C768[0], D_803554C0 + 16000);
}

TEST_F(VxFrame, FillAndDepthRectanglesPackToTheirWords) {
  VxFrameBegin(1);
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  VxGfxFillRect(10, 10, 20, 20, 255, 128, 8);
  // The colour packs as 5-5-5-1: 31 << 11 | 16 << 6 | 1 << 1 | 1 = 0xFC03, held twice in the word.
  // At high resolution the rectangle doubles: it starts at 10 x 2 = 20 (0x50 in quarter pixels)
  // and ends, inclusive, at 30 x 2 - 1 = 59 (0xEC).
  const cmds fill = {{0xE7000000, 0}, {0xB900031D, 0x0F0A4000}, {0xBA001402, 0x00300000}, {0xF7000000, 0xFC03FC03},
                     {0xF60EC0EC, 0x00050050}, {0xE7000000, 0}, {0xBA001402, 0}};
  EXPECT_EQ(since(mark), fill);

  end_frame();
  VxFrameBegin(0);
  mark = static_cast<u8*>(D_8028A858[0]);
  VxZBufferClearRect(110, 15, 100, 25);
  // The depth buffer is filled by making it the colour image for a moment; the last word points
  // drawing back at the picture. The corners are inclusive: x from 110 to 209 (0x1B8 to 0x344) and
  // y from 15 to 39 (0x3C to 0x9C).
  const cmds zrect = {{0xE7000000, 0}, {0xBA001402, 0x00300000}, {0xB900031D, 0x0F0A4000},
                      {0xFF10013F, 0x00000400}, {0xF7000000, 0xFFFCFFFC}, {0xF634409C, 0x001B803C},
                      {0xE7000000, 0}, {0xFF10013F, 0x801DA800 & 0x7FFFFFFF}};
  EXPECT_EQ(since(mark), zrect);
}

TEST_F(VxFrame, AFullListIsRefusedAtItsBlockAndStillEnds) {
  D_8028AB80 = 0;
  D_8028A85C = 1;  // the second block ends 996 bytes before the frame globals
  u8* block = D_80272D68 + 48000;
  memset(D_80272D68, 0x5A, 48000);
  // Plants 124 fill-colour commands just past the block. An interpreter that ran over the list's
  // end would execute them and leave 0xDEADBEEF in s_fill.
  for (u32 i = 0; i + 8 <= 992; i += 8) put32(0x272D68 + 96000 + i, 0xF7000000u), put32(0x272D68 + 96004 + i, 0xDEADBEEF);
  const std::vector<u8> after(block + 48000, block + 48996);
  VxFrameBegin(0);
  s32 n = 0;
  for (s32 i = 0; i < 7000; ++i) n += VxEmit(0xE7000000u, 0);
  // VxEmit returns 1 for a stored command and 0 for a refused one. The block has room for (48000 -
  // 512) / 8 = 5936 commands, so 5908 of the 7000 are accepted.
  EXPECT_EQ(n, 5936 - 2 - 26) << "the block's room less the frame begin and the closing pair";
  EXPECT_EQ(last_fatal(), "HUGE GLIST ERROR");
  VxFrameEnd();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), block + 48000)) << "nothing past the block";
  const u32* task = D_8031A9A8 + 16;
  EXPECT_EQ(task[13], 48000u - 512);
  EXPECT_EQ(words(block + 48000 - 16, block + 48000), cmds(kClose, kClose + 2));
  interpret(task[12]);
  EXPECT_NE(s_fill, 0xDEADBEEFu) << "the interpreter stops at the list's end";

  // A group of three with room for two is refused whole, and the rest of
  // the frame with it.
  D_8028A88C[0] = nullptr;
  VxFrameBegin(0);
  while (VxEmitRoom() > 2) VxEmit(0xE7000000u, 0);
  // Filling down to two free slots is allowed, so no error may be raised before the reserve below.
  EXPECT_EQ(last_fatal(), "");
  EXPECT_EQ(VxEmitReserve(3), nullptr);
  EXPECT_EQ(last_fatal(), "HUGE GLIST ERROR");
  // Two slots would still fit this command, but after a refusal the list stays shut until the next
  // frame, so no later command can follow a missing group.
  EXPECT_EQ(VxEmit(0xE7000000u, 0), 0);
  EXPECT_EQ(VxEmitRoom(), 0);
  const std::vector<u8> other(block, block + 48996);
  end_frame();
  EXPECT_TRUE(std::equal(other.begin(), other.end(), block)) << "the other block is left alone";
  // The two slots left unused make the list 16 bytes shorter than a full one, and the closing pair
  // sits directly after the last stored command.
  EXPECT_EQ(D_8031A9A8[13], 48000u - 512 - 16);
  EXPECT_EQ(words(D_80272D68 + 48000 - 32, D_80272D68 + 48000 - 16), cmds(kClose, kClose + 2));
  EXPECT_EQ(D_80272D68[48000 - 1], 0x5A);
}

TEST_F(VxFrame, AFrameRunsThroughTheInterpreter) {
  put_mtx(0x28A8C0, kIdent);
  // The frame-begin commands load the matrix at 0x28A8C0 and call the list at 0x28A950, so both
  // need valid contents before the interpreter runs. The environment colour serves as proof: its
  // red byte is 0x11.
  dlist(0x28A950).cmd(0xFB000000u, 0x11223344u).end();  // the initial display list
  D_8028AB80 = 0;
  VxFrameBegin(0);
  VxScreenClear(0, 0, 255);
  VxZBufferClear();
  VxViewportSet(20, 10, 200, 100, 1);
  VxGfxFillRect(40, 30, 16, 8, 255, 0, 0);
  VxFrameEnd();

  interpret(D_8031A9A8[12]);
  EXPECT_EQ(s_env[0], f32(0x11) / 255) << "the initial display list ran";
  EXPECT_EQ(s_mv[0][0], 1.0f);
  // Half the width of 200 is the scale; the centre is 20 + 100 = 120 across and 10 + 50 = 60 down.
  EXPECT_EQ(s_vp[0], 100.0f);
  EXPECT_EQ(s_vp[3], 120.0f);
  EXPECT_EQ(s_vp[4], 60.0f);
  EXPECT_EQ(calls(OP_CLEAR_DEPTH).size(), 1u);
  std::vector<const rdr_call*> rects = calls(OP_RECT);
  // The depth clear becomes its own operation, which leaves the screen clear and the red
  // rectangle, in drawing order.
  ASSERT_EQ(rects.size(), 2u);
  const rdr_call& clear = *rects[0];
  EXPECT_EQ(clear.type, RDR_RECT_FILL);
  EXPECT_TRUE(clear.r[0] == 0 && clear.r[1] == 0 && clear.r[2] == 320 && clear.r[3] == 240);
  EXPECT_TRUE(clear.col[0] == 0 && clear.col[2] == 1 && clear.col[3] == 1) << "blue";
  const rdr_call& red = *rects[1];
  EXPECT_TRUE(red.r[0] == 40 && red.r[1] == 30 && red.r[2] == 56 && red.r[3] == 38);
  EXPECT_TRUE(red.col[0] == 1 && red.col[1] == 0);
  EXPECT_TRUE(red.st.scissor[0] == 20 && red.st.scissor[1] == 10 && red.st.scissor[2] == 220 &&
              red.st.scissor[3] == 110)
      << "the viewport's scissor";
  ASSERT_FALSE(calls(OP_FRAME_BEGIN).empty());
  EXPECT_EQ(calls(OP_FRAME_BEGIN)[0]->r[0], 320);
}

TEST_F(VxFrame, DepthViewShowsThePreviousDepthBuffer) {
  D_8028AA94 = 1;
  // 153600 bytes is 320 x 240 at two bytes a pixel.
  for (u32 i = 0; i < 153600; ++i) hlv_rdram[0x400 + i] = u8(i * 7);
  VxFrameBegin(0);
  hlv_mq_send(&D_8031A320, 0, 0);
  hlv_mq_send(&D_8031A358, 0, 0);
  end_frame();
  EXPECT_EQ(memcmp(hlv_rdram + (HLV_FB1 & 0x7FFFFF), hlv_rdram + 0x400, 153600), 0);
  EXPECT_EQ(hlv_video_shown(), hlv_ptr32(HLV_FB1));
  // Byte 1 of the pattern is 7; byte 0 is 0 and would equal a zeroed buffer.
  EXPECT_NE(hlv_rdram[(HLV_FB0 & 0x7FFFFF) + 1], hlv_rdram[0x401]) << "this frame's own buffer is left";
}

TEST_F(VxFrame, FlushesShowBlackFramesAtTheirResolutions) {
  D_8028AB80 = 0;
  retraces(4);
  VxScreenFlush3Layout1();
  EXPECT_EQ(D_8028A884, 0);
  EXPECT_EQ(D_8031AA28[0], VX_FB_HI0);
  const cmd black = {0xF7000000, 0x00010001};
  // The three frames use blocks 0, 1 and 0, so the third has overwritten the first and block 1
  // holds the second.
  cmds second = task_list(1);
  EXPECT_NE(std::find(second.begin(), second.end(), black), second.end());
  cmds third = task_list(0);
  cmds want = begin_words(1, VX_FB_HI0);
  want.insert(want.end(), kClose, kClose + 2);
  EXPECT_EQ(third, want) << "the third frame carries only the frame-begin commands";

  retraces(4);
  VxScreenFlush2Layout1();  // low, then high
  // Three frames have gone before, so the low-resolution frame lands in block 1 and the high one
  // in block 0. Index 24 is the colour image command.
  EXPECT_EQ(task_list(1)[24].w0, 0xFF10013Fu);
  EXPECT_EQ(task_list(0)[24].w0, 0xFF10027Fu);
}

TEST_F(VxFrame, AppOverlaysFrameRateAndControllerBanner) {
  hlv_app = 1;
  g_show_fps = 1;
  g_banner_lines = 2;
  lu_fps = vx_fps_counter{0, 0, 0, 60};
  D_8028AB80 = 0;
  D_803519D8 = 13;
  D_8028BDCC = 1;
  VxFrameBegin(0);
  VxFrameEnd();
  const cmds list = task_list(0);
  // The frame rate's scissor, the banner's box in fill mode, its text, and
  // the closing pair.
  const auto scissor = std::find(list.begin(), list.end(), cmd{0xED000000, 0x005003C0});
  ASSERT_NE(scissor, list.end());
  const auto box = std::find_if(scissor, list.end(), [](const cmd& c) { return c.w0 >> 24 == 0xF6; });
  ASSERT_NE(box, list.end());
  EXPECT_EQ(*(box - 1), (cmd{0xF7000000, 0x00010001}));
  EXPECT_NE(std::find_if(box, list.end(), [](const cmd& c) { return c.w0 == 0xFC317E02; }), list.end())
      << "the banner's text set up";
  EXPECT_EQ(cmds(list.end() - 2, list.end()), cmds(kClose, kClose + 2));
  EXPECT_EQ(D_803519D8, 13) << "the text style is put back";
  EXPECT_EQ(D_8028BDCC, 1);
  // These globals outlive the test, so they are put back for the tests that follow.
  hlv_app = 0;
  g_show_fps = g_banner_lines = 0;
}

TEST(VxFps, SixtyFrameEndsInOneSecond) {
  vx_fps_counter c = {0, 0, 0, -1};
  const u64 t = 5000000000ull;
  // A step is a sixtieth of a second in nanoseconds. Step 0 opens the window and step 60, at
  // 1000000020 ns, is the first to pass a full second.
  for (u64 i = 0; i <= 60; ++i) vx_fps_step(&c, t + i * 16666667ull, 0);
  EXPECT_EQ(c.fps, 60);
  EXPECT_EQ(c.n, 0) << "a new window opened";
  // With interpolated presents counted, they give the rate.
  for (u64 i = 1; i <= 60; ++i) vx_fps_step(&c, t + (60 + i) * 16666667ull, s32(2 * i));
  EXPECT_EQ(c.fps, 119);
}

namespace {

std::vector<u32> s_ends;
u8 s_main[8];

// The loop has no exit of its own; the run's length comes from g_hlv.frames. Each pass records the
// retrace number at which the frame end returned.
void pace_main(void*) {
  VxSchedInit();
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  if (getenv("PACE_RACE")) VxModeSet(VxRaceTick);
  for (;;) {
    VxFrameBegin(0);
    VxFrameEnd();
    s_ends.push_back(hlv_frame());
  }
}

void pace_boot() {
  hlv_os_init();
  hlv_thread_new(s_main, 3, pace_main, nullptr, nullptr, 10);
  hlv_thread_start(s_main);
}

// The retraces between consecutive frame ends of a checked run.
std::string pacing(s32 app, bool race) {
  temp_folder saves;
  // The child has its own environment and globals, so PACE_RACE and the recorded frame ends do not
  // carry over from one run to the next.
  child_run r = run_child([&] {
    setenv("HLV_CHECK", "1", 1);
    setenv("VX_SAVEDIR", saves.path.c_str(), 1);
    if (race) setenv("PACE_RACE", "1", 1);
    g_hlv.frames = 13;
    hlv_app = app;
    hlv_addr_init();
    hlv_os_start(pace_boot);
    hlv_os_wait();
    std::string gaps;
    // The gaps are joined without a separator, so the string reads clearly only while each gap is
    // a single digit.
    for (size_t i = 1; i < s_ends.size(); ++i) gaps += std::to_string(s_ends[i] - s_ends[i - 1]);
    printf("gaps %s\n", gaps.c_str());
  });
  EXPECT_TRUE(r.exited(0)) << r.out;
  const size_t at = r.out.find("gaps ");
  // Without the marker the whole output is returned, so the failed comparison shows what the child
  // printed.
  return at == std::string::npos ? r.out : r.out.substr(at + 5, r.out.find('\n', at) - at - 5);
}

}  // namespace

// A checked app run times the controller banner by console time: 13
// retraces are about 217 ms however long the host took for them.
TEST(VxFramePacing, CheckedRunTimesTheBannerByConsoleTime) {
  temp_folder saves;
  child_run r = run_child([&] {
    setenv("HLV_CHECK", "1", 1);
    setenv("VX_SAVEDIR", saves.path.c_str(), 1);
    g_hlv.frames = 13;
    hlv_app = 1;
    hlv_addr_init();
    hlv_os_start(pace_boot);
    hlv_os_wait();
    // The reading is made in the child, so it reaches the parent through the output.
    printf("banner asked at %lld ms\n", g_banner_asked);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  const size_t at = r.out.find("banner asked at ");
  ASSERT_NE(at, std::string::npos) << r.out;
  const long long ms = atoll(r.out.c_str() + at + 16);
  // The bounds correspond to 9 and 15 retraces at 60 a second, on either side of the 13 that are
  // run.
  EXPECT_GE(ms, 150) << r.out;
  EXPECT_LE(ms, 250) << r.out;
}

TEST(VxFramePacing, RetracesPerFrameOfEachBuild) {
  // Thirteen retraces hold seven frame ends two apart, hence six gaps; at one retrace a frame
  // there are thirteen ends and twelve gaps.
  EXPECT_EQ(pacing(0, false), "222222") << "desktop: two retraces a frame";
  EXPECT_EQ(pacing(1, false), "111111111111") << "app: one";
  EXPECT_EQ(pacing(1, true), "222222") << "app, race: two";
}
