// The carousel menu of the front end's list screens: one frame of drawing,
// pad reading and result per call, the loading of the rows' models, the
// ring, side marker and foot prompts.
//
// A row is a VxMenuItem record of five words, kept in cartridge (big-endian)
// order wherever it lies: the game data's rows are reached only through
// their lists, so the lift never sees them; vx_item_word and
// vx_item_set_word read and write them. An item list is an array of console
// addresses of rows (host order, lifted) ended by 0.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/engine/vx_romimage.h"

HLV_BEGIN

enum : u32 {
  VX_ITEM_NAME = 0,
  VX_ITEM_FLAGS = 1,
  VX_ITEM_MODEL = 2,
  VX_ITEM_ROM = 3,
  VX_ITEM_BYTES = 20,
  VX_MENU_MAX_ROWS = 64,  // longest list a screen may pass
  VX_MENU_NAME = 64,      // longest row name printed, terminator included
};

enum : u32 {
  VX_ITEM_VALUE = 0x01,
  VX_ITEM_AT_ONCE = 0x02,
  VX_ITEM_TURNING = 0x04,
  VX_ITEM_LOCKED = 0x08,
  VX_ITEM_MIRROR = 0x10,
  VX_ITEM_PLAYER1 = 0x20,
  VX_ITEM_LOCKED2 = 0x40,
};

// A row record: name (console address), flags, model (console address),
// model-file offset and the fifth word, each big-endian.
struct VxMenuItem {
  u8 words[VX_ITEM_BYTES];
};
static_assert(sizeof(VxMenuItem) == VX_ITEM_BYTES);
// Fills a row's five words.
void vx_item_fill(VxMenuItem* item, u32 name, u32 flags, u32 model, u32 rom, u32 word4);

enum : s32 { VX_MENU_RUNNING = 0, VX_MENU_CHOSEN = 1, VX_MENU_BACK = 2, VX_MENU_UP = 3, VX_MENU_DOWN = 4 };

enum : u32 {
  // Packed sound files of the move and choose sounds.
  VX_MENU_SND_MOVE = HLV_BY_BUILD(0x1BF480u, 0x1D5E00u),
  VX_MENU_SND_CHOOSE = VX_MENU_SND_MOVE + 0xA40,
  VX_SND_TAIL = 256,  // zeroed bytes after a loaded sound
};

// Menu state.
#define D_80271FD4 HLV_GLOBAL(HLV_NS::s32, 0x80271FD4, 0x80271FD4)  // initialised
#define D_80316244 HLV_GLOBAL(HLV_NS::s32, 0x80316244, 0x80316244)  // current row
#define D_80316220 HLV_GLOBAL(HLV_NS::s32, 0x80316220, 0x80316220)  // previous row
#define D_80316224 HLV_GLOBAL(HLV_NS::f32, 0x80316224, 0x80316224)  // slide
#define D_80316228 HLV_GLOBAL(HLV_NS::f32, 0x80316228, 0x80316228)  // turn angle
#define D_8031622C HLV_GLOBAL(HLV_NS::s32, 0x8031622C, 0x8031622C)  // fade-out reason: 1 chosen
#define D_80316230 HLV_GLOBAL(HLV_NS::u32, 0x80316230, 0x80316230)  // move sound
#define D_80316234 HLV_GLOBAL(HLV_NS::u32, 0x80316234, 0x80316234)
#define D_80316238 HLV_GLOBAL(HLV_NS::u32, 0x80316238, 0x80316238)  // choose sound
#define D_8031623C HLV_GLOBAL(HLV_NS::u32, 0x8031623C, 0x8031623C)
#define D_80316240 HLV_GLOBAL(HLV_NS::f32, 0x80316240, 0x80316240)  // idle seconds
// Set by the screens.
#define D_80271FA0 HLV_GLOBAL(HLV_NS::s32, 0x80271FA0, 0x80271FA0)  // pad filter: -1 every player
#define D_80271FA4 HLV_GLOBAL(HLV_NS::s32, 0x80271FA4, 0x80271FA4)  // players' mask
#define D_80271FA8 HLV_GLOBAL(HLV_NS::s32, 0x80271FA8, 0x80271FA8)  // player of the last choice
#define D_80271FAC HLV_GLOBAL(HLV_NS::s32, 0x80271FAC, 0x80271FAC)  // current row after the last frame
#define D_80271FB0 HLV_GLOBAL(HLV_NS::u32, 0x80271FB0, 0x80271FB0)  // overlay picture (console address), 0 none
#define D_80271FB4 HLV_GLOBAL(HLV_NS::s32, 0x80271FB4, 0x80271FB4)  // its x, y, width, height
#define D_80271FB8 HLV_GLOBAL(HLV_NS::s32, 0x80271FB8, 0x80271FB8)
#define D_80271FBC HLV_GLOBAL(HLV_NS::s32, 0x80271FBC, 0x80271FBC)
#define D_80271FC0 HLV_GLOBAL(HLV_NS::s32, 0x80271FC0, 0x80271FC0)
#define D_80271FC4 HLV_GLOBAL(HLV_NS::f32, 0x80271FC4, 0x80271FC4)  // idle time-out, 0 none
#define D_80271FD0 HLV_GLOBAL(HLV_NS::s32, 0x80271FD0, 0x80271FD0)  // requested row, -1 none
// Fixed data of the drawing.
#define D_80271D70 (&HLV_GLOBAL(HLV_NS::VxRomImage, 0x80271D70, 0x80271D70))  // choose button
#define D_80271D84 (&HLV_GLOBAL(HLV_NS::VxRomImage, 0x80271D84, 0x80271D84))  // back button
#define D_80272048 (&HLV_GLOBAL(HLV_NS::VxRomImage, 0x80272048, 0x80272048))  // backdrop
#define D_80271DAC HLV_GLOBAL(HLV_NS::s32, 0x80271DAC, 0x80271DAC)  // keep the ring's vertices
#define D_80315FF0 (&HLV_GLOBAL(HLV_NS::u8, 0x80315FF0, 0x80315FF0))  // 31 ring vertices
#define D_803161E0 (&HLV_GLOBAL(HLV_NS::u8, 0x803161E0, 0x803161E0))  // side marker's matrix
#define D_802A4A08 HLV_GLOBAL(HLV_NS::u32, 0x802A4A08, 0x802A4A08)  // the silent sample
enum : u32 {
  VX_MENU_LIGHT_DIFFUSE = 0x80271F90,
  VX_MENU_LIGHT_AMBIENT = 0x80271F88,
  VX_MENU_RING_DL = 0x80271DB0,
  VX_MENU_MARKER_DL = 0x80271F28,
  VX_RING_VERTS = 31,
};

// The row hook (called with the current row after its name) and the draw
// hook (in place of the carousel); host functions, null when none.
extern void* D_80271FC8[1];
extern void* D_80271FCC[1];

// A row predicate: non-zero when the row may be shown.
typedef s32 (*VxRowPred)(s32 row);
typedef void (*VxRowHook)(s32 row);
typedef void (*VxDrawHook)();

// Row words (cartridge order); 0 for a row the list does not hold.
u32 vx_item_word(const u32* items, s32 row, u32 word);
void vx_item_set_word(const u32* items, s32 row, u32 word, u32 value);
// The row's name into buf (at most VX_MENU_NAME bytes), "" when it has none.
const char* vx_item_name(const u32* items, s32 row, char* buf);
// The rows up to the list's end or its 0 entry, at most VX_MENU_MAX_ROWS.
s32 vx_items_count(const u32* items, u32 room);

s32 VxMenu(const char* title, s32 count, const u32* items, s32* row, VxRowPred selectable, s32 r1, s32 g1,
           s32 b1, s32 r2, s32 g2, s32 b2);
void VxFrontMenuEnter(const u32* items, s32* count);
void VxMenuLoadItems(const u32* items, s32* count);
void VxFrontSetMenuFlag(s32 row);
void VxMenuIconDraw(u32 model, f32 x, f32 y, f32 z, f32 angle);
void VxMenuIconDrawScaled(u32 model, f32 x, f32 y, f32 z, f32 angle, f32 scale);
void VxMenuRingDraw();
void VxMenuBackdropDraw();
void VxFrontPromptSelect();
void VxFrontPromptContinue();
// Unpacks a picture record's file into the arena (a record without a file:
// nothing).
void vx_image_load(VxRomImage* image);
// Starts a loaded sound on a free effect voice (none free: nothing).
void vx_menu_sound(u32 buffer, u32 length);
// Silences the six effect voices.
void vx_menu_voices_silence();
// Loads a packed sound into the arena with its zeroed tail; its buffer and
// length (0 when it could not be loaded).
u32 vx_menu_sound_load(u32 off, u32* length, u32 scale);
// The carousel's move and choose sounds, with their lengths.
void vx_menu_sounds_load();

HLV_END
