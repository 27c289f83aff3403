// The software mixers over the console's audio ring: the wrap at its end,
// unclamped sums, the pair mixer's 16-bit adds, the effect mixer's packed
// lanes, the voice it leaves out, the mute, and the shared helpers.
#include "gamea/console/hlv_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace HLV_NS;

namespace {

// Sample bytes for the tests, well away from the records.
constexpr u32 kSamples = 0x80100000;

u8* ring() { return D_803747D0; }
// A frame takes four bytes in the ring, a big-endian left value and then the right one. The offset
// o is in bytes and should be a multiple of four.
s16 left_at(u32 o) { return s16(hlv_be16(ring() + o)); }
s16 right_at(u32 o) { return s16(hlv_be16(ring() + o + 2)); }

// A sample of n bytes of one value at kSamples + off; its console address.
u32 constant(u32 off, s8 value, u32 n = 4096) {
  // The mask turns a console address into an offset within the 8 MiB image: 0x80100000 becomes
  // 0x100000.
  memset(hlv_rdram + (kSamples & 0x7FFFFF) + off, u8(value), n);
  return kSamples + off;
}

class VxMix : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(ring(), 0, VX_RING_BYTES);
    // Every record points at silence with a zero step and zero volume, so only the records a test
    // fills in can be heard or moved.
    const u32 zero = constant(0x8000, 0);
    for (u32 c = 0; c < VX_MUSIC_CHANNELS; ++c) D_802A4798[c] = {zero, 0, 0, 0, 0};
    for (u32 v = 0; v < VX_SFX_VOICES; ++v) D_802A4920[v] = {zero, 0, 0, 0, 0};
    // The mask clears the lowest bit of each 16-bit half of a packed pair of values, which is why
    // the effect tests expect even results.
    D_802A4918 = D_802A491C = 0xFFFEFFFEu;
    D_802A49B0 = 0;
    D_802A4790 = 0;
    HLV_ENTRY(music_mute)(0);
  }
};

}  // namespace

TEST_F(VxMix, MusicWrapsAtTheRingEnd) {
  D_802A4798[0] = {constant(0, 1), 0, 1ull << 32, 5, 64};
  // Marker bytes lie just behind the spot where the wrapped mix must stop, so writing too much at
  // the ring's start shows.
  memset(ring() + 8, 0x55, 16);
  // 16 bytes are four frames: two fill the last 8 bytes of the ring and two land at its start.
  D_802A4790 = VX_RING_BYTES - 8;
  VxMixMusic(ring(), 16);
  EXPECT_EQ(D_802A4790, 8u) << "n - 8 past the start";
  for (u32 o : {VX_RING_BYTES - 8, VX_RING_BYTES - 4, 0u, 4u}) {
    EXPECT_EQ(left_at(o), 5) << o;
    EXPECT_EQ(right_at(o), 0) << o;
  }
  EXPECT_EQ(ring()[8], 0x55) << "nothing past the mixed bytes";
  EXPECT_EQ(D_802A4798[0].pos, kSamples + 4) << "four frames advance the position by four";
}

TEST_F(VxMix, MusicSumsWithoutClamping) {
  const u32 low = constant(0, -128);
  // Channels 0, 2 and 4 all feed the left side. Each gives -128 * 64 = -8192, and the three add up
  // to -24576, which is 0xA000 as 16 bits. Their step is 0, so they stay on one byte.
  for (u32 c : {0u, 2u, 4u}) D_802A4798[c] = {low, 0, 0, 64, 64};
  D_802A4798[1] = {constant(4096, 3), 0, 1ull << 31, 2, 64};  // half-speed: two frames per byte
  VxMixMusic(ring(), 8);
  EXPECT_EQ(u16(left_at(0)), 0xA000u);
  EXPECT_EQ(right_at(0), 6);
  // Two half steps of 1 << 31 carry the 32-bit fraction back to 0 and move the position by exactly
  // one byte.
  EXPECT_EQ(D_802A4798[1].frac, 0u);
  EXPECT_EQ(D_802A4798[1].pos, kSamples + 4096 + 1);
}

TEST_F(VxMix, MusicMuteWritesZerosAndStillAdvances) {
  D_802A4798[0] = {constant(0, 9), 0, 1ull << 32, 3, 64};
  // The ring starts out non-zero, so the zeros checked below must have been written by the muted
  // mixer and not merely left there.
  memset(ring(), 0x7F, 16);
  HLV_ENTRY(music_mute)(1);
  VxMixMusic(ring(), 16);
  for (u32 o = 0; o < 16; o += 4) EXPECT_EQ(left_at(o), 0);
  EXPECT_EQ(D_802A4798[0].pos, kSamples + 4);
}

TEST_F(VxMix, PairAddsWithSixteenBitWrap) {
  D_802A4798[6] = {constant(0, 1), 0, 1ull << 32, 1, 64};
  D_802A4798[7] = {constant(4096, -2), 0, 1ull << 32, 3, 64};
  hlv_put_be16(ring(), 0x7FFF);
  hlv_put_be16(ring() + 2, 0x8000);
  // The call takes the console address of the pair's first record and mixes it with the one after
  // it. The left side gets 0x7FFF + 1 * 1 = 0x8000, the right side 0x8000 - 2 * 3 = 0x7FFA;
  // neither saturates.
  VxMixMusicVoice(ring(), 4, hlv_addr32(&D_802A4798[6]));
  EXPECT_EQ(u16(left_at(0)), 0x8000u);
  EXPECT_EQ(u16(right_at(0)), 0x7FFAu);
  EXPECT_EQ(D_802A4790, 4u);
  VxMixMusicVoice(ring(), 4, 0x90000000u);  // a record outside the image does nothing
  EXPECT_EQ(D_802A4790, 4u);
}

TEST_F(VxMix, EffectLanesFollowTheMaskFormula) {
  // The volume packs both sides into one word. In the first case 3 * 65536 - 1 is 0x0002FFFF, and
  // clearing the low bit of each half leaves 0x0002FFFE: left 2, right -2.
  struct {
    s8 sample;
    u32 volume;
    s16 first[2], second[2];
  } const cases[] = {
      {1, 3 * 65536 - 1, {2, -2}, {2, -2}},  // left 3, right -1
      {-1, 1, {-4, -4}, {-2, -2}},           // v = -1: the borrow reaches the high frame
  };
  for (const auto& c : cases) {
    // The ring is cleared for each case so that one result cannot leak into the next.
    memset(ring(), 0, 64);
    D_802A4920[0] = {constant(0, c.sample), 0, 1ull << 32, c.volume, 0};
    VxMixSfx(ring(), 8, 0);
    EXPECT_EQ(left_at(0), c.first[0]);
    EXPECT_EQ(right_at(0), c.first[1]);
    EXPECT_EQ(left_at(4), c.second[0]);
    EXPECT_EQ(right_at(4), c.second[1]);
  }
}

TEST_F(VxMix, EffectsWrapAndLeaveVoiceFiveOut) {
  // Voice 5 gets a loud sample, a full step and a volume, so silence here can only mean that the
  // mixer passes it over.
  D_802A4920[5] = {constant(0, 100), 0, 1ull << 32, 0x00200020, 0x00200020};
  VxMixSfx(ring(), 64, VX_RING_BYTES - 32);
  for (u32 i = 0; i < VX_RING_BYTES; ++i) ASSERT_EQ(ring()[i], 0) << i;
  EXPECT_EQ(D_802A4920[5].pos, kSamples) << "voice 5 is not even advanced";
  // Voice 0's layer adds a second sample at the layer offset.
  D_802A4920[0] = {constant(0, 2), 0, 1ull << 32, 0x00010001, 0};
  // The layer's sample lies 0x2000 bytes after the voice's own, the distance that is put into
  // D_802A49B0 next.
  constant(0x2000, 5);
  D_802A49B0 = 0x2000;
  VxMixSfx(ring(), 16, VX_RING_BYTES - 8);
  EXPECT_EQ(left_at(VX_RING_BYTES - 8), 6) << "(2 + 5) with the lowest bit cleared";
  EXPECT_EQ(left_at(0), 6) << "the second pair lands at the ring's start";
  // Effects take one sample for two frames: 16 bytes hold four frames, but the position moves by
  // 2, where the music mixer would move by 4.
  EXPECT_EQ(D_802A4920[0].pos, kSamples + 2);
}

// Values in range are cut toward zero. Everything else, NaN included, gives 0x7FFFFFFF, even
// -3.0e9, so a large negative input comes out positive.
TEST(VxMixHelpers, FloatToInt) {
  struct {
    f32 x;
    s32 v;
  } const cases[] = {{-2.5f, -2},
                     {2.9f, 2},
                     {-3.0e9f, 0x7FFFFFFF},
                     {3.0e9f, 0x7FFFFFFF},
                     {std::numeric_limits<f32>::infinity(), 0x7FFFFFFF},
                     {std::numeric_limits<f32>::quiet_NaN(), 0x7FFFFFFF}};
  for (const auto& c : cases) EXPECT_EQ(VxFloatToInt(c.x), c.v) << c.x;
}

TEST(VxMixHelpers, FillAndCopy) {
  // The 64 bytes beyond 65,536 show whether the longest fill runs over its end.
  static u8 buf[65536 + 64];
  memset(buf, 0, sizeof buf);
  VxFill64(buf, 1, 0x11223344);
  EXPECT_EQ(hlv_be32(buf + 60), 0x11223344u);
  EXPECT_EQ(buf[64], 0) << "len 1 fills 64 bytes";
  VxFill64(buf, 0, 0xAABBCCDD);
  EXPECT_EQ(hlv_be32(buf + 65532), 0xAABBCCDDu) << "len 0 fills 65,536 bytes";
  EXPECT_EQ(buf[65536], 0);
  u8 dst[16];
  memset(hlv_rdram + 0x1000, 7, 16);
  EXPECT_EQ(VxCopy16(dst, 0x80001000), hlv_rdram + 0x1000);
  EXPECT_EQ(dst[15], 7);
  // 0x807FFFF8 + 16 is 0x80800008, eight bytes past the image. The refused copy also clears dst,
  // which still held sevens from the copy above.
  EXPECT_EQ(VxCopy16(dst, 0x807FFFF8), nullptr) << "16 bytes across the image's end";
  EXPECT_EQ(dst[0], 0);
}
