// The pad records: action bits, edges and consume, the race control layouts
// with their thresholds, recording then playback, the stick's menu repeat,
// the rumble duty cycles, and records that point outside console memory.
#include "gamea/console/hlv_pad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamea/console/hlv_pak.h"
#include "gamea/race/vx_race.h"

using namespace HLV_NS;

namespace {

class HlvPads : public testing::Test {
 protected:
  // The records are shared by all tests, so each test starts with them initialised anew and with
  // no race mode set.
  void SetUp() override {
    for (s32 i = 0; i < 4; i++) VxPadInit(hlv_pad_rec(i));
    VxModeSet(nullptr);
  }
  // Maps a sample of port 0 into its record.
  VxPadState* map(u16 buttons, s8 x = 0, s8 y = 0, u8 error = 0) {
    D_8031A3E0[0] = hlv_cont_pad{buttons, x, y, error, 0};
    VxPadMapRead(hlv_pad_rec(0));
    return hlv_pad_rec(0);
  }
};

// Only the one byte at addr is checked. Callers that index further must keep to the image
// themselves.
u8* ram(u32 addr) { return static_cast<u8*>(hlv_rdram_span(addr, 1)); }

}  // namespace

TEST_F(HlvPads, InitPointsEachRecordAtItsPortsSample) {
  for (s32 i = 0; i < 4; i++) {
    EXPECT_EQ(hlv_pad_rec(i)->port, i);
    // Samples are packed 6 bytes apart, so port 3 reads from 0x8031A3E0 + 18.
    EXPECT_EQ(hlv_pad_rec(i)->sample, 0x8031A3E0u + 6 * u32(i));
  }
  EXPECT_EQ(hlv_addr32(hlv_pad_rec(1)), 0x8036A8E0u + 348);
}

TEST_F(HlvPads, ButtonsBecomeActionBits) {
  const struct {
    u16 button;
    u32 bit;
  } map_[] = {{0x8000, 0x10},  {0x4000, 0x20},  {0x2000, 0x8000}, {0x1000, 0x4000}, {0x0800, 0x8},
              {0x0400, 0x2},   {0x0200, 0x4},   {0x0100, 0x1},    {0x0020, 0x1000}, {0x0010, 0x2000},
              {0x0008, 0x100}, {0x0004, 0x400}, {0x0002, 0x800},  {0x0001, 0x200},  {0x00C0, 0}};
  for (const auto& m : map_) EXPECT_EQ(map(m.button)->pressed, m.bit) << std::hex << m.button;
  // A full deflection is 70: 100 / 70 is held at 1, and -35 / 70 gives -0.5.
  VxPadState* p = map(0, 100, -35);
  EXPECT_EQ(p->x, 1.0f);
  EXPECT_EQ(p->y, -0.5f);
  EXPECT_EQ(p->no_controller, 0);

  // Error 8 means no controller. The buttons and stick values passed along with it must not reach
  // the record.
  p = map(0x8000, 40, 40, 8);
  EXPECT_EQ(p->no_controller, 1);
  EXPECT_EQ(p->pressed, 0u);
  EXPECT_EQ(p->x, 0.0f);
  EXPECT_EQ(D_8031A3E0[0].buttons, 0) << "the sample is cleared too";
  p = map(0x8000, 40, 40, 4);
  EXPECT_EQ(p->no_controller, 0) << "another error: a controller, but no input";
  EXPECT_EQ(p->pressed, 0u);
}

TEST_F(HlvPads, ConsumedBitsStayOutUntilReleased) {
  VxPadState* p = map(0x8000 | 0x4000);  // A and B
  // Every round maps first and works out the edges second; the consumed bits are kept out or
  // released in that second step, so the order matters.
  VxPadEdges(p);
  // Pressed was 0x30 for both buttons. Taking out 0x10 leaves B alone with 0x20.
  VxPadConsume(p, 0x10);
  EXPECT_EQ(p->pressed, 0x20u);
  map(0x8000 | 0x4000);
  VxPadEdges(p);
  EXPECT_EQ(p->pressed, 0x20u) << "A is still held and consumed";
  // One round with A up is enough to drop its consumed bit, while B stays held throughout.
  map(0x4000);
  VxPadEdges(p);
  EXPECT_EQ(p->consumed, 0u);
  map(0x8000 | 0x4000);
  VxPadEdges(p);
  EXPECT_EQ(p->pressed, 0x30u) << "pressed again after the release";
  VxPadConsume(p, 0x1);  // not pressed: nothing consumed
  EXPECT_EQ(p->consumed, 0u);
}

TEST_F(HlvPads, RaceLayoutsAndTheirThresholds) {
  const u16 A = 0x8000, B = 0x4000, Z = 0x2000, DU = 0x0800, DD = 0x0400, DL = 0x0200, DR = 0x0100, L = 0x20,
            R = 0x10, CU = 0x8, CD = 0x4, CL = 0x2, CR = 0x1;
  // Neighbouring rows straddle a limit. In layout 0 with A held, y = -64 gives 0x10000 and -65
  // adds 0x20000. In layout 3 the stick drives: y must exceed 32 for 0x10000 and go below -16 for
  // 0x30000. A and B together give 0x90000 in layouts 0, 2 and 4, but in layout 1 each keeps its
  // own bit.
  const struct {
    u8 layout;
    u16 buttons;
    s8 x, y;
    u32 drive;  // pressed & 0xFFFF0000
    // Layout 2 steers with the D-pad only: right gives 80, left -80, both together 0, and the
    // stick's 50 has no effect. The other layouts take the stick's x as it is.
    s8 steer;
  } cases[] = {
      {0, A, 30, -64, 0x10000, 30},     {0, A, -30, -65, 0x30000, -30}, {0, B, 0, 0, 0x40000, 0},
      {0, A | B, 0, 0, 0x90000, 0},     {0, Z | R | L, 0, 0, 0x300000, 0},
      {0, CU | CD | CL | CR, 0, 0, 0xD000000, 0},
      {4, L, 0, 0, 0x200000, 0},        {4, Z, 0, 0, 0, 0},               {4, A | B, 5, 0, 0x90000, 5},
      {1, A | B, 0, -70, 0x70000, 0},   {1, CD, 0, 0, 0x80000, 0},        {1, CU | CR | CL, 0, 0, 0xD000000, 0},
      {1, Z | R, 0, 0, 0x300000, 0},
      {2, DR, 50, 0, 0, 80},            {2, DL, 50, 0, 0, -80},           {2, DR | DL, 50, 0, 0, 0},
      {2, A | DD, 0, -80, 0x30000, 0},  {2, A | B, 0, 0, 0x90000, 0},     {2, R | L, 0, 0, 0x300000, 0},
      {2, CU | CD | CL, 0, 0, 0xD000000, 0},
      {3, 0, 7, 20, 0, 7},              {3, 0, 0, 32, 0, 0},              {3, 0, 0, 33, 0x10000, 0},
      {3, 0, 0, 40, 0x10000, 0},        {3, 0, 0, -16, 0, 0},             {3, 0, 0, -17, 0x30000, 0},
      {3, 0, 0, -20, 0x30000, 0},       {3, Z, 0, 40, 0x90000, 0},        {3, Z, 0, 0, 0x40000, 0},
      {3, A, 0, 0, 0x200000, 0},        {3, DD, 0, 0, 0x200000, 0},       {3, B | DU, 0, 0, 0x100000, 0},
      {3, CU | CD | CL, 0, 0, 0xD000000, 0},
  };
  // Driving bits and steering are mapped only while this race tick is the current mode.
  VxModeSet(VxRaceTick);
  for (const auto& c : cases) {
    hlv_pad_rec(0)->layout = c.layout;
    // 99 occurs in no row, so a mapping that fails to write the steering byte is noticed.
    hlv_pad_rec(0)->steer_byte = 99;
    VxPadState* p = map(c.buttons, c.x, c.y);
    EXPECT_EQ(p->pressed & 0xFFFF0000u, c.drive) << "layout " << int(c.layout) << " buttons " << std::hex << c.buttons
                                                 << " y " << std::dec << int(c.y);
    EXPECT_EQ(p->steer_byte, c.steer) << "layout " << int(c.layout) << " buttons " << std::hex << c.buttons;
    // Steering is the byte over 70, limited to the range -1 to 1: 30 gives about 0.43, and the
    // D-pad's 80 gives 1.
    EXPECT_EQ(p->steer, c.steer / 70.0f > 1 ? 1.0f : c.steer / 70.0f < -1 ? -1.0f : c.steer / 70.0f);
  }
  hlv_pad_rec(0)->layout = 9;  // no such layout: no driving bits, steering kept
  hlv_pad_rec(0)->steer_byte = 99;
  EXPECT_EQ(map(A, 30)->pressed, 0x10u);
  EXPECT_EQ(hlv_pad_rec(0)->steer_byte, 99);
  VxModeSet(nullptr);
  // The layout is valid again, so the missing driving bits and the untouched steering byte can
  // only come from the mode.
  hlv_pad_rec(0)->layout = 0;
  EXPECT_EQ(map(A | Z, 30)->pressed, 0x8010u) << "outside races only the action bits";
  EXPECT_EQ(hlv_pad_rec(0)->steer_byte, 99);
}

TEST_F(HlvPads, RecordingThenPlaybackGivesTheSameRecords) {
  const u32 kBuf = 0x801A6000, kBuf2 = 0x801B5000;
  // The filler makes any byte written past a recording's end visible.
  memset(ram(kBuf), 0xEE, 32);
  memset(ram(kBuf2), 0xEE, 32);
  VxModeSet(VxRaceTick);
  VxPadState* p = hlv_pad_rec(0);
  p->rec_buf[0] = kBuf;
  // A record is two bytes. The tenth fills bytes 18 and 19; an eleventh would need byte 21, which
  // is outside, so the position stops at 20.
  p->rec_end[0] = 21;  // an odd end: the tenth record is the last that fits
  p->rec_buf[1] = kBuf2;
  p->rec_end[1] = 8;
  p->play_buf = kBuf2;  // ignored while recording
  p->play_end = 8;
  std::vector<std::pair<s8, u32>> recorded;
  for (s32 i = 0; i < 12; i++) {
    const u16 b = (i % 2 ? 0x8000 : 0) | (i % 3 ? 0x2000 : 0) | (i == 4 ? 0x0010 : 0);
    D_8026FF10 = i == 6;  // paused: the record is written but the position stays
    map(b, s8(i * 10 - 50), s8(i == 3 ? -70 : 0));
    // The paused record is left out because the next one overwrites it. The mask keeps bits 16 to
    // 21, the six driving bits that a recording stores.
    if (i != 6) recorded.push_back({p->steer_byte, p->pressed & 0x3F0000});
  }
  D_8026FF10 = 0;
  EXPECT_EQ(p->rec_pos[0], 20);
  EXPECT_EQ(ram(kBuf)[20], 0xEE) << "nothing past the end";
  EXPECT_EQ(p->rec_pos[1], 8);
  EXPECT_EQ(ram(kBuf2)[8], 0xEE);
  EXPECT_EQ(p->play_pos, 0);
  // The second record was made with i = 1, so x was 1 * 10 - 50 = -40.
  EXPECT_EQ(ram(kBuf)[2], u8(-40)) << "the steering byte, then";
  EXPECT_EQ(ram(kBuf)[3], 0x21) << "driving bits 16 .. 21 (A and Z)";

  // Playback is ignored while a recording buffer is set, so both have to be cleared before the
  // play buffer can take effect.
  p->rec_buf[0] = p->rec_buf[1] = 0;
  p->play_buf = kBuf;
  p->play_pos = 0;
  p->play_end = 20;
  for (s32 i = 0; i < 12; i++) {
    // The live x of 77 differs from every recorded value, so steering that came from the stick
    // would fail the comparison.
    VxPadState* q = map(i % 2 ? 0x4000 : 0, 77, 0);  // live input does not steer
    if (i < 10) {
      EXPECT_EQ(q->steer_byte, recorded[size_t(i)].first) << i;
      EXPECT_EQ(q->pressed & 0x3F0000, recorded[size_t(i)].second) << i;
    } else {
      EXPECT_EQ(q->steer_byte, 0) << "past the end";
      EXPECT_EQ(q->pressed & 0x3F0000, 0u);
    }
    EXPECT_EQ(q->pressed & 0xFFFF, i % 2 ? 0x20u : 0u) << "the action bits stay live";
  }
}

TEST_F(HlvPads, MenuRepeatFromTheStick) {
  D_802AB418 = 0.5f;
  D_802AB414 = 0.3f;
  D_802AB420 = -0.5f;
  D_802AB41C = -0.3f;
  // Each call counts as 10 ms, so the 500 ms delay is 50 frames and the 200 ms repeat 20 frames.
  D_8028AADC = 10;
  VxPadState* p = hlv_pad_rec(0);
  const u32 addr = hlv_addr32(p);
  // Holds the stick for a number of frames and returns those in which the direction's bit
  // appeared. Pressed is cleared each frame so that an old bit cannot count twice. The repeat
  // state lives on between calls, so the expectations below depend on their order.
  auto steps = [&](f32 x, f32 y, s32 frames, u32 bit) {
    std::vector<s32> at;
    for (s32 f = 0; f < frames; f++) {
      p->x = x;
      p->y = y;
      p->pressed = 0;
      VxPadStickToButtons(addr);
      EXPECT_EQ(p->pressed & ~bit, 0u);
      if (p->pressed & bit) at.push_back(f);
    }
    return at;
  };
  EXPECT_EQ(steps(0, 0.8f, 100, 0x8), (std::vector<s32>{0, 50, 70, 90})) << "at once, at 500 ms, then every 200 ms";
  // The last step came at frame 90 of the 100 above. Ten of its 20 frames have passed, so the next
  // step falls on frame 10 here.
  EXPECT_EQ(steps(0, 0.4f, 20, 0x8), (std::vector<s32>{10})) << "above the release threshold it repeats on";
  EXPECT_EQ(steps(0, 0.2f, 3, 0x8), (std::vector<s32>{})) << "below it, the repeat stops at once";
  EXPECT_EQ(steps(0, 0.4f, 60, 0x8), (std::vector<s32>{})) << "and starts again only past the press threshold";
  EXPECT_EQ(steps(0, -0.8f, 51, 0x2), (std::vector<s32>{0, 50}));
  EXPECT_EQ(steps(0.8f, 0, 51, 0x1), (std::vector<s32>{0, 50}));
  EXPECT_EQ(steps(-0.8f, 0, 1, 0x4), (std::vector<s32>{0}));
  D_8028AADC = 0x7FFFFFFF;  // a wild frame time still only fires the step
  // The stick was already held left in the call before, so even the step at frame 0 comes from the
  // elapsed time and not from a new press. A sum that overflowed would lose these steps.
  EXPECT_EQ(steps(-0.8f, 0, 3, 0x4), (std::vector<s32>{0, 1, 2}));
}

TEST_F(HlvPads, RumbleDutyCycles) {
  hlv_rumble_inserted = 1;  // answers on port 0 only
  D_802A4BE8 = 1;
  D_802A4BEC[0] = D_802A4BEC[1] = 1;
  VxRumbleUpdate();
  EXPECT_EQ(D_802A4BEC[0], 0) << "outside races every motor goes off";
  EXPECT_EQ(D_802A4BEC[1], 0);
  EXPECT_EQ(D_8031B1E8[0], 1) << "and the rumble pak is found again";
  EXPECT_EQ(D_8031B1E8[1], 0);

  VxModeSet(VxRaceTick);
  D_8026FF18 = 1;
  // The vehicle is linked to pad record 0, through which the playback check further down finds the
  // car's play buffer.
  hlv_ptr32_as<u32>(HLV_VEHICLE_BASE + HLV_VEHICLE_PAD)[0] = hlv_addr32(hlv_pad_rec(0));
  D_802A4BEC[0] = 1;
  D_802A4BF4[0] = 2;  // on for 2 calls
  D_802A4BF8[0] = 3;  // off for 3
  D_802A4C00[0] = 10;
  std::string phases;
  for (s32 i = 0; i < 10; i++) {
    VxRumbleUpdate();
    phases += char('0' + D_802A4BF0[0]);
    // The motor's flag must hold through nine calls; the tenth uses up the duration and clears it.
    if (i < 9) {
      EXPECT_EQ(D_802A4BEC[0], 1) << i;
    }
  }
  // Two calls on and three off make a cycle of five, so the duration of 10 covers exactly two
  // cycles.
  EXPECT_EQ(phases, "1100011000");
  EXPECT_EQ(D_802A4BEC[0], 0) << "the duration ran out";
  EXPECT_EQ(D_802A4BFC[0], 0);

  D_802A4BEC[0] = 1;
  D_802A4C00[0] = 10;
  // A non-zero play buffer alone marks the car as played back; nothing is read from it here.
  hlv_pad_rec(0)->play_buf = 0x80197000;
  VxRumbleUpdate();
  EXPECT_EQ(D_802A4BF0[0], 0) << "no rumble for a car that plays back input";
  hlv_pad_rec(0)->play_buf = 0;
  D_802A4BE8 = 0;
  VxRumbleUpdate();
  EXPECT_EQ(D_802A4BF0[0], 0) << "nothing while a pad read is pending";
  // Reads are marked as done again, so that the stop below is due to the pause and not to the
  // pending read.
  D_802A4BE8 = 1;
  D_8026FF10 = 1;
  VxRumbleUpdate();
  EXPECT_EQ(D_802A4BEC[0], 0) << "a paused race stops the motor";
  D_8026FF10 = 0;

  // With the counter at 63 the next call is the one that probes. The pak is pulled out first, so
  // the 1 found earlier must turn into 0.
  D_802A4C08 = 63;
  hlv_rumble_inserted = 0;
  VxRumbleUpdate();
  EXPECT_EQ(D_8031B1E8[0], 0) << "every 64th call the paks are probed again";
}

TEST_F(HlvPads, RecordsPointingOutsideConsoleMemoryStop) {
  EXPECT_DEATH(VxPadStickToButtons(0x12345678), "hlv: a pad record at 12345678 lies outside console memory");
  hlv_pad_rec(0)->sample = 0x80800000;
  EXPECT_DEATH(VxPadMapRead(hlv_pad_rec(0)), "hlv: a pad record's controller sample at 80800000 lies outside");
  // The bad sample address was set in this process and not in the death-test child, so the record
  // is initialised again before the next case.
  VxPadInit(hlv_pad_rec(0));
  VxModeSet(VxRaceTick);
  // The first byte of the recording is the last one of the image, so a check of the start address
  // alone would pass; the record's second byte is what lies outside.
  hlv_pad_rec(0)->rec_buf[0] = 0x807FFFFF;
  hlv_pad_rec(0)->rec_end[0] = 100;
  EXPECT_DEATH(map(0), "hlv: a pad recording at 807FFFFF lies outside console memory");
}

TEST(HlvPadData, TheDataImagesPadGlobalsAreLiftedInHostOrder) {
  std::vector<u8> image(HLV_DATA_SIZE);
  // Stores the lowest width bytes of v at a console address, highest byte first, as the data image
  // holds them.
  auto be = [&](u32 addr, u32 v, u32 width) {
    for (u32 i = 0; i < width; i++) image[addr - HLV_DATA_START + i] = u8(v >> (8 * (width - 1 - i)));
  };
  auto bits = [](f32 f) {
    u32 u;
    memcpy(&u, &f, 4);
    return u;
  };
  be(0x802AB414, bits(0.3f), 4);
  be(0x802AB418, bits(0.5f), 4);
  be(0x802AB41C, bits(-0.3f), 4);
  be(0x802AB420, bits(-0.5f), 4);
  be(0x8028AADC, 16, 4);
  be(0x8026FF18, 3, 4);
  be(0x802A4BF4, 0x0102, 2);
  // This address is two bytes into D_802A4C00, so the value must turn up in element 1: the array
  // is swapped per 16-bit element and not as whole words.
  be(0x802A4C02, 0x0304, 2);
  be(0x802A4C08, 0x05060708, 4);
  hlv_romdata = image.data();
  hlv_romdata_end = image.data() + image.size();
  // The image pointers are set first, then the addresses are prepared, and only then are the
  // globals lifted out of the image.
  hlv_addr_init();
  hlv_lift();
  EXPECT_EQ(D_802AB414, 0.3f);
  EXPECT_EQ(D_802AB418, 0.5f);
  EXPECT_EQ(D_802AB41C, -0.3f);
  EXPECT_EQ(D_802AB420, -0.5f);
  EXPECT_EQ(D_8028AADC, 16);
  EXPECT_EQ(D_8026FF18, 3);
  EXPECT_EQ(D_802A4BF4[0], 0x0102);
  EXPECT_EQ(D_802A4C00[1], 0x0304);
  EXPECT_EQ(D_802A4C08, 0x05060708u);
  // The image is a local vector, so the global pointers are cleared before its memory is freed.
  hlv_romdata = hlv_romdata_end = nullptr;
}
