// The controller-pak notes of the front end: their identity (company, game
// code, one fixed name per kind, empty extension), their layouts (season,
// ghost, options), the shared transfer buffer, the job state shared by the
// pak check, the load/save screen and the pak manager, and the pieces those
// jobs share: the open step, the find and create with one repair, the
// copies between notes and the game's records, and the panels.
#pragma once

#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_image.h"
#include "gamea/frontend/vx_saves.h"

#include <cstddef>

HLV_BEGIN

struct VxPlayerRecord;

enum : u32 {
  VX_NOTE_COMPANY = 0x394B,
  VX_NOTE_GAME = 0x4E515745,  // "NQWE"
};
enum : s32 {
  VX_NOTE_NAME = 16,
  VX_NOTE_EXT = 4,
  VX_SEASON_NOTE = 512,     // a player record, then bytes not used
  VX_GHOST_NOTE = 0x3A00,   // the ghost packed in two byte planes
  VX_OPTIONS_NOTE = 256,    // levels and units, then one player's car settings
  VX_OPTIONS_HALF = 128,    // the options note moves in two halves
  VX_OPTIONS_SETTINGS = 20,  // five s32 car settings at the second half
  VX_DATA_BUF = 0x3A00,
  VX_GHOST_CAP = 56924,     // the ghost buffer D_80307F00
  VX_PAK_HANDLE = 0x68,
  VX_PAK_ID = 32,           // the identity block of a pak handle, at +12
};

// The kinds of VxCpakCheck.
enum : s32 { VX_CPAK_SEASON = 0, VX_CPAK_GHOST = 1, VX_CPAK_OPTIONS = 2, VX_CPAK_OPTIONS_SAVE = 3 };

// Error codes the pak jobs react to: the pak calls' own and the jobs'.
enum : s32 {
  VX_PAK_ERR_NONE = 1,       // no controller pak
  VX_PAK_ERR_NEW = 2,        // a different pak than before
  VX_PAK_ERR_REPAIR = 3,     // file system to be checked
  VX_PAK_ERR_CONTROLLER = 4,
  VX_PAK_ERR_NO_NOTE = 5,    // also a write that failed
  VX_PAK_ERR_BAD_DATA = 6,   // a note whose contents are refused
  VX_PAK_ERR_NO_PAGES = 7,
  VX_PAK_ERR_NO_NOTES = 8,
  VX_PAK_ERR_NOT_PAK = 10,
  VX_PAK_ERR_DEVICE = 11,
  VX_PAK_ERR_RUMBLE = 9999,  // a rumble pak sits where the controller pak should be
  VX_PAK_ERR_GHOST_BIG = -99999,
};

// The names of the ghost and options notes (the season note's is in
// vx_saves.h) in the console's pak character code, and the extension.
extern const u8 VxGhostNoteName[VX_NOTE_NAME];
extern const u8 VxOptionsNoteName[VX_NOTE_NAME];
extern const u8 VxNoteExt[VX_NOTE_EXT];

// Job state shared by the pak check and the load/save screen (the error code
// is D_802724F0, the pak identities D_80316420 and D_803163E0).
#define D_802724F8 HLV_GLOBAL(HLV_NS::u8, 0x802724F8, 0x802724F8)   // busy
#define D_80316430 HLV_GLOBAL(HLV_NS::u8, 0x80316430, 0x80316430)   // pak check: state
#define D_80316431 HLV_GLOBAL(HLV_NS::u8, 0x80316431, 0x80316431)   // pak check: frame counter
#define D_8031642C HLV_GLOBAL(HLV_NS::u32, 0x8031642C, 0x8031642C)  // pak check: note found or created
#define D_802724FC HLV_GLOBAL(HLV_NS::u8, 0x802724FC, 0x802724FC)   // a rumble pak was taken out
// The DATA LOAD/SAVE screen.
#define D_80272554 HLV_GLOBAL(HLV_NS::u8, 0x80272554, 0x80272554)   // state 0..19
#define D_80272550 HLV_GLOBAL(HLV_NS::u8, 0x80272550, 0x80272550)   // selected row
#define D_80316423 HLV_GLOBAL(HLV_NS::u8, 0x80316423, 0x80316423)   // the list is active
#define D_80316422 HLV_GLOBAL(HLV_NS::u8, 0x80316422, 0x80316422)   // a season or ghost was loaded
#define D_80316428 HLV_GLOBAL(HLV_NS::u8, 0x80316428, 0x80316428)   // frame counter of the fade wait
#define D_80316424 HLV_GLOBAL(HLV_NS::u32, 0x80316424, 0x80316424)  // note found or created
#if HLV_JPN
#define jpn_D_80316D38 HLV_GLOBAL(HLV_NS::u8, 0x80316D38, 0x80316D38)  // the overwrite was confirmed
#endif

// The pak manager: the 16 note states (32 bytes each, as hlv_pak_stat
// fills them) and its state.
#define D_8036A070 (&HLV_GLOBAL(HLV_NS::u8, 0x8036A070, 0x8036A070))
#define D_8028DD94 HLV_GLOBAL(HLV_NS::u8, 0x8028DD94, 0x8028DD94)   // 0: initialise on the next call
#define D_8036A270 HLV_GLOBAL(HLV_NS::u8, 0x8036A270, 0x8036A270)   // state 0..8
#define D_8036A060 HLV_GLOBAL(HLV_NS::u8, 0x8036A060, 0x8036A060)   // the note list is valid
#define D_8036A061 HLV_GLOBAL(HLV_NS::u8, 0x8036A061, 0x8036A061)   // selected note
#define D_8036A062 HLV_GLOBAL(HLV_NS::u8, 0x8036A062, 0x8036A062)   // first note in use
#define D_8036A063 HLV_GLOBAL(HLV_NS::u8, 0x8036A063, 0x8036A063)   // last note in use
#define D_8036A064 HLV_GLOBAL(HLV_NS::s32, 0x8036A064, 0x8036A064)  // notes in use
#define D_8036A068 HLV_GLOBAL(HLV_NS::s32, 0x8036A068, 0x8036A068)  // free bytes
#define D_8028DD98 HLV_GLOBAL(HLV_NS::u16, 0x8028DD98, 0x8028DD98)  // bit n: note n is free
#define D_8028DD20 HLV_GLOBAL(HLV_NS::VxImage, 0x8028DD20, 0x8028DD20)  // the START button image
// The WARNING screen: initialised, kind (D_80270840), frame count.
#define D_80270844 HLV_GLOBAL(HLV_NS::u8, 0x80270844, 0x80270844)
#define D_8028DBB0 HLV_GLOBAL(HLV_NS::u16, 0x8028DBB0, 0x8028FBB0)  // also the paint shop's step counter

// The transfer buffer (VX_DATA_BUF bytes of interface memory), null when
// none is reserved.
u8* vx_data_buf();
// Reserves a fresh transfer buffer in interface memory.
void vx_data_buf_reserve();
// The port of the player who asked (the last menu choice), within 0..3.
s32 vx_pak_port();
u8* vx_pak_handle(s32 port);     // D_8036A280 + 0x68 x port
u8* vx_rumble_handle(s32 port);  // D_8031A3F8 + 0x68 x port
// The player record of car 0 or 1 (the record the car names, else the
// player's own); the asking port's record (car 1 for port 1, else car 0).
VxPlayerRecord* vx_car_player(s32 car);
VxPlayerRecord* vx_port_player(s32 port);

// The open step of a pak job on a port; the error code is left in D_802724F0.
enum : s32 {
  VX_OPENED = 0,      // the pak seen before on the port (or the first one seen)
  VX_OPENED_NEW,      // a different pak: its identity is now remembered
  VX_OPENED_RUMBLE,   // a rumble pak: switched off, error 9999, D_802724FC set
  VX_OPENED_REPAIR,   // neither pak opens: error 0, repair next
  VX_OPENED_FAILED,   // no pak or another error
};
s32 vx_pak_open(s32 port);
// Find and create with the identity of a note name; on code 3 the pak is
// checked and the call repeated once. The result code.
s32 vx_pak_find(s32 port, const u8* name, u32* note);
s32 vx_pak_create(s32 port, const u8* name, s32 size, u32* note);

// A season note (296 bytes used) into both cars' records, the other player
// (port XOR 1) keeping their five car settings; records checked after.
void vx_season_note_apply(const u8* note, s32 port);
// A ghost note unpacked into the ghost buffer; accepted only when it unpacks
// whole to 8 bytes or more with a listed course and a car kind in its first
// two bytes, which then set the course's and the car's unlock bits of car
// 0's record. A refused note leaves an empty ghost (length 8) and no bit set;
// 0 then.
s32 vx_ghost_note_apply(const u8* note);
// The ghost buffer packed into the transfer buffer: the packed length, or -1
// when it does not fit a ghost note.
s32 vx_ghost_note_pack(u8* note);
// The options note read in its two halves into buf (256 bytes) and then into
// the levels, the units and the port's record's car settings, all checked;
// and written from them in two halves, each from buf's start. The pak
// call's result code.
s32 vx_options_note_read(s32 port, u32 note, u8* buf);
s32 vx_options_note_write(s32 port, u32 note, u8* buf);

// A note's name (and extension) as the pak manager prints it.
void vx_pak_note_text(const u8* name, const u8* ext, char* out, size_t size);

// A pak panel: a bevelled panel in 640 x 480 units (bevel 3, filled with
// 0x80 / 0x8080), then lines at x and their baselines.
void vx_pak_panel(s32 x, s32 y, s32 w, s32 h);
void vx_pak_lines(s32 x, const s32* ys, const char* const* lines, s32 n);
// The rumble-pak prompts: the put-back prompt, drawn for one frame, 1 on the
// frame the player confirms (any pad, or the asking player's only); whether
// every human player's port holds a rumble pak (0) or not (1).
s32 VxRumbleInsertPrompt(s32 any_pad);
s32 VxRumbleInitAll();

// The rumble-pak swap panel of an error 9999 at panel_y, its first line at y0.
void vx_pak_rumble_swap_panel(s32 panel_y, s32 y0);
// Black frames, the screen-flush flag held meanwhile.
void vx_black_frames(s32 n);
// The start of a menu screen's frame: the clocks and fade stepped, the view
// set up and cleared to black.
void vx_menu_frame_begin();

// Bits of the pad of a port pressed now, consumed when any of mask is.
u32 vx_pak_take(s32 port, u32 mask);

HLV_END
