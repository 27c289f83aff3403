// The tracker-module music player: a module converted once into the music
// work area, stepped at 50 ticks a second and mixed by the music thread,
// which wakes every 10 ms to feed the audio interface.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"

HLV_BEGIN

enum : u32 {
  // The work area runs from the first address past the build's data segment
  // to the race script's globals.
  VX_MUSIC_WORK = HLV_DATA_END,
  VX_MUSIC_WORK_END = 0x802F7EF0,
  VX_MOD_TAIL = 1200,
  VX_NOTES = 120,
};

// A channel's row state (16 from D_80378DD0).
struct VxRowState {
  u64 target;  // tone-portamento target step; 0 = none
  s16 slide;   // pitch slide per tick, period units
  s16 vslide;  // volume slide per tick
  u8 note;     // 0-based
  u8 inst;     // current instrument, 1-based; 0 = none
  u8 vol;      // 0..64
  u8 fx;
  u8 param;
  u8 rowinst;  // instrument named by the last row that named one
  u8 arp[3];
  u8 arpphase;
  u8 arpon;
  u8 pad;
};
static_assert(sizeof(VxRowState) == 24);

// The player's globals (D_80378FA0).
struct VxModPlayer {
  s16 speed;
  s16 countdown;
  s16 rows;  // rows left in the current pattern
  s16 pad;
  u32 orders;  // console address of the order table
  u32 next;    // console address of the next row
  u8 order;    // 255 before the first row
  u8 length;   // song length (0 = 256)
  u8 restart;
  u8 pad2;
};
static_assert(sizeof(VxModPlayer) == 20);

#define D_80378DD0 (&HLV_GLOBAL(HLV_NS::VxRowState, 0x80378DD0, 0x80378DD0))
#define D_80378F98 HLV_GLOBAL(HLV_NS::u32, 0x80378F98, 0x80378F98)  // playing
#define D_80378FA0 HLV_GLOBAL(HLV_NS::VxModPlayer, 0x80378FA0, 0x80378FA0)
#define D_80379568 (&HLV_GLOBAL(HLV_NS::u64, 0x80379568, 0x80379568))  // note steps
#define D_802A49D4 (&HLV_GLOBAL(HLV_NS::f32, 0x802A49D4, 0x802A49D4))  // twelve note frequencies
#define D_802A4A08 HLV_GLOBAL(HLV_NS::u32, 0x802A4A08, 0x802A4A08)     // a silent word
#define D_802A4A14 HLV_GLOBAL(HLV_NS::u32, 0x802A4A14, 0x802A4A14)     // effect write offset

// Host tables: converted sample headers by instrument - 1, patterns by number.
extern u8* D_803787D0[128];
extern u8* D_803789D0[256];

void VxMusicInit(u32 module, u32 work);
void VxMusicStart(u32 module, u32 work);
void VxMusicStop();
void VxMusicLoadTrack();
// Converts the module into the work area: the bytes used, or -1 when the
// module is refused (it is then reported on standard error).
s32 VxModLoad(u32 module, u32 work);
void VxNoteRatesInit();
void VxModReset();
void VxModTick();
u32 VxModRowRead(u32 row);
void VxMusicLoopSamples();
void VxMusicThread(void* arg);

// The start-up's work before the timer and the thread: masks, rate, channels
// and voices, the first mix, conversion, note table, reset and the first
// queued ring. Then one wake of the music thread (after its timer message).
void VxMusicPrime(u32 module, u32 work);
void VxMusicWake();

HLV_END
