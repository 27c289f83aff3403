// The sound-effect voices (start, volume, loops, pitch) and what drives them
// in a race: Doppler and panning, the race's sound table and its loading,
// and the ambient voice that plays the nearest offered source.
#pragma once

#include "gamea/console/hlv_mix.h"

HLV_BEGIN

enum : u32 {
  VX_SND_AREA = 0x80324550,
  VX_SND_AREA_SIZE = HLV_BY_BUILD(172000u, 169000u),
  VX_SFX_FREE_VOICES = 5,  // voices the effect mixer plays
};

// A sound of the race's table (16 at D_8028BC04).
struct VxSndEntry {
  u32 addr;   // console address of the loaded sample
  u32 rom;    // cartridge offset of the packed file
  u32 unused;
  u32 length;
  u32 loop;   // -1 in the data: the whole sample
  u32 tail;   // bytes of the start copied after the end; -1: the whole sample
};
static_assert(sizeof(VxSndEntry) == 24);

// The ambient voice's state (D_8028B7A0).
struct VxSndNearest {
  f32 pos[3];
  f32 prev[3];
  u32 listener;  // console address of the candidate's listener record
  u32 prev_listener;
  f32 prev_lpos[3];
  s32 sound, prev_sound;
  s32 id, prev_id;
  f32 dist;
  f32 pitch;  // Hz; negative: a source that does not move
  s32 volume;
  s32 started;
  s32 owner;  // -1 ambient, 13/14 beeps, or a triggered sound
};
static_assert(sizeof(VxSndNearest) == 80);

#define D_8028BC04 (&HLV_GLOBAL(HLV_NS::VxSndEntry, 0x8028BC04, 0x8028BC04))
#define D_8028B7A0 HLV_GLOBAL(HLV_NS::VxSndNearest, 0x8028B7A0, 0x8028B7A0)

s32 VxSfxFreeVoice();
void VxSfxVoiceStart(s32 v, u32 start, u32 length, u32 loop);
void VxSfxVoicePlay(s32 v, u32 start, u32 length, u32 loop);
void VxSfxVoiceVolume(s32 v, u32 packed);
void VxSfxLoopSamples(void* unused = nullptr);
// A voice's step for a frequency in Hz (the mixer steps once per two frames).
u64 VxSfxStep(f32 hz);
f32 VxSndDoppler(const f32* pos, const f32* prev, const f32* lpos, const f32* lprev);
// listener: a camera record (side axis at +16, position at +48).
void VxSndPan(const f32* pos, const u8* listener, f32* left, f32* right, s32* volume, s32 narrow);
// The packed volume of a pan at weight w: right x w + (trunc(left x w) << 16).
u32 VxSndPack(f32 left, f32 right, f32 w);
void VxSndNearestReset();
void VxSndNearestInvalidate();
void VxSndNearestOffer(s32 id, s32 sound, s32 volume, const f32* pos, const u8* listener, f32 pitch);
void VxSndNearestOfferTrack(s32 id, const f32* pos, const u8* listener);
void VxSndNearestOfferDefault(s32 id, const f32* pos, const u8* listener);
void VxSndNearestCommit();
void VxSfxSrcBeep();
void VxSfxSrcBeep2();
void VxSfxSrcTrigger(s32 n);
void VxCarSfxLoad();
void VxSndCarStep(u8* car);

HLV_END
