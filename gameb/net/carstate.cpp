// The car-state codec.
#include "gameb/net/carstate.h"

#include <cmath>
#include <cstring>

#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN

float g_vxCsFinished;
// Entry 1 is used when either of the control flag bits 0xC0000 is set, entry 0 otherwise or
// without a control.
float g_aVxCsHold[2];
float g_vxCsDriveLimit;
float g_aVxCsOnOff[2];
float g_vxCsWheelOffset;
float g_vxCsWheelWrap;

namespace {
// Rounds to the nearest step and clamps to lo..hi. NaN becomes minus infinity, so it packs to lo
// with a positive scale and to hi with a negative one.
int32_t pack(float x, float scale, float lo, float hi) {
  if (std::isnan(x)) x = -INFINITY;
  float t = std::floor(x * scale + 0.5f);
  if (!(t >= lo)) t = lo;
  if (t > hi) t = hi;
  return int32_t(t);
}

// Sign-extends the low bits of code and ignores those above. With 5 bits, 31 becomes (31 ^ 16) -
// 16 = -1, while 15 stays 15.
int32_t sext(uint32_t code, int bits) {
  const uint32_t m = 1u << (bits - 1);
  code &= (m << 1) - 1;
  return int32_t(code ^ m) - int32_t(m);
}

uint32_t on(float v) { return v != 0.0f ? 1u : 0u; }
float flag128(uint32_t b) { return b ? 128.0f : 0.0f; }
float flag1(uint32_t b) { return b ? 1.0f : 0.0f; }
float lifted_flag(uint32_t b) { return b ? g_aVxCsOnOff[0] : g_aVxCsOnOff[1]; }
// A wheel's surface kind 0..7.
uint32_t surface(float v) { return !(v >= 0.0f) ? 0u : v >= 7.0f ? 7u : uint32_t(v); }

// The page move of a delta field: 0 same page, 1 one up, 2 further up, 3 down.
uint32_t page_code(int32_t page, int32_t base) {
  return page == base ? 0u : page == base + 1 ? 1u : page > base ? 2u : 3u;
}
// Code 2 moves exactly two pages and code 3 exactly one down, so a delta restores a value only if
// it lies between one page below and two pages above its base.
int32_t page_add(uint32_t code) { return code == 3 ? -1 : int32_t(code); }

// Replay records are little-endian, unlike the byte fields of the packet streams.
void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put24(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16); }
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

uint32_t u8_of(int32_t byte) { return uint32_t(byte) & 0xFFu; }

// Sends the top 8 bits of each 16-bit code: 0.5 packs to -16384, goes out as 0xC0, and comes back
// as 0xC000, again 0.5.
void put_quat(BitStream6D0B0* w, const float* f) {
  for (int i = 0; i < 4; ++i) VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackS16Q15Neg(f[i]) >> 8) & 0xFFu, 8);
}
void get_quat(float* f, VxBitStream* r) {
  for (int i = 0; i < 4; ++i) f[i] = VxFixUnpackS16Q15Neg(VxBitStreamReadBits(r, 8) << 8);
}
// 16 bits shared by the full and delta forms; get_tail must read them in the same order.
void put_tail(BitStream6D0B0* w, const float* f) {
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackU8Range(f[31])), 6);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackLevel(f[32])), 2);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackLevel(f[33])), 2);
  for (int i = 34; i < 40; ++i) VxBitStreamWriteBits_1006D0B0(w, on(f[i]), 1);
}
void get_tail(float* f, VxBitStream* r) {
  f[31] = VxFixUnpackU8Range(VxBitStreamReadBits(r, 6));
  f[32] = VxFixUnpackLevel(VxBitStreamReadBits(r, 2));
  f[33] = VxFixUnpackLevel(VxBitStreamReadBits(r, 2));
  for (int i = 34; i < 40; ++i) f[i] = flag128(VxBitStreamReadBits(r, 1));
}

// The 17-bit x or y code, the 15-bit z code (signed) and the race progress code (signed).
int32_t code_xy(float v) { return VxFixPackU24Q13(v) >> 7; }
int32_t code_z(float v) { return VxFixPackS16Q7(v) >> 1; }
}  // namespace

// Works in double because the largest 24-bit codes plus 0.5 do not fit a float's precision. NaN
// and negatives give 0.
int32_t VxFixPackU24Q13(float x) {
  double t = std::isnan(x) ? 0.0 : std::floor(double(x) * 8192.0 + 0.5);
  if (!(t >= 0.0)) t = 0.0;
  if (t > 16777215.0) t = 16777215.0;
  return int32_t(t);
}
float VxFixUnpackU32Q13(uint32_t code) { return float(code & 0xFFFFFFu) / 8192.0f; }
int32_t VxFixPackS24Q1(float x) { return pack(x, 2.0f, -8388608.0f, 8388607.0f); }
float VxFixUnpackS24Q1(uint32_t code) { return float(sext(code, 24)) * 0.5f; }
int32_t VxFixPackS16Q7(float x) { return pack(x, 128.0f, -32768.0f, 32767.0f); }
float VxFixUnpackS16Q7(uint32_t code) { return float(int16_t(code)) / 128.0f; }
int32_t VxFixPackS16Q8(float x) { return pack(x, 256.0f, -32768.0f, 32767.0f); }
float VxFixUnpackS16Q8(uint32_t code) { return float(int16_t(code)) / 256.0f; }
// The negative scale makes +1.0 exact at -32768, while -1.0 is clamped to 32767.
int32_t VxFixPackS16Q15Neg(float x) { return pack(x, -32768.0f, -32768.0f, 32767.0f); }
float VxFixUnpackS16Q15Neg(uint32_t code) { return float(int16_t(code)) * (-1.0f / 32768.0f); }
int32_t VxFixPackS6Q7Neg(float x) { return pack(x, -128.0f, -32.0f, 31.0f); }
float VxFixUnpackS6Q7Neg(uint32_t code) { return float(sext(code, 6)) * (-1.0f / 128.0f); }
int32_t VxFixPackS8Q3(float x) { return pack(x, 8.0f, -128.0f, 127.0f); }
float VxFixUnpackS8Q3(uint32_t code) { return float(int8_t(code)) * 0.125f; }
// 90.0 packs to 64 and comes back as 90.25.
int32_t VxFixPackU8Angle(float x) { return pack(x, 0.70914125f, 0.0f, 255.0f); }
float VxFixUnpackU8Angle(uint32_t code) { return float(code & 0xFFu) * 1.41015625f; }
// The 64 codes span 400 to 8000 in steps of about 120.6: 4000 packs to 30 and returns as about
// 4019. NaN gives code 0, so 400.
int32_t VxFixPackU8Range(float x) { return pack(std::isnan(x) ? x : x - 400.0f, 0.008289474f, 0.0f, 63.0f); }
float VxFixUnpackU8Range(uint32_t code) { return float(code & 63u) * 120.63492f + 400.0f; }
// The unpacked values 170, 212 and 255 each fall just inside their own band, so packing them again
// gives the same level.
int32_t VxFixPackLevel(float x) { return !(x >= 128.0f) ? 0 : x < 171.0f ? 1 : x < 213.0f ? 2 : 3; }
float VxFixUnpackLevel(uint32_t code) {
  static const float k[4] = {0.0f, 170.0f, 212.0f, 255.0f};
  return k[code & 3u];
}

// NaN becomes the lower limit, as in the two clamps below. The upper limit of 2048 is one step
// past the 24-bit code, and VxFixPackU24Q13 clamps it to 16777215.
float VxCarClampPosXY(float v) { return std::isnan(v) ? 0.0f : v < 0.0f ? 0.0f : v > 2048.0f ? 2048.0f : v; }
float VxCarClampPosZ(float v) { return std::isnan(v) ? -256.0f : v < -256.0f ? -256.0f : v > 256.0f ? 256.0f : v; }
float VxCarClampUnit(float v) { return std::isnan(v) ? -1.0f : v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

void VxCarRecordToState(VxCarState* out, const VxCar* car) {
  // Must come before VxRacePosCopy, whose result it would otherwise wipe.
  memset(out, 0, sizeof *out);
  float* f = out->f;
  VxRacePosCopy(out, car);
  const VxRigidBody& b = car->body;
  memcpy(f + 7, b.state.vel, 3 * sizeof(float));
  memcpy(f + 10, b.state.omega, 3 * sizeof(float));
  f[13] = b.roll;
  f[14] = car->wheel[2].steer;
  for (int i = 0; i < 4; ++i) {
    f[15 + i] = car->wheel[i].roll;
    f[19 + i] = float(car->wheel[i].contact);
    // Masked to 0..7, the three bits that VxCarStatePack keeps for a surface.
    f[23 + i] = float(car->wheel[i].surface & 7);
  }
  f[27] = float(b.skid);
  f[28] = g_aVxCsHold[car->ctl && (car->ctl->flags & 0xC0000u) ? 1 : 0];
  f[29] = car->driveReq < g_vxCsDriveLimit ? 1.0f : 0.0f;
  // Once a positive lap target is reached, the path distance gives way to the fixed finished
  // value.
  f[30] = g_CBE8 > 0 && car->lapsDone >= g_CBE8 ? g_vxCsFinished : car->pathDist;
  f[31] = car->rpm;
  f[32] = float(car->carHitByte);
  f[33] = float(b.impactByte);
  f[34] = float(b.landing);
  for (int i = 0; i < 5; ++i) f[35 + i] = float(car->effectBytes[i]);
}

// Writes 187 bits, which fill 24 bytes once aligned. Vertical velocity f[9], wheel angles f[16] to
// f[18] and surfaces f[23] to f[26] are not sent; VxCarStateDecode must read the rest in this same
// order and width.
void VxCarStateEncode(BitStream6D0B0* w, const VxCarState* s) {
  const float* f = s->f;
  put_quat(w, f);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(code_xy(f[4])), 17);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(code_xy(f[5])), 17);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(code_z(f[6])) & 0x7FFFu, 15);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackS16Q8(f[7])) & 0xFFFFu, 16);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackS16Q8(f[8])) & 0xFFFFu, 16);
  // Dropping the three fraction bits leaves whole units from -16 to 15, rounded down: 2.7 packs to
  // 22 and is sent as 2.
  for (int i = 10; i < 13; ++i) VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackS8Q3(f[i]) >> 3) & 0x1Fu, 5);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackS8Q3(f[13]) >> 4) & 0xFu, 4);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackS6Q7Neg(f[14]) >> 2) & 0xFu, 4);
  // Only the top 4 bits go out, so the wheel angle moves in steps of about 22.6.
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackU8Angle(f[15])) >> 4, 4);
  for (int i = 19; i < 23; ++i) VxBitStreamWriteBits_1006D0B0(w, on(f[i]), 1);
  for (int i = 27; i < 30; ++i) VxBitStreamWriteBits_1006D0B0(w, on(f[i]), 1);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(VxFixPackS24Q1(f[30])) & 0xFFFFFFu, 24);
  put_tail(w, f);
}

// Rebuilds a state from VxCarStateEncode's bits. Surfaces f[23] to f[26] are not in the stream and
// keep whatever out held before.
void VxCarStateDecode(VxCarState* out, VxBitStream* r) {
  float* f = out->f;
  get_quat(f, r);
  f[4] = VxFixUnpackU32Q13(VxBitStreamReadBits(r, 17) << 7);
  f[5] = VxFixUnpackU32Q13(VxBitStreamReadBits(r, 17) << 7);
  // The sign is restored at 15 bits first, then doubling puts back the low bit the encoder
  // dropped.
  f[6] = VxFixUnpackS16Q7(uint32_t(sext(VxBitStreamReadBits(r, 15), 15) * 2));
  f[7] = VxFixUnpackS16Q8(VxBitStreamReadBits(r, 16));
  f[8] = VxFixUnpackS16Q8(VxBitStreamReadBits(r, 16));
  f[9] = 0.0f;
  for (int i = 10; i < 13; ++i) f[i] = VxFixUnpackS8Q3(uint32_t(sext(VxBitStreamReadBits(r, 5), 5) * 8));
  f[13] = VxFixUnpackS8Q3(uint32_t(sext(VxBitStreamReadBits(r, 4), 4) * 16));
  f[14] = VxFixUnpackS6Q7Neg(uint32_t(sext(VxBitStreamReadBits(r, 4), 4) * 4));
  const float a = VxFixUnpackU8Angle(VxBitStreamReadBits(r, 4) << 4);
  // The second wheel pair is derived from the first, 35 further on and wrapped at 360: a code of
  // 15 gives 338.4375 and then 13.4375.
  float b = a + 35.0f;
  if (b >= 360.0f) b -= 360.0f;
  f[15] = f[16] = a;
  f[17] = f[18] = b;
  for (int i = 19; i < 23; ++i) f[i] = flag1(VxBitStreamReadBits(r, 1));
  f[27] = flag128(VxBitStreamReadBits(r, 1));
  f[28] = flag1(VxBitStreamReadBits(r, 1));
  f[29] = flag1(VxBitStreamReadBits(r, 1));
  f[30] = VxFixUnpackS24Q1(VxBitStreamReadBits(r, 24));
  get_tail(f, r);
}

// Writes 96 bits: low code bits plus a 2-bit page move against base, which must match the base the
// receiver decodes with. A page is 64 units for x, y and progress, and 8 for z. From a base x of
// 63 (code 4032, page 0), a new x of 65 (code 4160) sends page code 1 and low bits 64.
void VxCarStateEncodeDelta(BitStream6D0B0* w, const VxCarState* s, const VxCarState* base) {
  const float* f = s->f;
  const float* g = base->f;
  put_quat(w, f);
  for (int i = 4; i < 6; ++i) {
    const int32_t c = code_xy(f[i]);
    VxBitStreamWriteBits_1006D0B0(w, page_code(c >> 12, code_xy(g[i]) >> 12), 2);
    VxBitStreamWriteBits_1006D0B0(w, uint32_t(c) & 0xFFFu, 12);
  }
  const int32_t z = code_z(f[6]);
  VxBitStreamWriteBits_1006D0B0(w, page_code(z >> 9, code_z(g[6]) >> 9), 2);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(z) & 0x1FFu, 9);
  const int32_t p = VxFixPackS24Q1(f[30]);
  VxBitStreamWriteBits_1006D0B0(w, page_code(p >> 7, VxFixPackS24Q1(g[30]) >> 7), 2);
  VxBitStreamWriteBits_1006D0B0(w, uint32_t(p) & 0x7Fu, 7);
  put_tail(w, f);
}

// Velocities, spins, wheels and the flags f[27] to f[29] are not part of a delta; out keeps its
// own values for them.
void VxCarStateDecodeDelta(VxCarState* out, const VxCarState* base, VxBitStream* r) {
  // The base's codes first: out may be base.
  const int32_t bx = code_xy(base->f[4]), by = code_xy(base->f[5]);
  const int32_t bz = VxFixPackS16Q7(base->f[6]), bp = VxFixPackS24Q1(base->f[30]);
  float* f = out->f;
  get_quat(f, r);
  const int32_t bxy[2] = {bx, by};
  for (int i = 0; i < 2; ++i) {
    // Read in its own statement because the page code comes first in the stream, and operands
    // within one expression have no fixed order.
    const uint32_t pc = VxBitStreamReadBits(r, 2);
    const int32_t v = ((bxy[i] & ~0xFFF) | int32_t(VxBitStreamReadBits(r, 12))) + page_add(pc) * 4096;
    f[4 + i] = float(v) / 64.0f;
  }
  {
    const uint32_t pc = VxBitStreamReadBits(r, 2);
    // Here the base is the full 16-bit code, so a page is 1024 steps. The mask drops a negative
    // base's upper bits, and the unpacker's 16-bit cast restores the sign: z of -1.0 gives 0xFC00
    // | 0x380 = 0xFF80, which is -128 and again -1.0.
    const int32_t v = ((bz & 0xFC00) | int32_t(VxBitStreamReadBits(r, 9) << 1)) + page_add(pc) * 1024;
    f[6] = VxFixUnpackS16Q7(uint32_t(v));
  }
  {
    const uint32_t pc = VxBitStreamReadBits(r, 2);
    // This mask keeps the sign bits, since the result is turned into a float directly.
    const int32_t v = ((bp & ~0x7F) | int32_t(VxBitStreamReadBits(r, 7))) + page_add(pc) * 128;
    f[30] = float(v) * 0.5f;
  }
  get_tail(f, r);
}

// Packs a state into 22 bytes, hiding flags in the lowest bits of the rotation, x and y codes,
// where they cost little precision. Velocity, spin and progress are not stored, and one wheel
// angle stands for all four.
void VxCarStatePack(VxReplayRec* out, const VxCarState* s) {
  const float* f = s->f;
  uint8_t* b = out->b;
  for (int i = 0; i < 4; ++i) put16(b + 2 * i, (uint32_t(VxFixPackS16Q15Neg(f[i])) & 0xFFFEu) | on(f[35 + i]));
  put24(b + 8, (uint32_t(VxFixPackU24Q13(f[4])) & ~7u) | on(f[27]) | on(f[34]) << 1 | on(f[39]) << 2);
  b[11] = uint8_t(VxFixPackU8Angle(f[15]));
  put24(b + 12, (uint32_t(VxFixPackU24Q13(f[5])) & ~3u) | on(f[29]) | on(f[28]) << 1);
  b[15] = uint8_t(u8_of(VxFixPackLevel(f[33])) << 6 | u8_of(VxFixPackU8Range(f[31])));
  put16(b + 16, uint32_t(VxFixPackS16Q7(f[6])));
  b[18] = uint8_t(VxFixPackS8Q3(f[13]));
  b[19] = uint8_t(u8_of(VxFixPackLevel(f[32])) << 6 | (u8_of(VxFixPackS6Q7Neg(f[14])) & 0x3Fu));
  // One nibble per wheel, contact bit above three surface bits: wheel 0 touching surface 3 and
  // wheel 1 off the ground with surface 5 give 0xB5.
  b[20] = uint8_t(on(f[19]) << 7 | surface(f[23]) << 4 | on(f[20]) << 3 | surface(f[24]));
  b[21] = uint8_t(on(f[21]) << 7 | surface(f[25]) << 4 | on(f[22]) << 3 | surface(f[26]));
}

// Unpacks VxCarStatePack's layout; fields the record lacks stay 0 from the memset. Flag bits are
// left in the position codes, shifting x by at most 7/8192.
void VxFixDecodeRecord_10007AA0(VxCarState* out, const VxReplayRec* rec) {
  const uint8_t* b = rec->b;
  float* f = out->f;
  memset(out, 0, sizeof *out);
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = get16(b + 2 * i);
    f[i] = VxFixUnpackS16Q15Neg(c);
    f[35 + i] = flag128(c & 1u);
  }
  const uint32_t x = get24(b + 8), y = get24(b + 12);
  f[4] = VxFixUnpackU32Q13(x);
  f[27] = flag128(x & 1u);
  f[34] = flag128(x & 2u);
  f[39] = lifted_flag(x & 4u);
  f[5] = VxFixUnpackU32Q13(y);
  f[29] = lifted_flag(y & 1u);
  f[28] = lifted_flag(y & 2u);
  f[6] = VxFixUnpackS16Q7(get16(b + 16));
  const float a = VxFixUnpackU8Angle(b[11]);
  float w = a - g_vxCsWheelOffset;
  // A wrap value of 0 or less turns the wrapping off.
  if (g_vxCsWheelWrap > 0.0f && w >= g_vxCsWheelWrap) w -= g_vxCsWheelWrap;
  f[15] = f[16] = a;
  f[17] = f[18] = w;
  f[33] = VxFixUnpackLevel(b[15] >> 6);
  f[31] = VxFixUnpackU8Range(b[15] & 63u);
  f[13] = VxFixUnpackS8Q3(b[18]);
  f[32] = VxFixUnpackLevel(b[19] >> 6);
  f[14] = VxFixUnpackS6Q7Neg(b[19] & 0x3Fu);
  f[19] = flag1(b[20] & 0x80u);
  f[23] = float(b[20] >> 4 & 7);
  f[20] = flag1(b[20] & 0x08u);
  f[24] = float(b[20] & 7);
  f[21] = flag1(b[21] & 0x80u);
  f[25] = float(b[21] >> 4 & 7);
  f[22] = flag1(b[21] & 0x08u);
  f[26] = float(b[21] & 7);
}

void VxCarStateLerp(VxCarState* out, const VxCarState* a, const VxCarState* b, float factor) {
  float t = factor;
  // Written so that NaN also becomes 0. Factors above 1, up to 10, extrapolate beyond b.
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > 10.0f) t = 10.0f;
  float bq[4];
  memcpy(bq, b->f, sizeof bq);
  // A quaternion and its negative describe the same rotation. When the first components differ in
  // sign and are at least 1 apart, such as 0.8 and -0.7, b is negated so the blend does not take
  // the long way round.
  if (a->f[0] * bq[0] < 0.0f && std::fabs(a->f[0] - bq[0]) >= 1.0f)
    for (float& q : bq) q = -q;
  // Built in a local so that out may be a or b.
  VxCarState r;
  for (int i = 0; i < 39; ++i) {
    const float bi = i < 4 ? bq[i] : b->f[i];
    r.f[i] = a->f[i] + t * (bi - a->f[i]);
  }
  // The last flag is taken whole from b instead of being blended.
  r.f[39] = b->f[39];
  *out = r;
}

VX_NS_END
