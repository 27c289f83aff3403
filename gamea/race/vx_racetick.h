// The race mode's own state: set-up flags, the state script, the replay and
// ghost recordings, and the view and pause-menu state shared by the views.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

#define D_802707C8 HLV_GLOBAL(HLV_NS::s32, 0x802707C8, 0x802707C8)  // race set up
#define D_802707CC HLV_GLOBAL(HLV_NS::s32, 0x802707CC, 0x802707CC)  // leaving at the fade-out
#define D_8027078C HLV_GLOBAL(HLV_NS::s32, 0x8027078C, 0x8027078C)  // restart as replay
#define D_802707A8 HLV_GLOBAL(HLV_NS::s32, 0x802707A8, 0x802707A8)  // new time-attack record
#define D_80315E70 HLV_GLOBAL(HLV_NS::s32, 0x80315E70, 0x80315E70)  // demo cut short
#define D_8026FF14 HLV_GLOBAL(HLV_NS::s32, 0x8026FF14, 0x8026FF14)  // pause-menu row
#define D_80315E78 HLV_GLOBAL(HLV_NS::s32, 0x80315E78, 0x80315E78)  // race state
#define D_802F7EF8 HLV_GLOBAL(HLV_NS::s32, 0x802F7EF8, 0x802F7EF8)  // script entry
#define D_802F7EF0 HLV_GLOBAL(HLV_NS::f32, 0x802F7EF0, 0x802F7EF0)  // seconds left in the entry
#define D_802F7EF4 HLV_GLOBAL(HLV_NS::s32, 0x802F7EF4, 0x802F7EF4)  // start beeps given
#define D_80315E40 HLV_GLOBAL(HLV_NS::s32, 0x80315E40, 0x80315E40)  // best player of the replay
#define D_80315E48 (&HLV_GLOBAL(HLV_NS::u32, 0x80315E48, 0x80315E48))  // replay buffers, per human
#define D_80315E58 (&HLV_GLOBAL(HLV_NS::s32, 0x80315E58, 0x80315E58))  // replay lengths, per human
#define D_80315E38 HLV_GLOBAL(HLV_NS::s32, 0x80315E38, 0x80315E38)  // screen-clear counter
#define D_80315E74 HLV_GLOBAL(HLV_NS::s32, 0x80315E74, 0x80315E74)  // views drawn last frame
#define D_80315E6C HLV_GLOBAL(HLV_NS::s32, 0x80315E6C, 0x80315E6C)  // demo cue card
#define D_80315E68 HLV_GLOBAL(HLV_NS::f32, 0x80315E68, 0x80315E68)  // time on the card
#define D_8028AA54 HLV_GLOBAL(HLV_NS::s32, 0x8028AA54, 0x8028AA54)  // rear-view mirror option
#define D_8028AA6C HLV_GLOBAL(HLV_NS::s32, 0x8028AA6C, 0x8028AA6C)  // HUD shown

enum : u32 {
  VX_SCRIPT = 0x802707D0,   // {i32 state, f32 seconds}, VX_SCRIPT_LEN entries
  VX_SCRIPT_LEN = 8,        // ends where the intro's flag D_80270810 begins
  VX_BEEPS = 0x80270794,    // f32 seconds left at each start beep
  VX_BEEP_COUNT = 4,
  VX_GHOST_BUF = 0x80197000,
  VX_REC_BUF = 0x801A6000,  // human j at + j x VX_REC_SIZE
  VX_REC_SIZE = 0xF000,
  VX_REC_LIMIT = 56924,
  VX_GHOST_STORE = 0x80307F00,
  VX_LAP_BLOCKS = 0x803C8000,  // car c at + (3 - c) x VX_LAP_BLOCK
  VX_LAP_BLOCK = 57224,
  VX_VIEWS = 0x8031B2C8,    // {x, y, w, h, car} per view
};

// States of the race script.
enum : s32 { VX_ST_RACING = 4, VX_ST_SAVE = 5, VX_ST_LEAVE = 7 };

// The race's mode function and the game clock (vx_race.h).
void VxRaceClockReset();
void VxStub8021C6A8();

// The views, texts and HUD of one tick; the pause input and menu with the
// demo cues. *paused is the value the pause takes at the end of this tick.
// The track specials are vx_specials.h.
void vx_race_views();
// The rear-view mirror of a view, drawn only with one view, from the car's
// interior camera and with the mirror option on: 1 and its x, y, width and
// height, else 0.
s32 vx_race_mirror(s32 view, s32* rect);
// Sets the mode that follows a race by its kind, variant and results.
void vx_race_next_mode();
void vx_race_pause(s32* paused);

HLV_END
