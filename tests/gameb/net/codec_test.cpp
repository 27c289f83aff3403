// The race packets' bit streams and the car-state codec: the fixed-point
// pairs, the two network encodings with the delta's pages, the replay
// record and the interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gameb/net/bitstream.h"
#include "gameb/net/carstate.h"

using namespace VX_NS;

namespace {

// The writer counts whole bytes in length and the bits of an open byte in bits; VxCountedTotal
// counts an open byte as a full one, so 10 bits give 1, 2 and a total of 2.
TEST(BitStream, BitsGoMostSignificantFirstAndByteFieldsCloseAPartByte) {
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  VxBitStreamWriteBits_1006D0B0(&w, 0x5, 3);   // 101
  VxBitStreamWriteBits_1006D0B0(&w, 0x3F, 7);  // 0111111: straddles into byte 1
  // A write of no bits must leave the position alone, as must the matching read below.
  VxBitStreamWriteBits_1006D0B0(&w, 0, 0);
  EXPECT_EQ(w.length, 1u);
  EXPECT_EQ(w.bits, 2u);
  EXPECT_EQ(VxCountedTotal(&w), 2u);
  VxBitStreamWriteU16(&w, 0xBEEF);
  VxBitStreamWriteU24(&w, 0x123456);
  VxBitStreamWriteU32(&w, 0x89ABCDEF);
  VxBitStreamWriteU8(&w, 0x7F);
  // The first ten bits are 101 01111 and 11, so they fill 0xAF and the top of 0xC0. The 16-bit
  // field then starts on a fresh byte, leaving six zero bits behind.
  const uint8_t want[] = {0xAF, 0xC0, 0xBE, 0xEF, 0x12, 0x34, 0x56, 0x89, 0xAB, 0xCD, 0xEF, 0x7F};
  ASSERT_EQ(VxCountedTotal(&w), sizeof want);
  EXPECT_EQ(memcmp(VxStateGetField10(&w), want, sizeof want), 0);

  VxBitStream r;
  VxBitStreamInit(&r, want, sizeof want);
  EXPECT_EQ(VxBitStreamReadBits(&r, 3), 5u);
  EXPECT_EQ(VxBitStreamReadBits(&r, 7), 0x3Fu);
  EXPECT_EQ(VxBitStreamReadBits(&r, 0), 0u);
  // The reader has to drop the same six bits as the writer did, or every later field would be
  // shifted.
  EXPECT_EQ(VxBitStreamReadU16(&r), 0xBEEFu);
  EXPECT_EQ(VxBitStreamReadU24(&r), 0x123456u);
  EXPECT_EQ(VxBitStreamReadS32(&r), int32_t(0x89ABCDEF));
  EXPECT_FALSE(VxBitStreamAtEnd(&r));
  EXPECT_EQ(VxBitStreamReadU8(&r), 0x7Fu);
  EXPECT_TRUE(VxBitStreamAtEnd(&r));

  // A cleared writer starts again; alignment closes a part byte.
  VxObjClear(&w);
  VxBitStreamWriteBits_1006D0B0(&w, 1, 1);
  VxBitStreamAlignWrite(&w);
  EXPECT_EQ(w.length, 1u);
  EXPECT_EQ(w.bits, 0u);
  EXPECT_EQ(w.buffer[0], 0x80);
}

TEST(BitStream, NothingIsReadPastTheSizeAndTheWriterStopsAtItsBuffer) {
  // The reader sees 2 of the 4 bytes: everything past them reads 0.
  const uint8_t data[4] = {0xFF, 0x81, 0xFF, 0xFF};
  VxBitStream r;
  VxBitStreamInit(&r, data, 2);
  EXPECT_EQ(VxBitStreamReadBits(&r, 12), 0xFF8u);
  EXPECT_TRUE(VxBitStreamAtEnd(&r));  // the part byte counts as read
  // Four bits are left of 0x81, 0001, and four zeros stand in for the missing ones: 0001 0000.
  EXPECT_EQ(VxBitStreamReadBits(&r, 8), 0x10u);
  EXPECT_TRUE(VxBitStreamAtEnd(&r));
  EXPECT_EQ(VxBitStreamReadU24(&r), 0u);
  EXPECT_EQ(VxBitStreamReadS32(&r), 0);
  EXPECT_LE(r.pos, r.size);
  VxBitStreamInit(&r, data, 2);
  VxBitStreamReadBits(&r, 1);
  VxBitStreamSkipBytes(&r, 100);
  // The skip ends at the size, not at 100, so later reads still find the end.
  EXPECT_EQ(r.pos, 2u);
  EXPECT_EQ(VxBitStreamReadBits(&r, 32), 0u);

  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  // Both kinds of write are tried against the limit: the bytes run past 512, and the bit writes
  // then start on a full buffer.
  for (int i = 0; i < 600; ++i) VxBitStreamWriteU8(&w, 0xAA);
  for (int i = 0; i < 100; ++i) VxBitStreamWriteBits_1006D0B0(&w, 0xFFFFFFFF, 32);
  EXPECT_EQ(w.length, 512u);
}

// The fixed-point pairs on the values of the codec's edge cases.
TEST(CarStateCodec, FixedPointPairs) {
  // Each case packs in, compares the integer code, then unpacks that code. For example, 2100 *
  // 8192 is 17203200, above the 24-bit maximum of 16777215, so x comes back just under 2048. The
  // pairs with Neg in their names scale by a negative factor: 0.5 * -32768 gives -16384, and steer
  // -1 gives 128, which is cut to 31.
  struct Case {
    const char* name;
    int32_t (*pack)(float);
    float (*unpack)(uint32_t);
    float in;
    int32_t code;
    float out;
  } cases[] = {
      {"U24Q13 zero", VxFixPackU24Q13, VxFixUnpackU32Q13, 0.0f, 0, 0.0f},
      {"S24Q1 zero", VxFixPackS24Q1, VxFixUnpackS24Q1, 0.0f, 0, 0.0f},
      {"S16Q7 zero", VxFixPackS16Q7, VxFixUnpackS16Q7, 0.0f, 0, 0.0f},
      {"S16Q8 zero", VxFixPackS16Q8, VxFixUnpackS16Q8, 0.0f, 0, 0.0f},
      {"S16Q15Neg zero", VxFixPackS16Q15Neg, VxFixUnpackS16Q15Neg, 0.0f, 0, 0.0f},
      {"S6Q7Neg zero", VxFixPackS6Q7Neg, VxFixUnpackS6Q7Neg, 0.0f, 0, 0.0f},
      {"S8Q3 zero", VxFixPackS8Q3, VxFixUnpackS8Q3, 0.0f, 0, 0.0f},
      {"angle zero", VxFixPackU8Angle, VxFixUnpackU8Angle, 0.0f, 0, 0.0f},
      {"range zero", VxFixPackU8Range, VxFixUnpackU8Range, 0.0f, 0, 400.0f},
      {"level zero", VxFixPackLevel, VxFixUnpackLevel, 0.0f, 0, 0.0f},
      {"quaternion 0.5", VxFixPackS16Q15Neg, VxFixUnpackS16Q15Neg, 0.5f, -16384, 0.5f},
      {"angle 359.6", VxFixPackU8Angle, VxFixUnpackU8Angle, 359.58984375f, 255, 359.58984375f},
      {"angle 360", VxFixPackU8Angle, VxFixUnpackU8Angle, 360.0f, 255, 359.58984375f},
      {"range 8000", VxFixPackU8Range, VxFixUnpackU8Range, 8000.0f, 63, 8000.0f},
      {"range below 400", VxFixPackU8Range, VxFixUnpackU8Range, 100.0f, 0, 400.0f},
      {"level 170", VxFixPackLevel, VxFixUnpackLevel, 170.0f, 1, 170.0f},
      {"level 212.9", VxFixPackLevel, VxFixUnpackLevel, 212.9f, 2, 212.0f},
      {"level 213", VxFixPackLevel, VxFixUnpackLevel, 213.0f, 3, 255.0f},
      {"x 2100", VxFixPackU24Q13, VxFixUnpackU32Q13, 2100.0f, 16777215, 16777215.0f / 8192.0f},
      {"x -3", VxFixPackU24Q13, VxFixUnpackU32Q13, -3.0f, 0, 0.0f},
      {"progress -1.5", VxFixPackS24Q1, VxFixUnpackS24Q1, -1.5f, -3, -1.5f},
      {"z -300", VxFixPackS16Q7, VxFixUnpackS16Q7, -300.0f, -32768, -256.0f},
      {"steer 0.25", VxFixPackS6Q7Neg, VxFixUnpackS6Q7Neg, 0.25f, -32, 0.25f},
      {"steer -1", VxFixPackS6Q7Neg, VxFixUnpackS6Q7Neg, -1.0f, 31, -31.0f / 128.0f},
      // NaN codes as the packer's lowest input: the clamps' choice.
      {"x NaN", VxFixPackU24Q13, VxFixUnpackU32Q13, NAN, 0, 0.0f},
      {"z NaN", VxFixPackS16Q7, VxFixUnpackS16Q7, NAN, -32768, -256.0f},
      {"quaternion NaN", VxFixPackS16Q15Neg, VxFixUnpackS16Q15Neg, NAN, 32767, 32767.0f / -32768.0f},
      {"range NaN", VxFixPackU8Range, VxFixUnpackU8Range, NAN, 0, 400.0f},
      {"level NaN", VxFixPackLevel, VxFixUnpackLevel, NAN, 0, 0.0f},
      {"S8Q3 NaN", VxFixPackS8Q3, VxFixUnpackS8Q3, NAN, -128, -16.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t code = c.pack(c.in);
    EXPECT_EQ(code, c.code);
    // The comparison is exact, and a NaN result would fail it, since NaN equals nothing.
    EXPECT_EQ(c.unpack(uint32_t(code)), c.out);
  }
  // These clamps work on the float itself and can return the upper limit of 2048, which the 24-bit
  // code cannot reach.
  EXPECT_EQ(VxCarClampPosXY(NAN), 0.0f);
  EXPECT_EQ(VxCarClampPosXY(2100.0f), 2048.0f);
  EXPECT_EQ(VxCarClampPosZ(NAN), -256.0f);
  EXPECT_EQ(VxCarClampPosZ(300.0f), 256.0f);
  EXPECT_EQ(VxCarClampUnit(NAN), -1.0f);
  EXPECT_EQ(VxCarClampUnit(0.5f), 0.5f);
}

// A state with a value in every field the encodings carry.
VxCarState sample() {
  // Zeroing first matters for fields 16 to 18, which are not set below. Most positions and
  // quaternion parts are multiples of the coding steps so that they come back exactly, while 200
  // in field 32 lies between two levels and returns as 212.
  VxCarState s{};
  const float q[4] = {0.5f, -0.5f, 0.25f, -0.625f};
  memcpy(s.f, q, sizeof q);
  s.f[4] = 1000.5f, s.f[5] = 333.25f, s.f[6] = -12.5f;
  s.f[7] = 20.25f, s.f[8] = -3.5f, s.f[9] = 7.0f;
  s.f[10] = 2.0f, s.f[11] = -3.0f, s.f[12] = 1.0f;
  s.f[13] = 4.0f, s.f[14] = -0.125f, s.f[15] = 90.0f;
  for (int i = 19; i < 23; ++i) s.f[i] = float(i & 1);
  for (int i = 23; i < 27; ++i) s.f[i] = float(i - 20);
  s.f[27] = 128.0f, s.f[28] = 1.0f, s.f[29] = 0.0f, s.f[30] = 4321.5f, s.f[31] = 5000.0f;
  s.f[32] = 200.0f, s.f[33] = 255.0f;
  for (int i = 34; i < 40; ++i) s.f[i] = (i & 1) ? 128.0f : 0.0f;
  return s;
}

TEST(CarStateCodec, FullEncodingTakes187BitsInto24BytesAndComesBack) {
  const VxCarState s = sample();
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  VxCarStateEncode(&w, &s);
  // 23 whole bytes and 3 bits make 187, so the 24th byte is only partly used.
  EXPECT_EQ(w.length * 8 + w.bits, 187u);
  EXPECT_EQ(VxCountedTotal(&w), 24u);

  VxCarState d;
  // The filler tells a field that the decoder sets to 0, such as 9, from one it leaves alone, such
  // as 23.
  for (float& f : d.f) f = -7.0f;
  VxBitStream r;
  VxBitStreamInit(&r, w.data, VxCountedTotal(&w));
  VxCarStateDecode(&d, &r);
  EXPECT_TRUE(VxBitStreamAtEnd(&r));
  // Quaternion: the top 8 bits of the code; positions in steps of 1/64.
  EXPECT_EQ(d.f[0], 0.5f);
  EXPECT_EQ(d.f[3], -0.625f);
  EXPECT_EQ(d.f[4], 1000.5f);
  EXPECT_EQ(d.f[5], 333.25f);
  EXPECT_EQ(d.f[6], -12.5f);
  EXPECT_EQ(d.f[7], 20.25f);
  EXPECT_EQ(d.f[8], -3.5f);
  EXPECT_EQ(d.f[9], 0.0f);  // not sent
  EXPECT_EQ(d.f[10], 2.0f);
  EXPECT_EQ(d.f[11], -3.0f);
  EXPECT_EQ(d.f[13], 4.0f);
  EXPECT_EQ(d.f[14], -0.125f);
  // Only the upper four bits of the angle's code are sent, so the expected value goes through the
  // same mask instead of being 90.
  const float a = VxFixUnpackU8Angle(uint32_t(VxFixPackU8Angle(90.0f)) & 0xF0u);
  EXPECT_EQ(d.f[15], a);
  EXPECT_EQ(d.f[16], a);
  EXPECT_EQ(d.f[17], a + 35.0f);
  EXPECT_EQ(d.f[19], 1.0f);
  EXPECT_EQ(d.f[20], 0.0f);
  EXPECT_EQ(d.f[23], -7.0f);  // not sent: kept
  EXPECT_EQ(d.f[27], 128.0f);
  EXPECT_EQ(d.f[28], 1.0f);
  EXPECT_EQ(d.f[29], 0.0f);
  EXPECT_EQ(d.f[30], 4321.5f);
  EXPECT_EQ(d.f[31], VxFixUnpackU8Range(uint32_t(VxFixPackU8Range(5000.0f))));
  EXPECT_EQ(d.f[32], 212.0f);
  EXPECT_EQ(d.f[33], 255.0f);
  for (int i = 34; i < 40; ++i) EXPECT_EQ(d.f[i], (i & 1) ? 128.0f : 0.0f) << i;

  // The wheel angle near the top wraps below 360.
  VxCarState t = s;
  // The decoded angle has to be at least 325 for the added 35 to reach 360; 350 leaves room for
  // the coarse code.
  t.f[15] = 350.0f;
  // Without the clear the second state would follow the first in the buffer, and the reader, which
  // starts at the front, would decode the old one.
  VxObjClear(&w);
  VxCarStateEncode(&w, &t);
  VxBitStreamInit(&r, w.data, VxCountedTotal(&w));
  VxCarStateDecode(&d, &r);
  EXPECT_LT(d.f[17], 360.0f);
  EXPECT_EQ(d.f[17], d.f[15] + 35.0f - 360.0f);
}

// One delta against a base: the decoded field, and the bits it took.
float delta_field(int field, float base_value, float value) {
  VxCarState base = sample(), s = sample();
  base.f[field] = base_value;
  s.f[field] = value;
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  VxCarStateEncodeDelta(&w, &s, &base);
  EXPECT_EQ(w.length * 8 + w.bits, 96u);
  EXPECT_EQ(VxCountedTotal(&w), 12u);
  // The delta decoder leaves the fields it does not carry untouched, so the result starts as a
  // copy of the base.
  VxCarState d = base;
  VxBitStream r;
  VxBitStreamInit(&r, w.data, VxCountedTotal(&w));
  // The base must be the one used for encoding, because the page is sent relative to the base's
  // page.
  VxCarStateDecodeDelta(&d, &base, &r);
  return d.f[field];
}

// A value is split into a page and an offset inside it, and only the page move is limited. 1200 is
// page 18 with offset 48; from page 15 the highest page is 17, so it decodes as 1088 + 48 = 1136.
// 800 is page 12 with offset 32 and stops at page 14: 896 + 32 = 928.
TEST(CarStateCodec, DeltaPagesMoveAtMostTwoUpAndOneDown) {
  struct Case {
    int field;
    float base, value, decoded;
  } cases[] = {
      // x from 1000 (page 15 of 64 units): the same page, one up, two up,
      // three up (decoded two up: 64 off), one down, three down (one down: 128 off).
      {4, 1000.0f, 1010.0f, 1010.0f},
      {4, 1000.0f, 1030.0f, 1030.0f},
      {4, 1000.0f, 1100.0f, 1100.0f},
      {4, 1000.0f, 1200.0f, 1136.0f},
      {4, 1000.0f, 950.0f, 950.0f},
      {4, 1000.0f, 800.0f, 928.0f},
      {5, 1000.0f, 1030.0f, 1030.0f},
      // z across 0 (pages of 8 units compared as signed values).
      {6, 0.5f, -0.5f, -0.5f},
      {6, -0.5f, 0.5f, 0.5f},
      {6, -3.0f, 12.0f, 12.0f},
      {6, 100.0f, 90.0f, 90.0f},
      // Race progress in pages of 64 across 0.
      {30, 10.0f, -10.0f, -10.0f},
      {30, 5000.0f, 5070.5f, 5070.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "field " << c.field << " " << c.base << " -> " << c.value);
    EXPECT_EQ(delta_field(c.field, c.base, c.value), c.decoded);
  }
}

TEST(CarStateCodec, DeltaWritesOnlyItsFields) {
  const VxCarState base = sample();
  VxCarState s = sample();
  s.f[7] = 99.0f;  // velocity: not in the delta
  // Differs from the base's 200, so a decoded 0 can only come from the stream.
  s.f[32] = 0.0f;
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  VxCarStateEncodeDelta(&w, &s, &base);
  VxCarState d;
  for (float& f : d.f) f = -7.0f;
  VxBitStream r;
  VxBitStreamInit(&r, w.data, VxCountedTotal(&w));
  VxCarStateDecodeDelta(&d, &base, &r);
  EXPECT_EQ(d.f[7], -7.0f);
  EXPECT_EQ(d.f[15], -7.0f);
  EXPECT_EQ(d.f[32], 0.0f);
  EXPECT_EQ(d.f[4], 1000.5f);
  EXPECT_EQ(d.f[1], -0.5f);
}

TEST(CarStateCodec, ReplayRecordKeepsTheFlagsInTheLowBits) {
  // The codec reads these globals, so the test sets known values and restores the old ones at the
  // end.
  const float saved_onoff[2] = {g_aVxCsOnOff[0], g_aVxCsOnOff[1]};
  const float saved_off = g_vxCsWheelOffset, saved_wrap = g_vxCsWheelWrap;
  g_aVxCsOnOff[0] = 1.0f, g_aVxCsOnOff[1] = 0.0f;
  g_vxCsWheelOffset = -35.0f, g_vxCsWheelWrap = 360.0f;
  VxCarState s = sample();
  s.f[4] = 2100.0f;  // clamped
  s.f[28] = 1.0f, s.f[29] = 1.0f, s.f[39] = 128.0f, s.f[34] = 0.0f;
  s.f[15] = 350.0f;
  VxReplayRec rec;
  // The filler shows which bytes the packer leaves unwritten.
  memset(&rec, 0xEE, sizeof rec);
  VxCarStatePack(&rec, &s);
  EXPECT_EQ(rec.b[22], 0xEE);  // not written
  EXPECT_EQ(rec.b[23], 0xEE);
  // x: the clamped code with field 27 in bit 0, 34 in bit 1, 39 in bit 2.
  EXPECT_EQ(rec.b[8] | rec.b[9] << 8 | rec.b[10] << 16, 0xFFFFF8 | 1 | 4);
  VxCarState d;
  VxFixDecodeRecord_10007AA0(&d, &rec);
  EXPECT_NEAR(d.f[0], 0.5f, 1.0f / 32768);
  EXPECT_NEAR(d.f[3], -0.625f, 1.0f / 32768);
  // The decoder does not mask the flag bits out of x: 0xFFFFF8 with bits 0 and 2 set is 0xFFFFFD,
  // and that whole number is scaled.
  EXPECT_EQ(d.f[4], float(0xFFFFFD) / 8192.0f);
  // 0.001 is a little over eight steps of 1/8192, enough for three low bits to differ.
  EXPECT_NEAR(d.f[5], 333.25f, 0.001f);
  EXPECT_EQ(d.f[6], -12.5f);
  // The sample has values in these fields, but a decoded record gives 0 for them.
  for (int i = 7; i < 13; ++i) EXPECT_EQ(d.f[i], 0.0f) << i;
  EXPECT_EQ(d.f[13], 4.0f);
  EXPECT_EQ(d.f[14], -0.125f);
  EXPECT_EQ(d.f[15], 349.71875f);
  EXPECT_EQ(d.f[16], d.f[15]);
  // The offset of -35 shows up as plus 35: 349.71875 + 35 - 360 leaves 24.71875.
  EXPECT_EQ(d.f[17], d.f[15] + 35.0f - 360.0f);
  for (int i = 19; i < 23; ++i) EXPECT_EQ(d.f[i], float(i & 1)) << i;
  // Unlike the full network encoding, the record carries fields 23 to 26.
  for (int i = 23; i < 27; ++i) EXPECT_EQ(d.f[i], float(i - 20)) << i;
  EXPECT_EQ(d.f[27], 128.0f);
  EXPECT_EQ(d.f[28], 1.0f);
  EXPECT_EQ(d.f[29], 1.0f);
  EXPECT_EQ(d.f[30], 0.0f);  // the record holds no progress
  EXPECT_EQ(d.f[32], 212.0f);
  EXPECT_EQ(d.f[33], 255.0f);
  EXPECT_EQ(d.f[34], 0.0f);
  EXPECT_EQ(d.f[35], 128.0f);
  EXPECT_EQ(d.f[36], 0.0f);
  // Packed as 128 but decoded as 1, unlike fields 27 and 35, which return as 128.
  EXPECT_EQ(d.f[39], 1.0f);
  // EXPECT checks carry on after a failure, so this line is still reached; an ASSERT above it
  // would return early and leave the globals changed.
  g_aVxCsOnOff[0] = saved_onoff[0], g_aVxCsOnOff[1] = saved_onoff[1];
  g_vxCsWheelOffset = saved_off, g_vxCsWheelWrap = saved_wrap;
}

TEST(CarStateCodec, LerpClampsItsFactorAndTakesTheShortWay) {
  VxCarState a{}, b{};
  for (int i = 0; i < 40; ++i) a.f[i] = float(i), b.f[i] = float(i) + 2.0f;
  // With the same sign and only 0.25 apart, the quaternion is not turned round in the first
  // checks.
  a.f[0] = 0.75f, b.f[0] = 0.5f;
  VxCarState out;
  VxCarStateLerp(&out, &a, &b, -1.0f);
  for (int i = 0; i < 39; ++i) EXPECT_EQ(out.f[i], a.f[i]) << i;
  // Field 39 is not blended: it comes from b even at factor 0.
  EXPECT_EQ(out.f[39], b.f[39]);
  // The factor is cut to 10, not to 1, so values run on past b: field 5 becomes 5 + 10 * 2 = 25.
  VxCarStateLerp(&out, &a, &b, 20.0f);
  for (int i = 1; i < 39; ++i) EXPECT_EQ(out.f[i], a.f[i] + 10.0f * 2.0f) << i;
  EXPECT_EQ(out.f[0], 0.75f + 10.0f * (0.5f - 0.75f));
  // A NaN factor acts as 0 and gives a's value.
  VxCarStateLerp(&out, &a, &b, NAN);
  EXPECT_EQ(out.f[5], a.f[5]);
  // Opposite signs a whole unit apart: b's quaternion turns round.
  a.f[0] = 0.6f, a.f[1] = 0.2f;
  b.f[0] = -0.5f, b.f[1] = -0.3f;
  // b counts as 0.5 and 0.3 after the turn, so halfway is (0.6 + 0.5) / 2 = 0.55 and (0.2 + 0.3) /
  // 2 = 0.25. As the output is b itself, the turn must still hold for field 1 once field 0 is
  // overwritten.
  VxCarStateLerp(&b, &a, &b, 0.5f);  // into b itself
  EXPECT_FLOAT_EQ(b.f[0], 0.55f);
  EXPECT_FLOAT_EQ(b.f[1], 0.25f);
}

}  // namespace
