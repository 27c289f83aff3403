// The paint shop: the screen, the canvas model every tool writes through,
// the click dispatcher, commit and undo, the drawing tools, text, palette and
// mixer, the style pop-ups, the clear, mirror and flip menus, the exit prompt
// and the car view; and the decal pak transfer's state.
//
// The canvas is the current decal's own 4-bit texels in console memory:
// texel (x, y) lives in byte y * (width / 2) + ((x ^ ((y & 1) * 8)) / 2), the
// high nibble for even x; row 0 is the bottom row on screen.
//
// The state lives in the console RAM image. In the PAL/Japan build the block
// from the canvas panel (0x8028D470) to the style name tables lies 0x2000
// bytes higher than in the USA build: the addresses it has in the USA build
// hold that build's demo variable lists.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_image.h"
#include "gamea/frontend/vx_paint_tools.h"
#include "gamea/frontend/vx_pak.h"

HLV_BEGIN

// The console address of a paint-shop object of the moved block in this build.
#define VX_PJ(a) HLV_BY_BUILD(a, (a) + 0x2000u)
#define VX_PAINT_VAR(type, a) HLV_GLOBAL(type, a, VX_PJ(a))

// A box in 640 x 480 screen space.
struct VxPaintRect {
  s32 x, y, w, h;
};
static_assert(sizeof(VxPaintRect) == 16);
// A palette swatch: its box and its colour in 8-bit components.
struct VxPaintSwatch {
  s32 x, y, w, h;
  u8 r, g, b, spare;
};
static_assert(sizeof(VxPaintSwatch) == 20);
// A keyboard key: its box's corner, the character it types, its glyph's left
// offset in its 16-texel cell of the font image, width and kerning insets.
struct VxPaintKey {
  s32 x, y;
  u32 chr;
  s32 left, width, inset_l, inset_r;
};
static_assert(sizeof(VxPaintKey) == 28);

enum : s32 {
  VX_DECALS = 10,
  VX_DECAL_BYTES = 2048,      // undo copy and fill scratch
  VX_DECAL_NOTE = 0x3E00,     // the decal note, 62 pages
  VX_DECAL_PALETTE = 32,
  VX_DECAL_FULL = 15616,      // the ten slots' expected bytes (the progress bar's scale)
  VX_DESC_BYTES = 288,        // the paint descriptor's fields read
  VX_DESC_TABLE = 20,         // console address of the decal entry table
  VX_DESC_SLOTS = 272,        // u8 entry index per slot
  VX_DESC_BODY = 282,         // u8 entry indices of the two body textures
  VX_DESC_MASKS = 284,        // console address of the mask table (u32 per slot)
  VX_ENTRY_BYTES = 36,
  VX_KEYS = 50,
  VX_KEY_DELETE = 47,
  VX_KEY_DONE = 49,
  VX_PAINT_TEXT_MAX = 15,     // characters a text holds
  VX_FILL_PENDING = 400,      // the flood fill stops with this many segments pending
  VX_TOOLS = 13,
  VX_SWATCHES = 16,
};

// Tools (the button under the cursor, D_8028DB60).
enum : u8 {
  VX_TOOL_SIZE = 0, VX_TOOL_BRUSH, VX_TOOL_FILL, VX_TOOL_LINE, VX_TOOL_TEXT, VX_TOOL_RECT, VX_TOOL_OVAL,
  VX_TOOL_MIRROR, VX_TOOL_CLEAR, VX_TOOL_LOAD, VX_TOOL_SAVE, VX_TOOL_UNDO, VX_TOOL_EXIT,
};

// ---- image records (48 bytes each, data image) ----
#define D_8028CBA0 (&HLV_GLOBAL(HLV_NS::VxImage, 0x8028CBA0, 0x8028CBA0))  // the ten decal thumbnails
#define D_8028CD80 HLV_GLOBAL(HLV_NS::VxImage, 0x8028CD80, 0x8028CD80)     // circular brush
#define D_8028CDB0 HLV_GLOBAL(HLV_NS::VxImage, 0x8028CDB0, 0x8028CDB0)     // square brush
#define D_8028CDE0 HLV_GLOBAL(HLV_NS::VxImage, 0x8028CDE0, 0x8028CDE0)     // all decals (clear menu)
#define D_8028CE70 (&HLV_GLOBAL(HLV_NS::VxImage, 0x8028CE70, 0x8028CE70))  // icons of tools 1 .. 12
#define D_8028D110 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D110, 0x8028D110)     // the cursor: arrow, and its position
#define D_8028D140 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D140, 0x8028D140)     // brush cursor
#define D_8028D170 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D170, 0x8028D170)     // fill-can cursor
#define D_8028D1A0 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D1A0, 0x8028D1A0)     // text cursor
#define D_8028D1D0 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D1D0, 0x8028D1D0)     // cross cursor
#define D_8028D200 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D200, 0x8028D200)     // colour-pick cursor
#define D_8028D260 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D260, 0x8028D260)     // keyboard
#define D_8028D290 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D290, 0x8028D290)     // key highlight
#define D_8028D2C0 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D2C0, 0x8028D2C0)     // font: 4-bit, 15 = ink
#define D_8028D2F0 (&HLV_GLOBAL(HLV_NS::VxImage, 0x8028D2F0, 0x8028D2F0))  // the four rectangle styles
#define D_8028D3B0 (&HLV_GLOBAL(HLV_NS::VxImage, 0x8028D3B0, 0x8028D3B0))  // the four oval styles
enum : u32 {
  VX_PAINT_IMAGES_A = 0x8028CBA0, VX_PAINT_IMAGES_A_N = 27,  // thumbnails .. tool 12's icon
  VX_PAINT_IMAGES_B = 0x8028D110, VX_PAINT_IMAGES_B_N = 18,  // cursor .. the last oval style
};
// Styles, kept in the tag byte of the icons of tools 1, 4, 5, 6, 7 and 8.
#define D_8028CE9C HLV_GLOBAL(HLV_NS::u8, 0x8028CE9C, 0x8028CE9C)  // brush shape: 0 circular, 1 square
#define D_8028CF2C HLV_GLOBAL(HLV_NS::u8, 0x8028CF2C, 0x8028CF2C)  // text shadow
#define D_8028CF5C HLV_GLOBAL(HLV_NS::u8, 0x8028CF5C, 0x8028CF5C)  // rectangle style 0..3
#define D_8028CF8C HLV_GLOBAL(HLV_NS::u8, 0x8028CF8C, 0x8028CF8C)  // oval style 0..3
#define D_8028CFBC HLV_GLOBAL(HLV_NS::u8, 0x8028CFBC, 0x8028CFBC)  // mirror / flip choice 0..2
#define D_8028CFEC HLV_GLOBAL(HLV_NS::u8, 0x8028CFEC, 0x8028CFEC)  // clear choice 0..3

// ---- layout and data (the moved block) ----
#define D_8028D470 VX_PAINT_VAR(HLV_NS::VxPaintRect, 0x8028D470)     // canvas panel
#define D_8028D480 VX_PAINT_VAR(HLV_NS::VxPaintRect, 0x8028D480)     // first palette panel
#define D_8028D490 VX_PAINT_VAR(HLV_NS::VxPaintRect, 0x8028D490)     // second palette panel
#define D_8028D4A0 (&VX_PAINT_VAR(HLV_NS::s32, 0x8028D4A0))         // brush presets, 5 x 16 bytes (word 2: width)
#define D_8028D4F0 (&VX_PAINT_VAR(HLV_NS::VxPaintRect, 0x8028D4F0))  // brush-size boxes, 5
#define D_8028D540 (&VX_PAINT_VAR(HLV_NS::VxPaintKey, 0x8028D540))   // keys, 50
#define D_8028DAB8 VX_PAINT_VAR(HLV_NS::u8, 0x8028DAB8)   // dash levels
#define D_8028DABC VX_PAINT_VAR(HLV_NS::u8, 0x8028DABC)
#define D_8028DAC0 VX_PAINT_VAR(HLV_NS::u8, 0x8028DAC0)   // brush size 0..4
#define D_8028DAC4 (&VX_PAINT_VAR(HLV_NS::s32, 0x8028DAC4))  // the current brush preset
#define D_8028DB54 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB54)   // previous colour (shadow colour kept by its picker)
#define D_8028DB58 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB58)   // current colour
#define D_8028DB5C VX_PAINT_VAR(HLV_NS::u8, 0x8028DB5C)   // shadow colour
#define D_8028DB60 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB60)   // current tool
#define D_8028DB64 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB64)   // previous tool
#define D_8028DB68 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB68)   // current decal slot
#define D_8028DB6C VX_PAINT_VAR(HLV_NS::u8, 0x8028DB6C)   // previous decal slot
#define D_8028DB70 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB70)   // slot kept while all decals are cleared
#define D_8028DB74 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB74)   // slot of the undo copy
#define D_8028DB88 VX_PAINT_VAR(HLV_NS::u8, 0x8028DB88)   // canvas width, texels
#define D_8028DB8C VX_PAINT_VAR(HLV_NS::u8, 0x8028DB8C)   // canvas height
#define D_8028DB94 VX_PAINT_VAR(HLV_NS::VxPaintRect, 0x8028DB94)  // canvas rectangle on screen
#define D_8028DBA8 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBA8)   // text length
#define D_8028DBAC VX_PAINT_VAR(HLV_NS::u8, 0x8028DBAC)   // text width, texels
#define D_8028DBB4 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBB4)   // unsaved changes
#define D_8028DBB8 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBB8)   // choice of the open pop-up
#define D_8028DBBC VX_PAINT_VAR(HLV_NS::u8, 0x8028DBBC)   // player
#define D_8028DBC0 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBC0)   // stage: first point placed, or pop-up just opened
#define D_8028DBC4 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBC4)   // keyboard open
#define D_8028DBC8 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBC8)   // palette takes clicks
#define D_8028DBCC VX_PAINT_VAR(HLV_NS::u8, 0x8028DBCC)   // mirror applicable
#define D_8028DBD0 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBD0)   // car view turning
#define D_8028DBD4 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBD4)   // mixer open
#define D_8028DBD8 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBD8)   // car view shown
#define D_8028DBDC VX_PAINT_VAR(HLV_NS::u8, 0x8028DBDC)   // undo copy valid
#define D_8028DBE0 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBE0)   // style pop-up open
#define D_8028DBE4 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBE4)   // text placement pending, or shadow picker open
#define D_8028DBE8 VX_PAINT_VAR(HLV_NS::u8, 0x8028DBE8)   // leaving
#define D_8028DBEC VX_PAINT_VAR(HLV_NS::u8, 0x8028DBEC)   // colour pick under way
#define D_8028DC08 (&VX_PAINT_VAR(HLV_NS::f32, 0x8028DC08))  // view direction per slot, 10 x 3
#define D_8028DC80 VX_PAINT_VAR(HLV_NS::u8, 0x8028DC80)   // screen initialised
#define D_8028DCBC VX_PAINT_VAR(HLV_NS::u8, 0x8028DCBC)   // transfer busy
#define D_8028DCC0 VX_PAINT_VAR(HLV_NS::u8, 0x8028DCC0)   // transfer: the note is to be created
#define D_8028DCC4 VX_PAINT_VAR(HLV_NS::s32, 0x8028DCC4)  // transfer: note offset, bytes done
#define D_8028DCE0 VX_PAINT_VAR(HLV_NS::u8, 0x8028DCE0)   // mixer component 0..2
#define D_8028DCE4 (&VX_PAINT_VAR(HLV_NS::u32, 0x8028DCE4))  // brush shape names (console addresses)
#define D_8028DCF4 (&VX_PAINT_VAR(HLV_NS::u32, 0x8028DCF4))  // rectangle style names
#define D_8028DD04 (&VX_PAINT_VAR(HLV_NS::u32, 0x8028DD04))  // oval style names
// Data of the image outside the block.
#define D_802AB20C HLV_GLOBAL(HLV_NS::f32, 0x802AB20C, 0x802AB20C)  // stick dead zone, x
#define D_802AB210 HLV_GLOBAL(HLV_NS::f32, 0x802AB210, 0x802AB210)  // stick dead zone, y
#define D_802AB260 HLV_GLOBAL(HLV_NS::f32, 0x802AB260, 0x802AB260)  // fade-out seconds, nothing unsaved
#define D_802AB264 HLV_GLOBAL(HLV_NS::f32, 0x802AB264, 0x802AB264)  // fade-out seconds after "YES"
#define D_8028AAC8 HLV_GLOBAL(HLV_NS::f32, 0x8028AAC8, 0x8028AAC8)  // the race view's far distance
#if HLV_JPN
#define jpn_D_8028F020 (&HLV_GLOBAL(HLV_NS::u8, 0x8028F020, 0x8028F020))  // the tool icons' palette
enum : u32 { VX_PAINT_ICON_PALETTE_ROM = 0x1DC050 };
#endif

// ---- state past the data segment ----
#define D_80369B80 HLV_GLOBAL(HLV_NS::s32, 0x80369B80, 0x80369B80)  // anchor x
#define D_80369B84 HLV_GLOBAL(HLV_NS::s32, 0x80369B84, 0x80369B84)  // anchor y
#define D_80369B88 HLV_GLOBAL(HLV_NS::u32, 0x80369B88, 0x80369B88)  // last button or swatch click, ms
#define D_80369B98 (&HLV_GLOBAL(HLV_NS::VxPaintSwatch, 0x80369B98, 0x80369B98))  // swatches, 16
#define D_80369CD8 (&HLV_GLOBAL(HLV_NS::VxPaintRect, 0x80369CD8, 0x80369CD8))    // button boxes, 13
#define D_80369DA8 (&HLV_GLOBAL(HLV_NS::u8, 0x80369DA8, 0x80369DA8))   // colour kept when the mixer opened
#define D_80369E68 (&HLV_GLOBAL(HLV_NS::u32, 0x80369E68, 0x80369E68))  // typed keys' records, entry i + 1 for character i
#define D_80369EA8 (&HLV_GLOBAL(char, 0x80369EA8, 0x80369EA8))         // the text, 16 bytes
// The decal pak transfer.
#define D_80369E60 HLV_GLOBAL(HLV_NS::u8, 0x80369E60, 0x80369E60)   // state 0..12
#define D_80369E62 HLV_GLOBAL(HLV_NS::u8, 0x80369E62, 0x80369E62)   // frame counter
#define D_80369E61 HLV_GLOBAL(HLV_NS::u8, 0x80369E61, 0x80369E61)   // current slot 0..10
#define D_80369E5C HLV_GLOBAL(HLV_NS::s32, 0x80369E5C, 0x80369E5C)  // size of the current slot
#define D_80369E58 HLV_GLOBAL(HLV_NS::u32, 0x80369E58, 0x80369E58)  // note index
#define D_80369E54 HLV_GLOBAL(HLV_NS::s32, 0x80369E54, 0x80369E54)  // error code
#define D_80369E50 HLV_GLOBAL(HLV_NS::u8, 0x80369E50, 0x80369E50)   // a rumble pak was taken out
#define D_80369E51 HLV_GLOBAL(HLV_NS::u8, 0x80369E51, 0x80369E51)   // a new pak was found: restart

// Host pointers into the image: the canvas (the current decal's texels), its
// mask (null when none), the fill scratch and the palette the swatches edit.
// The undo copy is the decal buffer D_8028DB80 (vx_mem.h).
extern void* D_8028DB78[1];
extern void* D_8028DB7C[1];
extern void* D_8028DB84[1];
extern void* D_8028DB90[1];

// The decal note's name in the pak character code.
extern const u8 VxDecalNoteName[VX_NOTE_NAME];
// Error codes of the transfer beyond the pak calls'.
enum : s32 { VX_DECAL_ERR_IO = 99999, VX_DECAL_ERR_CANCEL = 999 };

// ---- the descriptor ----
// A decal slot's entry: texels, palette, size, mask, all checked inside the image.
struct vx_decal {
  u8* texels;
  u8* palette;
  const u8* mask;  // null when the slot has none
  u32 w, h;        // the entry's 16-bit size
  u8* entry;
};
// Checks a paint descriptor (console address) as game data: every decal
// entry, texel, palette and mask span (the mask for the rows the note holds)
// inside the image, widths multiples of 16, width / 2 x height <= 2,048, each
// slot's note size <= 2,048 and their total + 32 <= 0x3E00, the body
// textures' entries and palettes. 1 when it passes; otherwise 0 with the
// reason recorded as the fatal message.
s32 vx_decal_check(u32 desc);
// A slot of a checked descriptor; 0 for a slot outside 0..9.
s32 vx_decal_get(u32 desc, s32 slot, vx_decal* out);
// The palette of the body texture of entry byte 282 + k of a checked descriptor.
u8* vx_decal_body_palette(u32 desc, s32 k);
// Rows a slot's note part holds (doors carry an extra row) and its bytes.
u32 vx_decal_rows(s32 slot, u32 h);
u32 vx_decal_note_size(s32 slot, u32 w, u32 h);
// The load merge of one slot: src (the note's bytes) into the slot's texels,
// through the mask when there is one.
void vx_decal_merge(u8* texels, const u8* src, const u8* mask, u32 w, u32 rows);

// ---- canvas (vx_paint.cpp) ----
void VxPaintShopScreen();
void VxPaintClick();
void VxPaintReset();
s32 VxPaintGet(s32 x, s32 y);
s32 VxPaintPeek(const u8* texels, s32 x, s32 y);
void VxPaintDecalCommit();
void VxPaintDecalApply();
void VxPaintPresetApply();
void VxTexRectFlipDraw(s32 tw, s32 th, s32 x, s32 y, s32 w, s32 h);
void VxSwapBytes(u8* a, u8* b);
// The decal slot's canvas, mask, size and canvas rectangle made current.
void vx_paint_point_at(s32 slot);
// Milliseconds of the console count, for double clicks.
u32 vx_paint_ms();
// The player's pad record.
VxPadState* vx_paint_pad();
// Consumes bits of the press word; the bits of mask pressed now.
u32 vx_paint_take(u32 mask);

// ---- tools (vx_paint_tools.cpp) ----
void VxPaintPlot(s32 x, s32 y, s32 c);
void VxPaintFloodFill(s32 sx, s32 sy);
void VxPaintLine(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintDisc(s32 x, s32 y, s32 r, s32 convert);
void VxPaintFillRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintFrameRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintFillRoundRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintFrameRoundRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintFillOval(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintFrameOval(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintCircle(s32 sx, s32 sy, s32 r);
void VxPaintDashLine(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintDashRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintDashRoundRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintDashOval(s32 sx0, s32 sy0, s32 sx1, s32 sy1);
void VxPaintDashCircle(s32 sx, s32 sy, s32 r);
s32 VxPaintCursorInRect(const VxPaintRect* r);
s32 VxPaintCursorInRect2(const VxPaintRect* r);
s32 VxPaintCursorInBox(const VxImage* image);
s32 VxPaintCursorInBrush(const s32* xy);
void VxPaintStickMove();
void hlv_dash_slot_bevel(s32 value);
// Screen point to texel.
s32 vx_paint_tx(s32 sx);
s32 vx_paint_ty(s32 sy);
// The brush width W of the current size.
s32 vx_paint_brush_w();

// ---- text, palette and pop-ups (vx_paint_text.cpp) ----
void VxPaintPaletteLoad();
void VxPaintPaletteDraw();
void VxPaintColourMix();
void VxPaintKeyboard();
void VxPaintTextDraw(s32 x, s32 y);
void VxPaintTextStamp(s32 x, s32 y);
void VxPaintBrushSelect();
void VxPaintStyleSelect();
void VxPaintOvalStyleSelect();
void VxPaintTextStyleMenu();
s32 VxPaintCharset(s32 position);
// The key positions of the keyboard; opening the mixer on the current swatch;
// the text emptied.
void vx_paint_keys_place();
void vx_paint_mixer_open();
void vx_paint_text_clear();

// ---- menus and car view (vx_paint_menus.cpp) ----
void VxPaintClearMenu();
void VxPaintMirrorMenu();
void VxPaintExitPrompt();
void VxPaintFlipApply();
void VxPaintMirrorSide();
void VxPaintCarView();
// The mirror partner of a slot, -1 for none.
s32 vx_paint_partner(s32 slot);
// Starts the car view's turn to the current slot.
void vx_paint_turn_start();

// ---- the app's hooks (app builds) ----
void lu_paint_pointer();
void lu_paint_pointer_after();
void lu_paint_choose(s32 x, s32 y, s32 w, s32 h, u8* choice, s32 index);
void lu_paint_bar(s32* delta);
void lu_car_rec_begin(s32 player, s32 kind, s32 slot);
void lu_car_rec_end(s32 player, s32 kind);

HLV_END
