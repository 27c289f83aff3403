// The car-state codec: the 40-field car state filled from a car, the
// fixed-point packers, the two network encodings (full, 187 bits; delta
// against a base, 96 bits), the 24-byte replay record and the interpolation
// of two states.
#pragma once

#include <cstdint>

#include "gameb/net/bitstream.h"
#include "gameb/race/rigidbody.h"

VX_NS_BEGIN

struct VxCar;

// Packers round with floor(x x scale + 0.5) and clamp to the code's range;
// a NaN codes as the lowest value the packer takes (the clamps' choice).
// Unpackers take the code in its low bits.
int32_t VxFixPackU24Q13(float x);  // x 8192, 0..16,777,215 (clamped in double)
float VxFixUnpackU32Q13(uint32_t code);
int32_t VxFixPackS24Q1(float x);  // x 2, 24-bit signed
float VxFixUnpackS24Q1(uint32_t code);
int32_t VxFixPackS16Q7(float x);  // x 128
float VxFixUnpackS16Q7(uint32_t code);
int32_t VxFixPackS16Q8(float x);  // x 256
float VxFixUnpackS16Q8(uint32_t code);
int32_t VxFixPackS16Q15Neg(float x);  // x -32768
float VxFixUnpackS16Q15Neg(uint32_t code);
int32_t VxFixPackS6Q7Neg(float x);  // x -128, 6-bit signed
float VxFixUnpackS6Q7Neg(uint32_t code);
int32_t VxFixPackS8Q3(float x);  // x 8
float VxFixUnpackS8Q3(uint32_t code);
int32_t VxFixPackU8Angle(float x);  // degrees, 0..255
float VxFixUnpackU8Angle(uint32_t code);
int32_t VxFixPackU8Range(float x);  // 400..8000 in 0..63
float VxFixUnpackU8Range(uint32_t code);
int32_t VxFixPackLevel(float x);  // 0..255 in four steps
float VxFixUnpackLevel(uint32_t code);

// Clamps of received values: x and y to 0..2048 (NaN 0), z to -256..256
// (NaN -256), unit values to -1..1 (NaN -1).
float VxCarClampPosXY(float v);
float VxCarClampPosZ(float v);
float VxCarClampUnit(float v);

// The car's visible state.
void VxCarRecordToState(VxCarState* out, const VxCar* car);

// Network encodings into a writer and out of a reader. The delta decoder
// writes only the fields the delta carries.
void VxCarStateEncode(BitStream6D0B0* w, const VxCarState* s);
void VxCarStateEncodeDelta(BitStream6D0B0* w, const VxCarState* s, const VxCarState* base);
void VxCarStateDecode(VxCarState* out, VxBitStream* r);
void VxCarStateDecodeDelta(VxCarState* out, const VxCarState* base, VxBitStream* r);

// The replay record: 24 bytes, little-endian words; bytes 22 and 23 are not written.
struct VxReplayRec {
  uint8_t b[24];
};
static_assert(sizeof(VxReplayRec) == 24, "VxReplayRec");
void VxCarStatePack(VxReplayRec* out, const VxCarState* s);
// Fills every field; the velocities (7..12) and the race progress (30) are 0.
void VxFixDecodeRecord_10007AA0(VxCarState* out, const VxReplayRec* rec);

// out = a + factor (b - a) for fields 0..38 with the factor clamped to
// 0..10, field 39 from b; b's quaternion is turned round when the two lie
// on opposite sides. out may be a or b.
void VxCarStateLerp(VxCarState* out, const VxCarState* a, const VxCarState* b, float factor);

// Lifted: the race progress of a car that has driven the race's laps; field
// 28's values with the car's hold bits clear and set; field 29's limit of
// the requested drive; the replay decoder's on and off values of fields 28,
// 29 and 39; its wheel offset and wrap of the wheel angles 17 and 18.
extern float g_vxCsFinished;
extern float g_aVxCsHold[2];
extern float g_vxCsDriveLimit;
extern float g_aVxCsOnOff[2];
extern float g_vxCsWheelOffset;
extern float g_vxCsWheelWrap;

VX_NS_END
