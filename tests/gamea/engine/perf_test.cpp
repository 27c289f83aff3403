// The performance meter: marks and their room, the buffer switch, the drawn
// meter with its ticks, and the scale's hold and drop.
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_perf.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

// Checks the performance meter by recording marks, switching buffers and comparing the drawing
// commands it emits. Marks are pairs of time and colour, kept for three bars in each of two
// buffers, with D_8028BDA0 naming the buffer being recorded while the other one is drawn. The
// fixture therefore records into buffer 1 and writes known times straight into buffer 0, so no
// result depends on a real clock.
class VxPerf : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    VxFrameBegin(0);
    // Six counts of four bytes, indexed 3 * buffer + bar: buffer 1 starts at index 3.
    memset(D_803519B0, 0, 6 * 4);  // the frame begin's own mark
    D_8028BDA0 = 1;  // buffer 0 is the one drawn
  }
  // Buffer 0, bar 0: marks at the given times with colours 1, 2, 3...
  void shown_marks(std::initializer_list<u32> times) {
    u32* m = vx_perf_marks(0, 0);
    u32 i = 0;
    for (u32 t : times) {
      m[2 * i] = t;
      m[2 * i + 1] = i + 1;
      ++i;
    }
    D_803519B0[0] = i;
  }
};

}  // namespace

TEST_F(VxPerf, MarksKeepToTheirArea) {
  D_8028BDA0 = 0;
  VxPerfMark(0, 255, 0, 0, 255);
  // A colour packs to 5-5-5-1 bits and fills both halves of the word: red 255 becomes 31 << 11,
  // and alpha 255 sets the low bit, giving 0xF801.
  EXPECT_EQ(vx_perf_marks(0, 0)[1], 0xF801F801u);
  VxPerfMark(1, 0, 0, 248, 0);
  EXPECT_EQ(vx_perf_marks(0, 1)[1], 0x003E003Eu);
  for (s32 i = 0; i < 300; ++i) VxPerfMark(0, 8, 8, 8, 255);
  EXPECT_EQ(D_803519B0[0], 256u) << "256 marks a bar; more are dropped";
  // Unchecked, bar 5 of buffer 0 would land on count 5, which belongs to bar 2 of buffer 1.
  VxPerfMark(5, 8, 8, 8, 255);  // no such bar

  D_8028BDA0 = 1;
  for (s32 i = 0; i < 300; ++i) VxPerfMark(2, 8, 8, 8, 255);
  EXPECT_EQ(D_803519B0[5], 255u) << "the last bar's 256th mark would reach the counts";
  EXPECT_EQ(D_803519B0[0], 256u);

  VxPerfFrameStart();
  EXPECT_EQ(D_8028BDA0, 0);
  EXPECT_EQ(vx_perf_marks(1, 0)[1], 0xF83EF83Eu) << "the closing mark of the recorded buffer";
  EXPECT_EQ(D_803519B0[3], 1u);
  EXPECT_EQ(D_803519B0[0], 0u) << "the new buffer starts empty";
  EXPECT_EQ(vx_perf_marks(0, 0)[0], 0u);
}

TEST_F(VxPerf, MeterDrawsThePreviousFrameOnItsScale) {
  shown_marks({0, 500000, 1000000});
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  D_8028AA98 = 1;
  VxPerfMeterDraw();
  EXPECT_TRUE(since(mark).empty()) << "debug level below 2";

  D_8028AA98 = 2;
  D_8028A890 = 0x0F0A0000, D_8028A894 = 0x4000;
  VxPerfMeterDraw();
  // Rectangle corners are in quarter pixels, so 0x0F0 is y 60. The 69 lines between ticks stand
  // for 781,250 counts, so 500,000 counts take 44 lines and the bar runs from 16 to 60.
  const cmds want = {
      {0xE7000000, 0},          {0xE7000000, 0},          {0xED000000, 0x005003C0}, {0xB900031D, 0x0F0A4000},
      {0xBA001402, 0x00300000}, {0xFF10013F, 0x001B5000}, {0xF7000000, 0x00010001},
      {0xF64B4388, 0x468038},   // black band (282, 14)-(301, 226)
      {0xF7000000, 0xFFFFFFFF}, {0xF6470040, 0x46C040},  // ticks at y 16, 85, 154 and 223
      {0xF6470154, 0x46C154},   {0xF6470268, 0x46C268},   {0xF647037C, 0x46C37C},
      {0xF7000000, 1},          {0xF64800F0, 0x478040},  // bar 0: 16 to 60, then 60 to 104
      {0xE7000000, 0},          {0xF7000000, 2},    {0xF64801A0, 0x4780F0},
      {0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x0F0A4000}};
  EXPECT_EQ(since(mark), want);
  EXPECT_EQ(D_803519C8, 1000000u);
}

TEST_F(VxPerf, ScaleHoldsThirtyFramesThenDrops) {
  D_8028AA98 = 2;
  shown_marks({0, 3000000});
  VxPerfMeterDraw();
  EXPECT_EQ(D_803519C8, 3000000u);
  shown_marks({0, 500000});
  // Each drop takes 781,250 off the scale. A third would be due 31 frames after seen[61], at
  // seen[92], so 95 draws are enough to show that it does not come.
  u32 seen[95];
  for (u32& s : seen) {
    VxPerfMeterDraw();
    s = D_803519C8;
  }
  EXPECT_EQ(seen[29], 3000000u) << "held for 30 frames";
  EXPECT_EQ(seen[30], 2218750u);
  EXPECT_EQ(seen[60], 2218750u);
  EXPECT_EQ(seen[61], 1437500u) << "and again 31 frames later";
  EXPECT_EQ(seen[94], 1437500u) << "no drop below 1,736,110";
}
