// The software mixers: music channels and effect voices mixed from 8-bit
// samples in console memory into the 16 KiB audio ring, and three helpers
// that drawing and race code share.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_RING_BYTES = 16384,
  VX_MUSIC_CHANNELS = 16,
  VX_SFX_VOICES = 6,
};

// A music channel (16 from D_802A4798).
struct VxMusicChannel {
  u32 pos;   // console address of the current sample byte
  u32 frac;  // 2^-32 units
  u64 step;  // per output frame, 32.32
  s32 mix;   // mix volume (music thread)
  s32 vol;   // channel volume 0..64 (player)
};
static_assert(sizeof(VxMusicChannel) == 24);

// An effect voice (6 from D_802A4920).
struct VxSfxVoice {
  u32 pos;
  u32 frac;
  u64 step;  // per mixed pair of frames, 32.32; 0 = free
  u32 eff;   // effective volume: left << 16 | right
  u32 req;   // requested volume, each half 0..32
};
static_assert(sizeof(VxSfxVoice) == 24);

// The sample a voice plays (6 from D_80378F50).
struct VxSfxDesc {
  u32 start;
  u32 length;
  u32 loop;  // 0 = no loop
};
static_assert(sizeof(VxSfxDesc) == 12);

#define D_803747D0 (&HLV_GLOBAL(HLV_NS::u8, 0x803747D0, 0x803747D0))            // the output ring
#define D_802A4790 HLV_GLOBAL(HLV_NS::u16, 0x802A4790, 0x802A4790)              // its write offset
#define D_802A4798 (&HLV_GLOBAL(HLV_NS::VxMusicChannel, 0x802A4798, 0x802A4798))
#define D_802A4918 HLV_GLOBAL(HLV_NS::u32, 0x802A4918, 0x802A4918)              // lane mask, high word
#define D_802A491C HLV_GLOBAL(HLV_NS::u32, 0x802A491C, 0x802A491C)              // lane mask, low word
#define D_802A4920 (&HLV_GLOBAL(HLV_NS::VxSfxVoice, 0x802A4920, 0x802A4920))
#define D_802A49B0 HLV_GLOBAL(HLV_NS::u32, 0x802A49B0, 0x802A49B0)              // layer offset of voice 0
#define D_802A49C0 HLV_GLOBAL(HLV_NS::s32, 0x802A49C0, 0x802A49C0)              // module channel count
#define D_802A49CC HLV_GLOBAL(HLV_NS::u8, 0x802A49CC, 0x802A49CC)               // effect level
#define D_80378F50 (&HLV_GLOBAL(HLV_NS::VxSfxDesc, 0x80378F50, 0x80378F50))

void VxMixMusic(u8* ring, int n);
void VxMixMusicVoice(u8* ring, int n, u32 record);
u8* VxMixSfx(u8* ring, int n, u32 offset);

// Copies 16 bytes from a console address (zeros when they are not in the
// image); the source's host pointer, or null.
void* VxCopy16(void* dst, u32 address);
// Fills ((len + 63) rounded down to 64) mod 65,536 bytes (0 = 65,536) with
// the big-endian pattern.
void VxFill64(void* dst, u32 len, u32 pattern);
// Truncates toward zero when |x| < 2^31; 0x7FFFFFFF otherwise (also for large
// negative values, infinities and NaN).
s32 VxFloatToInt(f32 x);

// The signed sample byte at a console address (0 outside the image).
inline s32 vx_sample(u32 addr) {
  return (addr & 0xDF800000u) == 0x80000000u ? s32(s8(hlv_rdram[addr & 0x7FFFFFu])) : 0;
}

HLV_END

extern "C" {
// The app's multiplexer silences the music of a build (the mixers still
// advance).
void HLV_ENTRY(music_mute)(int on);
}
