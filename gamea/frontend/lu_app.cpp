// The app's rows inside game A's menus: the main menu's "Saves" row, five
// rows of the OPTIONS list (Widescreen, Music, Show FPS, View Distance,
// Menus) whose icons turn as their value changes, the icons themselves
// (compiled-in models and the course model, widened or cut), and the
// CONTROLS screen that rebinds both players' actions.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/lu_option.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_handoff.h"
#include "host/host.h"

HLV_BEGIN

// A model compiled into the program: its length in host order, then console
// model data.
struct LuEmbeddedModel {
  u32 length;
  const u8* data;
};
// The icons' models: content that the app's own build supplies. None is
// part of this source tree, so each is empty and its row shows no icon.
const LuEmbeddedModel lu_icon_crt{0, nullptr}, lu_icon_console{0, nullptr}, lu_box_usa{0, nullptr},
    lu_box_vx{0, nullptr}, lu_box_jpn{0, nullptr};

// The app's icon of a row without a model (none unless the app sets one).
s32 (*lu_menu_icon_hook)(const u32*, s32, f32, f32) = nullptr;

namespace {

constexpr f32 kPi = 3.1415927f, kTwoPi = 6.2831855f;
// Option number of each added row: View Distance is option 4 and Menus option 3, so rows and
// options are not in the same order.
constexpr s32 kOpt[5] = {0, 1, 2, 4, 3};
// The order in which the Menus row steps through its values: 0, 2, 1, then 0 again.
constexpr s32 kCycle[3] = {0, 2, 1};
// The added rows are 3 to 7 of the merged list; the game's own rows from 3 on move down by 5.
enum : s32 { FIRST = 3, ADDED = 5, OPT_ROWS = 15, NAME = 32, OWN = HLV_BY_BUILD(0, 2) };
enum : u32 { WIDE_AT = LU_ICONS + 0x2310 };

#if HLV_JPN
const char* const kMusic[3] = {"Vexmoor", "HLV USA", "HLV PAL/Japan"};
const char* const kMenus[3] = {"HLV USA", "Vexmoor", "HLV PAL/Japan"};
#else
const char* const kMusic[3] = {"Vexmoor", "HLV (USA)", "HLV (PAL/Japan)"};
const char* const kMenus[3] = {"HLV (USA)", "Vexmoor", "HLV (PAL/Japan)"};
#endif

// ---- main menu ----
u32 s_main[7];
VxMenuItem s_saves_row;
bool s_saves_copied;
const char kSaves[] = "Saves";

// ---- options ----
VxMenuItem s_add[ADDED];
char s_names[ADDED][NAME];
u32 s_opt_list[OPT_ROWS + 1];
// Menus choice waiting to be applied, -1 when there is none; lu_options_row acts on it only when
// the player leaves the list.
s32 s_menus_next = -1;
// The row whose icon is turning, -1 for none. s_turn runs from 1 down to 0, and s_turn_old is the
// model shown until the first edge-on moment.
s32 s_turn_row = -1, s_turn_dir = 1, s_turn_half;
f32 s_turn, s_turn_at;
u32 s_turn_old;
bool s_turn_fresh;

// ---- icons ----
bool s_icons;
u32 s_crt, s_wide, s_console, s_course, s_coursecut, s_box[3];

u32 align16(u32 a) { return (a + 15) & ~15u; }
// Anything out of range becomes 0, not the nearest valid value, so the result can index the
// three-entry tables.
s32 clamp3(s32 v) { return v < 0 || v > 2 ? 0 : v; }

// Console address of a model's vertex or list word: the offset it names in
// the model (base 0 before the relocation).
bool span_of(u32 word, u32 base, u32 size, u32 n, u32* off) {
  // A word below the base wraps to a huge offset and fails the first test; the second compares
  // with the space left, so o + n cannot overflow.
  const u32 o = word - base;
  if (o > size || n > size - o) return false;
  *off = o;
  return true;
}

// Calls f(command) for each command of each part's list inside the model,
// up to the end command; f may rewrite the command.
template <typename F>
void each_part_list(u8* m, u32 size, u32 base, F&& f) {
  if (size < VX_MD_PART0) return;
  const u32 parts = hlv_be32(m + VX_MD_PARTS);
  // Multiplied in 64 bits so a huge part count cannot wrap and pass.
  if (u64(parts) * VX_MD_PART > size - VX_MD_PART0) return;
  for (u32 j = 0; j < parts; j++) {
    const u8* e = m + VX_MD_PART0 + VX_MD_PART * j;
    const u32 dl = hlv_be32(e + VX_PART_DL);
    u32 at;
    // A part without a list, or with one that starts outside the model, is skipped and the others
    // still run.
    if (!dl || !span_of(dl, base, size, 8, &at)) continue;
    f32 xoff;
    const u32 xw = hlv_be32(e + VX_PART_OFFSET);
    memcpy(&xoff, &xw, 4);
    // Announces the part before its commands, so a walker can drop what it remembers of the
    // previous one.
    f.part(xoff);
    // Also stops at the end of the model, in case the list has no end command.
    for (; at + 8 <= size; at += 8) {
      u8* c = m + at;
      if (c[0] == 0xB8) break;
      f(c);
    }
  }
}

// A vertex load's vertices inside the model, or false: the count in byte 2
// (over 4), the first slot in byte 1 (over 2; a load from slot 64 on is
// none of the table's).
bool vertices(u32 size, u32 base, const u8* c, u32* first, u32* count, u32* off) {
  const u32 b1 = c[1], b2 = c[2];
  // Bytes 0x10 and 0x20 mean slot 8 and 8 vertices, which need 128 bytes inside the model.
  if (b2 <= 3 || (b1 & 0x80)) return false;
  *count = b2 >> 2;
  *first = b1 / 2;
  return span_of(hlv_be32(c + 4), base, size, 16 * *count, off);
}

// Copies a blob to an address, widens it by a factor, relocates it; the
// address after it rounded up to 16, and the model's address (0 when there
// is none or it does not fit).
u32 place(u32 addr, const LuEmbeddedModel& blob, f32 factor, u32* model) {
  *model = 0;
  // Leaves the address unchanged on failure, so the next model takes the space.
  if (!blob.length || !blob.data || addr + blob.length > LU_ICONS_END) return addr;
  u8* m = static_cast<u8*>(hlv_rdram_span(addr, blob.length));
  if (!m) return addr;
  memcpy(m, blob.data, blob.length);
  // Must come before the relocation: the walk reads the list words as offsets from 0.
  if (factor != 1) lu_model_widen(m, blob.length, factor);
  VxModelRebaseIn(m, blob.length);
  *model = addr;
  return align16(addr + blob.length);
}

// The course model of course 2 unpacked at an address (cut when asked),
// relocated; the address after it, or the address itself when it is left out.
u32 course(u32 addr, bool cut, u32* model) {
  *model = 0;
  const u32 rom = vx_item_word(D_80271D1C, 2, VX_ITEM_ROM);
  const u32 size = rom ? VxRomReadSize(rom) : 0;
  if (!size || addr + u64(size) > LU_ICONS_END) return addr;
  u8* m = static_cast<u8*>(hlv_rdram_span(addr, size));
  // Data that unpacks to another length is dropped: the model address stays 0 and the space is
  // used again. Cutting, like widening, needs the words still unrelocated.
  if (!m || VxRomUnpack(m, rom, nullptr) != size) return addr;
  if (cut) lu_model_cut(m, size);
  VxModelRebaseIn(m, size);
  *model = addr;
  return align16(addr + size);
}

void icons() {
  if (s_icons) return;
  // Set before loading, so the models are placed once and a model that did not fit is not tried
  // again.
  s_icons = true;
  u32 a = place(LU_ICONS, lu_icon_crt, 1, &s_crt);
  // The wide copy goes to a fixed address, and what follows is packed behind it. Without the
  // normal model both are left out.
  if (s_crt) a = place(WIDE_AT, lu_icon_crt, 4.0f / 3, &s_wide);
  a = place(a, lu_icon_console, 1, &s_console);
  // Both course copies or neither: they must end below the logos.
  const u32 rom = vx_item_word(D_80271D1C, 2, VX_ITEM_ROM);
  const u32 size = rom ? VxRomReadSize(rom) : 0;
  if (size && u64(align16(a) + align16(size)) + size <= LU_ICONS_END) {
    a = course(a, false, &s_course);
    a = course(a, true, &s_coursecut);
  }
  a = place(a, lu_box_usa, 1, &s_box[0]);
  a = place(a, lu_box_vx, 1, &s_box[1]);
  place(a, lu_box_jpn, 1, &s_box[2]);
}

s32 menus_shown() { return s_menus_next >= 0 ? s_menus_next : OWN; }
// Music numbers its choices differently from the boxes: value 0 shows box 1 and value 1 shows box
// 0.
u32 music_box(s32 v) { return v == 0 ? s_box[1] : v == 1 ? s_box[0] : s_box[2]; }

// The model a row shows for its current value.
u32 row_model(s32 row) {
  switch (row) {
    case 3: return lu_option(0) ? s_wide : s_crt;
    case 4: return music_box(clamp3(lu_option(1)));
    case 5: return vx_item_word(s_opt_list, 5, VX_ITEM_MODEL);
    case 6: return lu_option(4) == 1 ? s_course : s_coursecut;
    // Row 7, Menus, whose values match the order of the boxes directly.
    default: return s_box[menus_shown()];
  }
}

// Number of the half turn an angle is in, changing at a quarter turn and every half turn after: 0
// gives -1, 2 radians gives 0. A model that faces the viewer at 0 is edge-on at those angles,
// which hides the swap.
s32 turn_half(f32 at) { return s32(std::floor((at - kPi / 2) / kPi)); }

void turn_start(s32 row, s32 result, u32 old_model) {
  s_turn_row = row;
  s_turn = 1;
  s_turn_dir = result == VX_MENU_DOWN ? -1 : 1;
  // Starts one full turn behind the current angle, so the turn ends in step with the normal
  // rotation.
  s_turn_at = D_80316228 - f32(s_turn_dir) * kTwoPi;
  s_turn_half = turn_half(s_turn_at);
  s_turn_old = old_model;
  s_turn_fresh = true;
}

}  // namespace

// ---- the models' walks ----

void lu_model_widen(u8* m, u32 size, f32 factor) {
  struct walk {
    u8* m;
    u32 size;
    f32 k;
    void part(f32) {}
    void operator()(u8* c) {
      u32 first, count, off;
      if (c[0] != 0x04 || !vertices(size, 0, c, &first, &count, &off)) return;
      for (u32 v = 0; v < count; v++) {
        u8* x = m + off + 16 * v;
        const f32 wide = f32(s16(hlv_be16(x))) * k;
        // Limited to the s16 range before the conversion, so a wide vertex stops at the edge
        // instead of wrapping to the other side. At 4/3 an x of 300 becomes 400.
        hlv_put_be16(x, u16(s16(wide > 32767 ? 32767 : wide < -32768 ? -32768 : wide)));
      }
    }
  } w{m, size, factor};
  each_part_list(m, size, 0, w);
}

void lu_model_cut(u8* m, u32 size) {
  struct walk {
    u8* m;
    u32 size;
    f32 xoff = 0;
    // The x of the vertex last loaded into each of the 64 slots, with the part's offset added.
    // Triangles name slots, so this has to follow the loads in list order.
    f32 slot[64] = {};
    void part(f32 x) {
      xoff = x;
      for (f32& s : slot) s = 0;
    }
    bool keeps(u32 a, u32 b, u32 c) const {
      // A triangle stays only if all three corners are at -360 or more; one corner beyond removes
      // it. Indices in the commands are doubled, hence the halving.
      return slot[(a / 2) & 63] >= -360 && slot[(b / 2) & 63] >= -360 && slot[(c / 2) & 63] >= -360;
    }
    void operator()(u8* c) {
      const u8 op = c[0];
      if (op == 0x04) {
        u32 first, count, off;
        if (!vertices(size, 0, c, &first, &count, &off)) return;
        for (u32 v = 0; v < count && first + v < 64; v++)
          slot[first + v] = xoff + f32(s16(hlv_be16(m + off + 16 * v)));
      } else if (op == 0xB1) {
        const bool t0 = keeps(c[1], c[2], c[3]), t1 = keeps(c[5], c[6], c[7]);
        if (t0 && t1) return;
        // One triangle of the pair survives: the command becomes a single-triangle one, whose
        // indices sit in bytes 5 to 7. They are copied there before their old bytes are cleared.
        if (t0) {
          c[0] = 0xBF;
          c[4] = 0, c[5] = c[1], c[6] = c[2], c[7] = c[3];
          c[1] = c[2] = c[3] = 0;
        } else if (t1) {
          // The second triangle's indices are already in bytes 5 to 7, so only the rest is
          // cleared.
          c[0] = 0xBF;
          c[1] = c[2] = c[3] = c[4] = 0;
        } else {
          // Eight zero bytes are a command that does nothing, so the list keeps its length and no
          // address has to move.
          memset(c, 0, 8);
        }
      } else if (op == 0xBF) {
        if (!keeps(c[5], c[6], c[7])) memset(c, 0, 8);
      }
    }
  } w{m, size};
  each_part_list(m, size, 0, w);
}

// ---- main menu ----

const u32* lu_mainmenu_items(const u32* items) {
  const s32 n = vx_items_count(items, 6);
  for (s32 i = 0; i < n; i++) s_main[i] = items[i];
  // Only a full list of six has its last row replaced by Saves. The row starts as a copy of the
  // game's record, so it keeps everything but the name.
  if (n == 6) {
    if (!s_saves_copied) {
      if (const void* rec = hlv_record_span(items, items[5], VX_ITEM_BYTES)) memcpy(&s_saves_row, rec, VX_ITEM_BYTES);
      hlv_put_be32(s_saves_row.words + 4 * VX_ITEM_NAME, hlv_addr32(kSaves));
      s_saves_copied = true;
    }
    s_main[5] = hlv_addr32(&s_saves_row);
  }
  s_main[n] = 0;
  return s_main;
}

void lu_mainmenu_row(s32) {}
s32 lu_two_players() { return 0; }

// ---- options ----

const u32* lu_options_items(const u32* items) {
  // Has to run before lu_options_frame below, which writes the models' addresses into the rows.
  icons();
  const s32 n = vx_items_count(items, VX_MENU_MAX_ROWS);
  s32 k = 0;
  for (s32 i = 0; i < n && i < FIRST; i++) s_opt_list[k++] = items[i];
  // Show FPS takes a model of the main menu's list.
  const u32* main = &HLV_GLOBAL(u32, VX_MAIN_LIST, VX_MAIN_LIST);
  for (s32 r = 0; r < ADDED; r++) {
    const bool fps = r == 2;
    vx_item_fill(&s_add[r], hlv_addr32(s_names[r]), VX_ITEM_VALUE | VX_ITEM_AT_ONCE,
                 0, fps ? vx_item_word(main, 2, VX_ITEM_ROM) : 0,
                 fps ? vx_item_word(main, 2, 4) : 0);
    s_opt_list[k++] = hlv_addr32(&s_add[r]);
  }
  // The game's remaining rows follow, up to 15 in all. A list of 6 becomes 11 rows, and its row 4
  // is now row 9.
  for (s32 i = FIRST; i < n && k < OPT_ROWS; i++) s_opt_list[k++] = items[i];
  s_opt_list[k] = 0;
  lu_options_frame();
  return s_opt_list;
}

void lu_options_frame() {
  snprintf(s_names[0], NAME, "Widescreen: %s", lu_option(0) ? "On" : "Off");
  snprintf(s_names[1], NAME, "Music: %s", kMusic[clamp3(lu_option(1))]);
  snprintf(s_names[2], NAME, "Show FPS: %s", lu_option(2) ? "On" : "Off");
  snprintf(s_names[3], NAME, "View Distance: %s", lu_option(4) == 1 ? "Unlimited" : "Original");
  snprintf(s_names[4], NAME, "Menus: %s", kMenus[menus_shown()]);
  // Show FPS is left out because it keeps the model that lu_options_items gave it.
  for (s32 r = 0; r < ADDED; r++)
    if (r != 2) hlv_put_be32(s_add[r].words + 4 * VX_ITEM_MODEL, row_model(FIRST + r));
  if (s_turn_row < 0) return;
  // lu_options_row calls this function right after starting a turn; that call must show the start
  // of the turn and not advance it.
  if (s_turn_fresh) {
    s_turn_fresh = false;
  } else {
    const f32 old = s_turn, dt = D_8028AAD8;
    // The turn lasts half a unit of time. With dt = 0.1, s_turn falls from 1 to 0.8 and the angle
    // gains a fifth of a full turn on top of the normal 0.2.
    s_turn = old - 2 * dt > 0 ? old - 2 * dt : 0;
    s_turn_at += 2 * dt - f32(s_turn_dir) * kTwoPi * (s_turn - old);
    if (s_turn == 0) {
      s_turn_row = -1;
      return;
    }
  }
  // Puts the old model back over the new one written above until the icon has passed its first
  // edge-on angle.
  if (turn_half(s_turn_at) == s_turn_half && s_turn_row - FIRST != 2)
    hlv_put_be32(s_add[s_turn_row - FIRST].words + 4 * VX_ITEM_MODEL, s_turn_old);
}

s32 lu_options_ours(s32 row) { return row >= FIRST && row < FIRST + ADDED; }

// Returns the row's number in the game's own list, or -1 when the event was dealt with here.
// Leaving from an added row returns 0, as such a row has no number there.
s32 lu_options_row(s32 result, s32 row) {
  if (result == VX_MENU_BACK) {
    const s32 v = s_menus_next;
    // Cleared before acting, so the choice is applied once; picking the menus already running does
    // nothing.
    s_menus_next = -1;
    if (v >= 0 && v != OWN) {
      lu_option_set(3, v);
      if (v == 1) hlv_menus_away();
      else hlv_menus_other(v);
    }
  }
  if (!lu_options_ours(row)) return row < FIRST ? row : row - ADDED;
  if (result == VX_MENU_BACK) return 0;
  if (result != VX_MENU_CHOSEN && result != VX_MENU_UP && result != VX_MENU_DOWN) return -1;
  const bool back = result == VX_MENU_DOWN;
  if (row == 4) {
    // Adding 2 modulo 3 steps back without going negative: from 0 back gives 2.
    const s32 old = clamp3(lu_option(1)), now = back ? (old + 2) % 3 : (old + 1) % 3;
    turn_start(row, result, music_box(old));
    lu_option_set(1, now);
    // Only a change between values 1 and 2 restarts the tune from here; a change into or out of 0
    // does not.
    if (old != 0 && now != 0) lu_menu_tune_restart();
  } else if (row == 7) {
    const s32 cur = menus_shown();
    // Looks up the shown value's place in kCycle. From 0 a forward step gives 2 and a backward
    // step gives 1.
    s32 pos = 0;
    while (pos < 2 && kCycle[pos] != cur) pos++;
    const s32 next = kCycle[(pos + (back ? 2 : 1)) % 3];
    turn_start(row, result, s_box[cur]);
    // Coming round to the menus already running cancels the pending change.
    s_menus_next = next == OWN ? -1 : next;
  } else {
    const s32 opt = kOpt[row - FIRST];
    // The remaining rows are on/off options, so every accepted key flips them, whatever its
    // direction.
    lu_option_set(u32(opt), !lu_option(u32(opt)));
  }
  lu_options_frame();
  return -1;
}

f32 lu_options_turn(const u32* items, s32 row) {
  // Row numbers repeat between menus, so the list itself must match too.
  if (items != s_opt_list || row != s_turn_row || s_turn_row < 0) return 0;
  return f32(s_turn_dir) * s_turn * -kTwoPi;
}

u32 lu_options_icon_console() {
  icons();
  return s_console;
}

// ---- controls ----

namespace {

// Row 0 picks the player, rows 1 to 16 are the actions and row 17 resets them.
enum : s32 { CTL_ROWS = 18, CTL_RESET = 17 };

bool s_ctl_set;
// s_wait is the action being rebound, -1 for none; while it is set the screen ignores menu
// choices.
s32 s_player, s_sel, s_wait = -1;
// Keys already down when the wait began and not released since; s_padwas does the same for pad
// buttons.
u8 s_was[256];
u32 s_padwas;
VxMenuItem s_ctl[CTL_ROWS];
char s_ctl_names[CTL_ROWS][NAME];
u32 s_ctl_items[CTL_ROWS + 1];
s32 s_ctl_count;

u32 pad_now(s32 player) {
  host_pad p{};
  const bool ok = player == 0 ? host_pad_read(&p) : host_pad_read_n(1, &p);
  // A pad that cannot be read counts as having no button down.
  return ok ? u32(p.buttons) & 0xFFFF : 0;
}

void capture_step() { lu_controls_capture(hlv_input_dik(), pad_now(s_player)); }

void ctl_help(s32 row) {
  VxTextSetFont(10);
  VxTextAlignCentre();
  VxTextHighlightOff();
  if (s_wait >= 0) {
    capture_step();
    // Tested again because capture_step may just have ended the wait; the normal help then appears
    // in the same call.
    if (s_wait >= 0) {
      VxTextPrint("%wwPress a key or button (Escape: as it was)", 160, 90);
      return;
    }
  }
  if (row == 0) {
    VxTextPrint(lu_ptext("%wwPush {UP} or {DOWN} to choose"), 160, 90);
  } else if (row == CTL_RESET) {
    VxTextPrint(lu_ptext("%wwPress {A} to restore the defaults"), 160, 90);
  } else if (row > 0 && row < CTL_RESET) {
    char key[NAME], pad[NAME], line[3 * NAME];
    lu_bind_label(0, lu_bind(u32(s_player), u32(row - 1), 0), key, sizeof key);
    lu_bind_label(1, lu_bind(u32(s_player), u32(row - 1), 1), pad, sizeof pad);
    snprintf(line, sizeof line, "%%wwKey: %s    Pad: %s", key, pad);
    VxTextPrint(line, 160, 90);
  }
}

void ctl_names() {
  snprintf(s_ctl_names[0], NAME, "Player %d", s_player + 1);
  for (s32 r = 1; r < CTL_RESET; r++) snprintf(s_ctl_names[r], NAME, "%s", lu_action_name(u32(r - 1)));
  snprintf(s_ctl_names[CTL_RESET], NAME, "Reset Player %d", s_player + 1);
}

}  // namespace

void lu_controls_capture(const u8* dik, u32 pad) {
  if (s_wait < 0) return;
  // Clears the presses of all four pads, so the button being bound does not also work the menu.
  for (s32 i = 0; i < 4; i++) hlv_pad_rec(i)->pressed = 0;
  // A key held from the start is ignored until it is let go. Otherwise the key that chose the row
  // would be bound at once.
  for (s32 k = 0; k < 256; k++)
    if (s_was[k] && !dik[k]) s_was[k] = 0;
  s_padwas &= pad;
  // Key code 1 is Escape: it ends the wait with the binding unchanged, so it cannot be bound
  // itself.
  if (dik[1] && !s_was[1]) {
    s_wait = -1;
    return;
  }
  // The lowest new key code wins and ends the wait, so one call sets at most one binding and a key
  // goes before a pad button.
  for (s32 k = 2; k < 256; k++)
    if (dik[k] && !s_was[k]) {
      lu_bind_set(u32(s_player), u32(s_wait), 0, k);
      s_wait = -1;
      return;
    }
  for (s32 b = 0; b < 16; b++)
    if ((pad >> b & 1) && !(s_padwas >> b & 1)) {
      lu_bind_set(u32(s_player), u32(s_wait), 1, b);
      s_wait = -1;
      return;
    }
}

void lu_controls_screen() {
  // Runs once per visit; leaving clears the flag so the next visit builds the list and picks the
  // player afresh.
  if (!s_ctl_set) {
    const u32* opts = &HLV_GLOBAL(u32, VX_OPTIONS_LIST, VX_OPTIONS_LIST);
    const u32 rom = vx_item_word(opts, 3, VX_ITEM_ROM), word4 = vx_item_word(opts, 3, 4);
    for (s32 r = 0; r < CTL_ROWS; r++) {
      vx_item_fill(&s_ctl[r], hlv_addr32(s_ctl_names[r]), r == 0 ? VX_ITEM_VALUE | VX_ITEM_AT_ONCE : VX_ITEM_AT_ONCE, 0,
                   rom, word4);
      s_ctl_items[r] = hlv_addr32(&s_ctl[r]);
    }
    s_ctl_items[CTL_ROWS] = 0;
    s_player = D_80271FA0 == 1 ? 1 : 0;
    D_80271FA0 = -1;
    D_80271FA4 = -1;
    ctl_names();
    VxFrontMenuEnter(s_ctl_items, &s_ctl_count);
    D_80271FB0 = 0x802722C0;
    D_80271FB4 = 22, D_80271FB8 = 9, D_80271FBC = 280, D_80271FC0 = 42;
    // The menu's help callback also drives the rebinding, through capture_step.
    D_80271FC8[0] = reinterpret_cast<void*>(ctl_help);
    s_sel = 0;
    s_wait = -1;
    s_ctl_set = true;
  }
  // Rewritten on every call because row 0 can switch the player named in the first and last rows.
  ctl_names();
  const s32 res = VxMenu("CONTROLS", CTL_ROWS, s_ctl_items, &s_sel, nullptr, 8, 0, 0, 160, 128, 32);
  if ((res == VX_MENU_CHOSEN || res == VX_MENU_UP || res == VX_MENU_DOWN) && s_wait < 0) {
    if (s_sel == 0) {
      s_player ^= 1;
    } else if (s_sel < CTL_RESET) {
      s_wait = s_sel - 1;
      // Notes what is held at this moment for lu_controls_capture to ignore.
      memcpy(s_was, hlv_input_dik(), sizeof s_was);
      s_padwas = pad_now(s_player);
    } else if (s_sel == CTL_RESET) {
      lu_bind_reset(u32(s_player));
    }
  } else if (res == VX_MENU_BACK) {
    VxModeSet(VxOptionsScreen);
    s_ctl_set = false;
  }
}

s32 lu_controls_waiting() { return s_wait; }
s32 lu_controls_player() { return s_player; }

HLV_END
