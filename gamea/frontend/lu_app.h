// The app's additions inside game A's menus (app builds; compiled into the
// desktop programs too, where hlv_app is 0 and nothing reaches them): the
// option rows and CONTROLS screen, prompts and key caps, the paint pointer,
// twin cars, the menu tune, the SAVES screen, the title logos and the
// progress tick. The routines the screens call are declared in vx_front.h
// and vx_paint.h; these are the rest they share.
//
// Console memory from 0x80600000 up belongs to the app: the option icons,
// the title logos, the records of the key caps and their texels, and the
// twin cars' names and records.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/frontend/vx_menu.h"

HLV_BEGIN

struct VxVehicle;
struct VxImage;

enum : u32 {
  LU_ICONS = 0x80600000,          // option icons, up to the logo area
  LU_ICONS_END = 0x80700000,
  LU_LOGO = 0x80700000,           // title logos, below LU_LOGO_END
  LU_LOGO_END = 0x807AC000,
  LU_CAP_RECS = 0x807AF000,       // the key-cap cache's image records
  LU_CAPS = 0x807B0000,           // key-cap texels
  LU_CAPS_END = 0x807F0000,
  LU_CAP_MAX = 0x40000,           // bytes of the largest cap
  LU_TWIN_NAMES = 0x807F0000,     // 16 bytes per twin
  LU_TWIN_RECS = 0x807F0100,      // 100 bytes per twin
  LU_TWINS = 11,
  LU_TWIN_REC = 100,
  LU_TWIN_ENTRY = 116,
  LU_TWIN_READ = 1280,
  LU_TWIN_OFF = 0x840000,         // game-data offsets of the app's blocks
  LU_TUNE_OFF = 0x800000,
  LU_LOGO_OFF = 0x880000,
};

// ---- prompts and key caps ----
// Prompt rows: 0 A, 1 B, 8 up, 9 down, 10 START; the label of a row for a
// player; the text with its {NAME}s replaced (each result stays valid for
// three more calls).
enum : s32 { LU_ROW_A = 0, LU_ROW_B = 1, LU_ROW_UP = 8, LU_ROW_DOWN = 9, LU_ROW_START = 10 };
const char* lu_prompt_of(s32 player, s32 row);
const char* lu_prompt(s32 row);
const char* lu_ptext_p(s32 player, const char* text);
// Draws a key cap with the row's label into (x, y, w, h) of 640 x 480 space;
// the cap's width (widened when the label needs it).
s32 lu_keycap(s32 row, s32 x, s32 y, s32 w, s32 h);
// The cap's pill texture drawn (and cached); 0 when it was refused.
s32 lu_cap_panel(s32 row, s32 x, s32 y, s32 w, s32 h);
// The pill texture of a cap kind (0 A, 1 B, 2 other) of W x H texels as
// big-endian RGBA5551, row 0 of the shape last.
void lu_cap_texels(s32 kind, s32 W, s32 H, u8* out);
// Caps in the cache and the next free texel address.
s32 lu_cap_count();
u32 lu_cap_next();

// ---- twin cars ----
// The converted twin record of a car code (console address of its 96-byte
// car-kind part), 0 when there is none.
u32 lu_twin_rec(s32 code);
// Twins in the table (read on first use).
s32 lu_twin_count();
// Forgets the table read, so that the next use reads the data file again.
void lu_twin_forget();
extern u8 lu_twin_car[4];
s32 lu_car_step(VxVehicle* car, s32 player, s32 direction);
s32 lu_car_vx_code(s32 player, s32 kind);
const char* lu_car_name_vx(s32 code);
void lu_menu_tune_restart();

// ---- saves screen ----
// Its stage (0 list, 1 action, 2 question) and the message shown ("" none).
s32 lu_saves_stage();
const char* lu_saves_message();
// Its rows (ten, then 0).
const u32* lu_saves_items();

// ---- options rows ----
// The model's display list walked for the widened copy and the course cut:
// the part records of a model of size bytes at m (big-endian console data).
void lu_model_widen(u8* m, u32 size, f32 factor);
void lu_model_cut(u8* m, u32 size);

// The console address of the console icon (the icons loaded first).
u32 lu_options_icon_console();
// The CONTROLS screen's capture: the action awaited (-1 none) and the player.
s32 lu_controls_waiting();
s32 lu_controls_player();
// One step of a capture with the 256 key-down flags and the player's pad
// buttons held now: Escape newly down ends it, else the first key, then the
// first pad button, not held when it began is bound.
void lu_controls_capture(const u8* dik, u32 pad);

// ---- title logos (USA build) ----
void lu_title_load();
void lu_title_group_begin();
void lu_title_scissor(s32 x, s32 y, s32 w, s32 h);
void lu_title_group_end();
void lu_title_logos(s32 show);
// The LOGO block's header checked: 1 when it can be drawn.
s32 lu_logo_ok(const u8* header);
// A logo (0 the other build's, 1 game B's) loaded, with its size; game B's
// logo's height for a width of 100 (39 without it).
s32 lu_title_logo(s32 which, s32* width, s32* height);
s32 lu_title_h();

HLV_END
