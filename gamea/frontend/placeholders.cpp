// Stand-ins for the front end's routines until its later screens are
// carried over: each screen draws one empty frame, the boot-time screens hand
// over to the intro and car select to the race; the checks report nothing to do, the app's progress is left
// alone, no touch button or key cap is noted or drawn.
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_cheat.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_paint.h"
#include "gamea/race/vx_race.h"

HLV_BEGIN

namespace {
void empty_frame() {
  VxFrameBeginLayout0();
  VxFrameEnd();
}
}  // namespace


// The app's main-menu rows: its list is the desktop one, one player, no
// saves screen, no extra rows.
const u32* lu_mainmenu_items() { return &HLV_GLOBAL(u32, VX_MAIN_LIST, VX_MAIN_LIST); }
s32 lu_two_players() { return 0; }
void lu_saves_screen() { empty_frame(); }
void lu_mainmenu_row(s32) {}

u32 lu_menu_tune() { return HLV_MENU_TUNE; }
s32 (*lu_menu_icon_hook)(const u32*, s32, f32, f32) = nullptr;
f32 lu_options_turn(const u32*, s32) { return 0; }
// The options screen's added rows: the app's and the desktop keys row.
const u32* lu_options_items(const u32* items) { return items; }
void lu_options_frame() {}
s32 lu_options_row(s32, s32 row) { return row; }
s32 lu_options_ours(s32) { return 0; }
void lu_controls_screen() {
  empty_frame();
  VxModeSet(VxOptionsScreen);
}
void lu_ptext(const char* text, s32 x, s32 y) { VxTextPrint(text, x, y); }
const u32* hlv_keys_items(const u32* items) { return items; }
s32 hlv_keys_row(s32, s32 row) { return row; }
s32 lu_foot_prompt(const char*, s32 x, s32) { return x; }
void lu_progress_tick() {}
u32 lu_slot_rec(s32, s32 kind) {
  return kind >= 0 && kind < s32(VX_KINDS) ? VX_KIND_TABLE + VX_KIND_REC * u32(kind) : 0;
}
u32 lu_car_rec(s32, s32 kind) { return lu_slot_rec(0, kind); }
void lu_paint_drawn(VxImage*, s32, s32) {}
s32 lu_keycap_image(VxImage*, s32, s32) { return 0; }
// The app's paint pointer layer changes nothing; its car records load the
// plain kind.
void lu_paint_pointer() {}
void lu_paint_pointer_after() {}
void lu_paint_choose(s32, s32, s32, s32, u8*, s32) {}
void lu_paint_bar(s32*) {}
void lu_car_rec_begin(s32, s32, s32) {}
void lu_car_rec_end(s32, s32) {}

HLV_END
