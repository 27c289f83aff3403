// Game A's build frame: the namespace that keeps one data build's names apart
// from the other's, the integer types, and the per-build choice of values.
//
// Every game A source wraps its code in HLV_BEGIN / HLV_END. The build system
// compiles each source twice, with HLV_NS = hlv_usa and HLV_JPN = 0 (USA data)
// and with HLV_NS = hlv_jpn and HLV_JPN = 1 (PAL/Japan data). Only entry points
// and hooks are declared extern "C" outside the namespace, with the build's
// prefix from HLV_ENTRY (hlv_ for USA, hlvp_ for PAL/Japan).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#ifndef HLV_NS
#error "game A sources are compiled through hv_gamea_library (HLV_NS unset)"
#endif

#define HLV_BEGIN namespace HLV_NS {
#define HLV_END }

#if HLV_JPN
#define HLV_ENTRY(name) hlvp_##name
#define HLV_BY_BUILD(usa, jpn) (jpn)
#else
#define HLV_ENTRY(name) hlv_##name
#define HLV_BY_BUILD(usa, jpn) (usa)
#endif

HLV_BEGIN
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef float f32;
typedef double f64;

// Big-endian fields of the console's data, read from bytes and written to them.
inline u16 hlv_be16(const u8* p) { return u16(p[0] << 8 | p[1]); }
inline u32 hlv_be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
inline f32 hlv_bef32(const u8* p) { return std::bit_cast<f32>(hlv_be32(p)); }
inline void hlv_put_be16(u8* p, u16 v) {
  p[0] = u8(v >> 8);
  p[1] = u8(v);
}
inline void hlv_put_be32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = u8(v >> (24 - 8 * i));
}

// Adds and subtracts that wrap as the console's do, for words kept in
// console memory, where a damaged file can leave any value.
inline s32 hlv_add32(s32 a, s32 b) { return s32(u32(a) + u32(b)); }
inline s32 hlv_sub32(s32 a, s32 b) { return s32(u32(a) - u32(b)); }
HLV_END
