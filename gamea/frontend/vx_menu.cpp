/*
 * Runs the rotating item menu that the front-end screens share, one frame per VxMenu call. A
 * screen first calls VxFrontMenuEnter, which empties the interface arena, clears the hooks and the
 * idle limit and loads the row models; hooks and limit are therefore set after it. VxMenu then
 * opens on its first call, draws, reads the pads and reports a result. Row, previous row, slide
 * and fade reason live in console globals, so one menu can run at a time. Item records are five
 * big-endian words, reached through the vx_item functions.
 */
#include "gamea/frontend/vx_menu.h"

#include <cstdio>
#include <cstring>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_sfx.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "platform/sdk/sdk.h"

HLV_BEGIN

void* D_80271FC8[1];
// When set, this hook draws in place of the whole carousel, so the row hook in D_80271FC8 is not
// called either.
void* D_80271FCC[1];
// Takes effect only in app builds: both the back button and the foot prompts test hlv_app as well.
s32 lu_menu_no_back = 0;

namespace {

constexpr f32 kTurn = 6.2831855f;
constexpr f32 kFade = 0.2f;

// Null for a missing list, a row outside the table limit or a record that cannot be reached. It
// does not check the row against the list's own length.
u8* item_rec(const u32* items, s32 row) {
  if (!items || row < 0 || row >= s32(VX_MENU_MAX_ROWS)) return nullptr;
  return static_cast<u8*>(hlv_record_span(items, items[row], VX_ITEM_BYTES));
}

// Only the low byte holds the flags tested here.
u32 flags_of(const u32* items, s32 row) { return vx_item_word(items, row, VX_ITEM_FLAGS) & 0xFF; }

// The row's own model, 0 when it has none.
u32 model_of(const u32* items, s32 row) { return vx_item_word(items, row, VX_ITEM_MODEL); }

bool accepts(VxRowPred pred, s32 row) { return !pred || pred(row); }

// Steps from the row by delta (count - 1 or 1) until the predicate accepts a
// row; a predicate that accepts none leaves the row as it was.
s32 step_row(s32 row, s32 count, s32 delta, VxRowPred pred) {
  // Going back adds count - 1 instead of -1 to keep the remainder positive: with 7 rows, row 0
  // gives (0 + 6) % 7 = 6. The last try is the starting row itself. count must be at least 1,
  // which VxMenu ensures.
  s32 r = row;
  for (s32 n = 0; n < count; n++) {
    r = (r + delta) % count;
    if (accepts(pred, r)) return r;
  }
  return row;
}

// The doubled percent signs in fmt come out single, so "%%ry%s" hands the text printer "%ry" and
// the name. The 8 spare bytes hold that prefix.
void print_name(const char* fmt, const char* name, s32 x, s32 y) {
  char buf[VX_MENU_NAME + 8];
  snprintf(buf, sizeof buf, fmt, name);
  VxTextPrint(buf, x, y);
}

// Allocates from the interface arena, so it has to run again after each reset while a menu is
// open.
void load_assets() {
  vx_image_load(D_80271D70);
  vx_image_load(D_80271D84);
  vx_image_load(D_80272048);
  vx_menu_sounds_load();
  if (D_80271FB0) {
    if (auto* img = static_cast<VxRomImage*>(hlv_rdram_span(D_80271FB0, sizeof(VxRomImage))))
      vx_image_load(img);
  }
}

// Only starts the way out. VxMenu reports the reason, 1 for chosen and 0 for back, on the call
// that finds the fade complete.
void fade_out(s32 reason) {
  D_8031622C = reason;
  VxFadeTo(0, kFade);
  VxSfxFadeTo(0, kFade);
}

void draw_row_at(const u32* items, s32 row, f32 x, f32 angle, s32 W, s32 H) {
  const u32 model = model_of(items, row);
  char name[VX_MENU_NAME];
  if (model) {
    const bool mirror = flags_of(items, row) & VX_ITEM_MIRROR;
    // The flag flips the icon inside VxMenuIconDrawScaled and must go back to 0, or the next model
    // drawn would be flipped too.
    if (mirror) D_8028A8A8 = 1;
    VxMenuIconDraw(model, x, f32(6 * H / 16), 0, angle);
    if (mirror) D_8028A8A8 = 0;
  } else if (!(hlv_app && lu_menu_icon_hook && lu_menu_icon_hook(items, row, x, f32(6 * H / 16)))) {
    VxTextAlignCentre();
    print_name("%%ww%s", vx_item_name(items, row, name), s32(x), 9 * H / 16);
  }
  (void)W;
}

void draw_carousel(const u32* items, s32 count, VxRowPred pred, s32 W, s32 H) {
  u8* m = static_cast<u8*>(VxMtxAlloc());
  if (m) {
    f32 rot[4][4];
    sdk::guRotateF(rot, 12, 1, 0, 0);
    sdk::guMtxF2L(rot, reinterpret_cast<sdk::mtx*>(m));
    VxEmit(0x01040040u, hlv_addr32(m) & 0x1FFFFFFFu);
  }
  VxMenuRingDraw();
  const s32 cur = D_80316244, prev = D_80316220;
  if (hlv_app) {
    hlv_touch_carousel();
    if (flags_of(items, cur) & VX_ITEM_VALUE) hlv_touch_value_row();
  }
  // The marker shows only when stepping back would reach another row; with a single acceptable row
  // there is nothing to step to.
  if (step_row(cur, count, count - 1, pred) != cur) VxMenuBackdropDraw();
  const f32 slide = D_80316224;
  char name[VX_MENU_NAME];
  bool named = false;
  VxTextSetFont(30);
  if (flags_of(items, cur) & VX_ITEM_TURNING) {
    // The old model is shown for the first quarter of the turn, slide 1 to 0.75 or about 0.125 s,
    // then the new one takes over.
    const s32 shown = (slide > 0.75f || slide < -0.75f) ? prev : cur;
    if (const u32 model = model_of(items, shown)) {
      const bool mirror = flags_of(items, shown) & VX_ITEM_MIRROR;
      if (mirror) D_8028A8A8 = 1;
      VxMenuIconDraw(model, f32(W / 2), f32(6 * H / 16), 0, -kTurn * slide - 1.5707964f);
      if (mirror) D_8028A8A8 = 0;
    }
    named = slide == 0;
  } else {
    // Squaring the slide, with its sign kept, makes the rows slow down as they arrive. With W 320
    // and slide 1, k is 5: the new row starts at 160 - 5 * 53 = -105 and the old one at 160. At
    // the end the new row is at 160 and the old one near 425.
    const f32 k = 5 * slide * (slide < 0 ? -slide : slide);
    if (k != 0) {
      draw_row_at(items, cur, f32(W / 2) - k * f32(W / 6), D_80316228, W, H);
      draw_row_at(items, prev, f32(W / 2) - (k + (k < 0 ? 5 : -5)) * f32(W / 6), D_80316228, W, H);
    } else {
      const u32 model = model_of(items, cur);
      if (model) {
        const bool mirror = flags_of(items, cur) & VX_ITEM_MIRROR;
        if (mirror) D_8028A8A8 = 1;
        VxMenuIconDraw(model, f32(W / 2), f32(6 * H / 16), 0, D_80316228 + (hlv_app ? lu_options_turn(items, cur) : 0));
        if (mirror) D_8028A8A8 = 0;
      } else {
        draw_row_at(items, cur, f32(W / 2), D_80316228, W, H);
      }
      named = true;
    }
  }
  // The name and the screen's row hook, such as a help line, appear only while the carousel rests.
  if (named) {
    VxTextSetFont(20);
    VxTextAlignCentre();
    print_name("%%ry%s", vx_item_name(items, cur, name), W / 2, 20 * H / 64);
    if (auto hook = reinterpret_cast<VxRowHook>(D_80271FC8[0])) hook(cur);
  }
  VxEmit(0xBD000000u, 0);
}

}  // namespace

// Gives 0 for an unreachable row or a word index above 4, so a caller cannot tell a bad row from
// an empty field.
u32 vx_item_word(const u32* items, s32 row, u32 word) {
  const u8* r = item_rec(items, row);
  return r && word < 5 ? hlv_be32(r + 4 * word) : 0;
}

void vx_item_set_word(const u32* items, s32 row, u32 word, u32 value) {
  if (u8* r = item_rec(items, row); r && word < 5) hlv_put_be32(r + 4 * word, value);
}

// Stores the words big-endian like the records in the console image, so vx_item_word reads rows
// built by the program the same way.
void vx_item_fill(VxMenuItem* item, u32 name, u32 flags, u32 model, u32 rom, u32 word4) {
  const u32 w[5] = {name, flags, model, rom, word4};
  for (u32 i = 0; i < 5; i++) hlv_put_be32(item->words + 4 * i, w[i]);
}

// buf needs VX_MENU_NAME bytes and is terminated after each character. Every byte is looked up on
// its own, so a name that runs out of reachable memory is cut there.
const char* vx_item_name(const u32* items, s32 row, char* buf) {
  buf[0] = 0;
  // A row of the program's own (outside the image) may name its own texts.
  const u8* rec = item_rec(items, row);
  const u32 at = vx_item_word(items, row, VX_ITEM_NAME);
  for (u32 i = 0; rec && at && i + 1 < VX_MENU_NAME; i++) {
    const char* c = static_cast<const char*>(hlv_record_span(rec, at + i, 1));
    if (!c || !*c) break;
    buf[i] = *c;
    buf[i + 1] = 0;
  }
  return buf;
}

// The limits are tested before the entry is read, so a list that fills its room needs no closing
// 0. A null list counts as empty.
s32 vx_items_count(const u32* items, u32 room) {
  s32 n = 0;
  while (items && u32(n) < room && u32(n) < VX_MENU_MAX_ROWS && items[n]) n++;
  return n;
}

void vx_image_load(VxRomImage* image) {
  if (image && image->file.start) VxRomFileUnpack(&image->file, VxIfaceMemAlloc);
}

// A sound that was not loaded or finds no free voice is skipped without an error.
void vx_menu_sound(u32 buffer, u32 length) {
  if (!buffer) return;
  const s32 v = VxSfxFreeVoice();
  if (v >= 0) VxSfxVoiceStart(v, buffer, length, 0);
}

void vx_menu_voices_silence() {
  for (s32 v = 0; v < 6; v++) {
    // Moves the voice off its sample as well as stopping it, because the old sample memory may be
    // reused after an arena reset.
    D_802A4920[v].pos = hlv_addr32(&D_802A4A08);
    D_802A4920[v].step = 0;
    D_802A4920[v].eff = 0;
  }
}

void vx_menu_sounds_load() {
  u32 len = 0;
  D_80316230 = vx_menu_sound_load(VX_MENU_SND_MOVE, &len, 2);
  D_80316234 = len;
  D_80316238 = vx_menu_sound_load(VX_MENU_SND_CHOOSE, &len, 2);
  D_8031623C = len;
}

// On failure it gives 0 and leaves the length 0. The buffer is size * scale bytes, or more if the
// silent tail needs it: with scale 1, as the intro uses, the plain size would leave the tail no
// room.
u32 vx_menu_sound_load(u32 off, u32* length, u32 scale) {
  *length = 0;
  const u32 size = VxRomReadSize(off);
  if (!size || size > VX_IFACE_LIMIT - VX_IFACE_BASE) return 0;
  u32 room = size * scale;
  if (room < size + VX_SND_TAIL) room = size + VX_SND_TAIL;  // the tail stays inside the allocation
  const u32 buf = VxIfaceMemAlloc(room);
  u8* p = buf ? static_cast<u8*>(hlv_rdram_span(buf, room)) : nullptr;
  if (!p) return 0;
  const u32 got = VxRomUnpack(p, off, nullptr);
  if (got != size) return 0;
  memset(p + size, 0, VX_SND_TAIL);
  *length = size;
  return buf;
}

s32 VxMenu(const char* title, s32 count, const u32* items, s32* row, VxRowPred selectable, s32 r1, s32 g1,
           s32 b1, s32 r2, s32 g2, s32 b2) {
  // Keeps at least one row, since step_row divides by the count.
  if (count < 1) count = 1;
  if (count > s32(VX_MENU_MAX_ROWS)) count = VX_MENU_MAX_ROWS;
  // Opening call: fades in and loads the shared pictures and sounds. A starting row outside the
  // list becomes row 0, and a pending jump request is dropped.
  if (!D_80271FD4) {
    VxFadeTo(1, kFade);
    VxMusicFadeTo(1, kFade);
    VxSfxFadeTo(1, kFade);
    D_80316244 = *row >= 0 && *row < count ? *row : 0;
    D_80316220 = D_80316244;
    D_80316228 = 4.712389f;
    D_80316224 = 0;
    load_assets();
    D_80316240 = 0;
    D_80271FD0 = -1;
    D_80271FD4 = 1;
  } else if (D_80271FD0 >= 0) {
    // A jump asked for through VxFrontSetMenuFlag goes straight to the row without asking the
    // predicate. A row beyond the list is ignored, but the request is used up either way.
    if (D_80271FD0 < count) {
      D_80316220 = D_80316244;
      D_80316244 = D_80271FD0;
      if (D_80316220 != D_80316244) {
        D_80316224 = -1;
        vx_menu_sound(D_80316230, D_80316234);
      }
    }
    D_80271FD0 = -1;
  }
  // The count may differ from the last call, so both rows are checked again before they are used
  // as indices.
  if (D_80316244 < 0 || D_80316244 >= count) D_80316244 = 0;
  if (D_80316220 < 0 || D_80316220 >= count) D_80316220 = D_80316244;

  VxClockTick();
  VxFadeStep();
  VxFrameBeginLayout1();
  VxPerfMark(0, 0, 0, 200, 255);
  VxZBufferClear();
  VxRomImageDraw(D_80272048, 0, 0, 320, 240, r1, g1, b1, 255, r2, g2, b2, 255, 4);

  const f32 t = D_8028AAD8;
  D_80316228 += 2 * t;
  while (D_80316228 > kTurn) D_80316228 -= kTurn;
  // The slide runs from 1 or -1 to 0 in half a second. It is stopped at exactly 0 because the
  // input code compares with 0.
  if (D_80316224 > 0) {
    D_80316224 -= 2 * t;
    if (D_80316224 < 0) D_80316224 = 0;
  } else if (D_80316224 < 0) {
    D_80316224 += 2 * t;
    if (D_80316224 > 0) D_80316224 = 0;
  }

  const s32 W = D_8028AAB0, H = D_8028AAB4;
  VxScreenCameraSet(W, H);
  VxViewportSet(0, 0, W, H, 1);
  VxEmit(0xBC000002u, 0x80000040u);
  // The mask drops the top three address bits, so 0x80272048 would become 0x00272048.
  VxEmit(0x03860010u, VX_MENU_LIGHT_DIFFUSE & 0x1FFFFFFFu);
  VxEmit(0x03880010u, VX_MENU_LIGHT_AMBIENT & 0x1FFFFFFFu);
  VxEmit(0xBC000404u, 6);
  VxEmit(0xBC000C04u, 6);
  VxEmit(0xBC001404u, 0xFFFA);
  VxEmit(0xBC001C04u, 0xFFFA);

  if (D_80271FB0) {
    if (auto* img = static_cast<VxRomImage*>(hlv_rdram_span(D_80271FB0, sizeof(VxRomImage))))
      VxRomImageDraw(img, D_80271FB4, D_80271FB8, D_80271FBC, D_80271FC0, 0, 0, 0, 255, 255, 255, 255, 255, 2);
  }
  VxTextSetFont(30);
  VxTextAlignCentre();
  print_name("%%ry%s", title ? title : "", W / 2, H / 6 - 2);

  if (auto hook = reinterpret_cast<VxDrawHook>(D_80271FCC[0])) hook();
  else draw_carousel(items, count, selectable, W, H);

  VxFrontPromptSelect();
  VxFadeBarsDraw();
  if (D_8028AA98 > 1) {
    VxViewportSet(0, 0, W, H, 1);
    VxPerfMeterDraw();
  }
  VxFrameEnd();

  s32 result = VX_MENU_RUNNING;
  // During the fade-out no input is read. When it completes, the row is handed back and the
  // running flag cleared, so the next VxMenu call opens the menu anew.
  if (VxFadeIsOut()) {
    if (VxFadeAtTarget()) {
      D_80271FD4 = 0;
      *row = D_80316244;
      VxScreenFlush3Layout1();
      vx_menu_voices_silence();
      result = D_8031622C == 1 ? VX_MENU_CHOSEN : VX_MENU_BACK;
    }
    D_80271FAC = D_80316244;
    return result;
  }

  s32 players = D_8026FF08;
  if (players < 0) players = 0;
  if (players > 4) players = 4;
  for (s32 i = 0; i < players; i++) {
    // -1 in D_80271FA0 lets all players steer; otherwise bit i of D_80271FA4 admits player i, so a
    // value of 2 admits player 1 alone, counted from 0.
    if (D_80271FA0 != -1 && !((D_80271FA4 >> i) & 1)) continue;
    // The car record's pad; port i's until the race binds one.
    u32 pad_addr = *static_cast<const u32*>(hlv_ptr32(HLV_VEHICLE_BASE + HLV_VEHICLE_SIZE * i + HLV_VEHICLE_PAD));
    if (!pad_addr) pad_addr = hlv_addr32(hlv_pad_rec(i));
    auto* pad = static_cast<VxPadState*>(hlv_rdram_span(pad_addr, sizeof(VxPadState)));
    if (!pad) continue;
    // Comes before the tests below so that the stick can work the menu through the same button
    // bits.
    VxPadStickToButtons(pad_addr);
    if (pad->pressed) D_80316240 = 0;
    const u32 cur_flags = flags_of(items, D_80316244);
    // Steps are taken only at rest, which limits the menu to one row per slide.
    if (D_80316224 == 0) {
      bool moved = false;
      if (pad->pressed & 0x04) {
        VxPadConsume(pad, 0x0A);
        // Drops the two value bits, so a diagonal push does not also change the row's value when
        // no other row can be reached.
        pad->pressed &= ~0x0Au;
        D_80316220 = D_80316244;
        D_80316244 = step_row(D_80316244, count, count - 1, selectable);
        if (D_80316244 != D_80316220) {
          D_80316224 = 1;
          vx_menu_sound(D_80316230, D_80316234);
          moved = true;
        }
      }
      if (!moved && (pad->pressed & 0x01)) {
        VxPadConsume(pad, 0x0A);
        pad->pressed &= ~0x0Au;
        D_80316220 = D_80316244;
        D_80316244 = step_row(D_80316244, count, 1, selectable);
        if (D_80316244 != D_80316220) {
          D_80316224 = -1;
          vx_menu_sound(D_80316230, D_80316234);
        }
      }
    }
    // cur_flags belongs to the row before any step, which is sound here: a step that changed the
    // row has made the slide non-zero. The result goes out at once and the menu stays open.
    if (D_80316224 == 0 && (cur_flags & VX_ITEM_VALUE) && (pad->pressed & 0x0A)) {
      *row = D_80316244;
      if (pad->pressed & 0x08) {
        VxPadConsume(pad, 0x08);
        result = VX_MENU_UP;
      } else {
        VxPadConsume(pad, 0x02);
        result = VX_MENU_DOWN;
      }
      vx_menu_sound(D_80316238, D_8031623C);
      continue;
    }
    if (D_80316224 == 0 && (pad->pressed & 0x20) && !(hlv_app && lu_menu_no_back)) {
      VxPadConsume(pad, 0x20);
      fade_out(0);
      vx_menu_sound(D_80316238, D_8031623C);
      continue;
    }
    // Read again because the row may have changed just above. Choosing does not wait for the slide
    // to end, so it applies to the row sliding in.
    const u32 flags = flags_of(items, D_80316244);
    if (!(flags & (VX_ITEM_LOCKED | VX_ITEM_LOCKED2)) && (pad->pressed & 0xC010)) {
      VxPadConsume(pad, 0xC010);
      // A press by another player on a row kept for player 1 is consumed but chooses nothing.
      if (i == 0 || !(flags & VX_ITEM_PLAYER1)) {
        D_80271FA8 = i;
        // Such a row reports its choice in this frame without a fade, and the menu keeps running
        // until the screen replaces it.
        if (flags & VX_ITEM_AT_ONCE) {
          *row = D_80316244;
          result = VX_MENU_CHOSEN;
        } else {
          fade_out(1);
        }
        vx_menu_sound(D_80316238, D_8031623C);
      }
    }
  }
  // The idle limit is in seconds and any press sets its timer back to 0. Running out counts as
  // going back; the fade test keeps it from replacing a choice made in this same frame.
  if (D_80271FC4 != 0 && result == VX_MENU_RUNNING) {
    D_80316240 += t;
    if (D_80316240 >= D_80271FC4 && !VxFadeIsOut()) fade_out(0);
  }
  D_80271FAC = D_80316244;
  return result;
}

void VxFrontMenuEnter(const u32* items, s32* count) {
  // A menu left running (an immediate choice, a value row) keeps its images
  // and sounds in the arena: they are loaded again after the reset, and no
  // voice goes on playing from the old memory.
  const bool running = D_80271FD4 != 0;
  // Has to come before the reset, while the samples the voices play are still in place.
  if (running) vx_menu_voices_silence();
  VxIfaceMemReset();
  if (running) load_assets();
  D_80271FC4 = 0;
  D_80271FC8[0] = nullptr;
  D_80271FCC[0] = nullptr;
  VxMenuLoadItems(items, count);
}

void VxMenuLoadItems(const u32* items, s32* count) {
  D_8028A884 = 1;
  for (s32 i = 0; i < 2; i++) {
#if HLV_JPN
    VxScreenBlank();
#endif
    if (D_8028A850) VxFrameBeginLayout1();
    else VxFrameBeginLayout0();
    VxFrameEnd();
  }
  D_8028A884 = 0;
  const s32 n = vx_items_count(items, VX_MENU_MAX_ROWS);
  for (s32 r = 0; r < n; r++) {
    const u32 rom = vx_item_word(items, r, VX_ITEM_ROM);
    // A row without a cartridge offset keeps the model word it already has.
    if (!rom) continue;
    s32 same = -1;
    // Rows naming the same cartridge file share one model: if rows 1 and 3 match, row 3 copies row
    // 1's address, or its 0 if that load failed.
    for (s32 e = 0; e < r && same < 0; e++)
      if (vx_item_word(items, e, VX_ITEM_ROM) == rom) same = e;
    if (same >= 0) {
      vx_item_set_word(items, r, VX_ITEM_MODEL, vx_item_word(items, same, VX_ITEM_MODEL));
      continue;
    }
    const u32 size = VxRomReadSize(rom);
    const u32 buf = size && size <= VX_IFACE_LIMIT - VX_IFACE_BASE ? VxIfaceMemAlloc(size) : 0;
    // A failed load stores 0, and the row is then drawn by its name or the app's icon.
    vx_item_set_word(items, r, VX_ITEM_MODEL, buf && VxModelLoad(buf, rom) ? buf : 0);
  }
  *count = n;
}

// Only records the request; the next VxMenu call of an open menu carries it out.
void VxFrontSetMenuFlag(s32 row) { D_80271FD0 = row; }

void VxMenuIconDraw(u32 model, f32 x, f32 y, f32 z, f32 angle) { VxMenuIconDrawScaled(model, x, y, z, angle, 0.03125f); }

void VxMenuIconDrawScaled(u32 model, f32 x, f32 y, f32 z, f32 angle, f32 scale) {
  f32 sx = scale;
  // Mirrors when the two flags differ, so two set flags cancel out. The angle is negated together
  // with the x scale.
  if (D_8028A8A8 != D_8028A8AC) {
    angle = -angle;
    sx = -sx;
  }
  f32 m[4][4], s[4][4];
  // guRotateF takes degrees, so the radians are multiplied by 180 / pi. The steps apply in order:
  // turn, scale, tip by -90 degrees, then move into place.
  sdk::guRotateF(m, angle * 57.295776f, 0, 0, 1);
  sdk::guScaleF(s, sx, scale, scale);
  sdk::guMtxCatF(m, s, m);
  sdk::guRotateF(s, -90, 1, 0, 0);
  sdk::guMtxCatF(m, s, m);
  sdk::guTranslateF(s, x, y, z);
  sdk::guMtxCatF(m, s, m);
  if (void* md = model ? hlv_ptr32(model) : nullptr) {
    VxAnimUpdate(md);
    VxModelDraw(md, m);
  }
}

void VxMenuRingDraw() {
  const s32 W = D_8028AAB0, H = D_8028AAB4;
  // Vertex 0 is the raised centre and the others lie 12 degrees apart on a circle of radius 64.
  // With W 320, vertex 1 has x = 160 + 13 = 173 and z = 62.
  if (!D_80271DAC) {
    for (s32 i = 0; i < s32(VX_RING_VERTS); i++) {
      const f32 a = f32(i) * (2 * 3.1415927f) / 30;
      s32 x = s32(sdk::sinf(a) * 64) + W / 2, y = 6 * H / 16, z = s32(sdk::cosf(a) * 64);
      if (i == 0) {
        x = W / 2;
        y = 5 * H / 16;
        z = 0;
      }
      u8* v = D_80315FF0 + 16 * i;
      hlv_put_be16(v + 0, u16(x));
      hlv_put_be16(v + 2, u16(y));
      hlv_put_be16(v + 4, u16(z));
      memset(v + 12, 255, 4);
    }
  }
  VxEmit(0x06000000u, VX_MENU_RING_DL & 0x1FFFFFFFu);
}

void VxMenuBackdropDraw() {
  const s32 H = D_8028AAB4;
  f32 m[4][4], r[4][4];
  sdk::guScaleF(m, 0.26f, 0.26f, 0.26f);
  sdk::guRotateF(r, -90, 1, 0, 0);
  sdk::guMtxCatF(m, r, m);
  sdk::guTranslateF(r, 160, f32(6 * H / 16 - 4), 0);
  sdk::guMtxCatF(m, r, m);
  // The matrix goes to one fixed place, not a per-frame allocation, and is rewritten on each call
  // before the list is called.
  sdk::guMtxF2L(m, reinterpret_cast<sdk::mtx*>(D_803161E0));
  VxEmit(0x06000000u, VX_MENU_MARKER_DL & 0x1FFFFFFFu);
}

namespace {
// Two foot prompts: the app's bound keys, or the desktop's button images
// at x0 and x1 with their texts at t0 and t1.
void prompt_pair(const char* a, const char* b, bool second, s32 x0, s32 x1, s32 t0, s32 t1, s32 app_x) {
  const s32 y = 19 * D_8028AAB4 / 20 - 3;
  VxTextHighlightOff();
  VxTextAlignLeft();
  if (hlv_app) {
    // Skips the three-character colour code, so both texts must begin with one such as "%ww". The
    // second prompt starts 12 units after the end of the first.
    const s32 end = lu_foot_prompt(0, a + 3, app_x, y);
    if (second) lu_foot_prompt(1, b + 3, end + 12, y);
    return;
  }
  VxRomImageDraw(D_80271D70, x0, 216, 12, 12, 0, 0, 0, 255, 0, 0, 0, 255, 0);
  VxRomImageDraw(D_80271D84, x1, 216, 12, 12, 0, 0, 0, 255, 0, 0, 0, 255, 0);
  VxTextSetFont(11);
  VxTextPrint(a, t0, y);
  VxTextPrint(b, t1, y);
}
}  // namespace

void VxFrontPromptSelect() { prompt_pair("%wwSelect", "%wwGo Back", !lu_menu_no_back, 100, 160, 115, 175, 100); }

void VxFrontPromptContinue() { prompt_pair("%wwContinue", "%wwExit", true, 102, 178, 118, 193, 102); }

HLV_END
