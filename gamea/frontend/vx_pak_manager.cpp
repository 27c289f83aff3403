// The boot's look at the controller pak: the foreign-note test, the WARNING
// screen, the CONTROLLER PAK MENU where notes are deleted, and the decal
// transfer's error panel.
#include <cstdio>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_pak.h"
#include "gamea/frontend/vx_paint_tools.h"
#include "gamea/race/vx_race.h"

// Looks at port 0's controller pak in three ways: a test for notes of another game, a timed
// warning screen, and a menu that lists and deletes notes; an error panel for decal transfers is
// drawn here too. The two screens are called once per frame and set themselves up when their
// initialised byte is 0, clearing it as they leave. The menu is a state machine on D_8036A270:
// each call draws the list from the stored note states and free mask, then runs one state, whose
// panel lands on top. It starts at the list reading, so the pak handle must already be open by
// then.
HLV_BEGIN

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);

// A note state record of the pak (hlv_pak_stat's layout).
struct note_state {
  u32 size;
  u32 game;
  u16 company;
  u8 ext[VX_NOTE_EXT];
  u8 name[VX_NOTE_NAME];
  u8 pad30[2];
};
static_assert(sizeof(note_state) == 32 && offsetof(note_state, ext) == 10 && offsetof(note_state, name) == 14,
              "note_state keeps the pak's layout");

note_state* notes() { return reinterpret_cast<note_state*>(D_8036A070); }

// Pak character code to the game's text: 0 ends, the space at 15, digits from
// 16, letters from 26, punctuation from 52, kana from 66 to 148 (KANA + the
// kana's number, shown in the text's Japanese escape), a space for the rest.
enum : u8 { KANA = 0x80, NO_CHAR = ' ' };
struct char_table {
  u8 c[149];
};
// Built at compile time, with later ranges overriding the default space. Examples: 16 gives '0',
// 26 gives 'A', 51 gives 'Z', 52 gives '!' and 65 gives '@', the last of the 14 characters in
// punct. Entry 0 keeps its zero from the initialiser. Kana entries run from 0x80 to 0xD2, so the
// top bit alone tells them from plain text.
constexpr char_table make_table() {
  char_table t{};
  const char* punct = "!\"#'*+,-./:=?@";
  for (s32 i = 1; i < 149; i++) {
    t.c[i] = NO_CHAR;
    if (i >= 16 && i < 26) t.c[i] = u8('0' + i - 16);
    if (i >= 26 && i < 52) t.c[i] = u8('A' + i - 26);
    if (i >= 52 && i < 66) t.c[i] = u8(punct[i - 52]);
    if (i >= 66) t.c[i] = u8(KANA | (i - 66));
  }
  return t;
}
constexpr char_table kPakChars = make_table();

// The Japanese font's glyph of kana k (the PAL/Japan build), or 0 when the
// build's font has none.
u8 kana_glyph(u8 k) { return kUsa ? 0 : u8(48 + k); }

// A bounded writer that remembers whether the text is inside the Japanese escape, so a run of kana
// gets one %j in front and one %e before the next plain character.
struct text_out {
  char* s;
  size_t size, n;
  bool kana;
  void put(char c) {
    // One byte is kept back for the terminator, which is rewritten after each character; the
    // string is therefore ended at any moment and text beyond the size is dropped.
    if (n + 1 < size) s[n++] = c, s[n] = 0;
  }
  void code(u8 b) {
    // Codes of 149 and up lie outside the table and print as a space.
    const u8 t = b < 149 ? kPakChars.c[b] : u8(NO_CHAR);
    const u8 g = t >= KANA ? kana_glyph(t & 0x7F) : 0;
    if (g) {
      if (!kana) put('%'), put('j');
      kana = true;
      put(char(g));
      return;
    }
    // The escape has to be closed before the plain character goes out, or that character would be
    // read in the Japanese font. A kana without a glyph in this build also comes here and becomes
    // a space.
    if (kana) put('%'), put('e');
    kana = false;
    const char c = char(t >= KANA ? u8(NO_CHAR) : t);
    if (c == '%') put('%');
    put(c);
  }
};

}  // namespace

// Stops at the first zero code or after 16 characters, as a full name has no terminator. The
// escapes lengthen the text: eight kana alternating with eight letters take 48 characters, so a
// buffer sized for the bare name would cut it short.
void vx_pak_note_text(const u8* name, const u8* ext, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  text_out o{out, size, 0, false};
  for (s32 i = 0; i < VX_NOTE_NAME && name[i]; i++) o.code(name[i]);
  if (ext[0]) {
    // Code 15 goes through code() so that an open kana run is closed first; the full stop after it
    // is put directly and relies on that.
    o.code(15);
    o.put('.');
    o.code(ext[0]);
  }
}

// ---- the foreign-note test --------------------------------------------------

s32 VxPakCheckFiles() {
  D_802A4BE8 = 0;
  u8* handle = vx_pak_handle(0);
  s32 ok = 1;
  s32 r = hlv_pak_open_new(&D_80272D48, handle, 0);
  // Code 10 may mean a rumble pak, so that is tried first and the repair is attempted only if the
  // rumble open fails. A rumble pak or a failed repair becomes -1, which skips all the steps
  // below.
  if (r == VX_PAK_ERR_NOT_PAK) {
    if (hlv_rumble_open(&D_80272D48, vx_rumble_handle(0), 0) == 0 || hlv_pak_repair(handle) != 0) r = -1;
    else r = hlv_pak_open_new(&D_80272D48, handle, 0);
  }
  if (r == 0) {
    // The 32 identity bytes are remembered as soon as the pak opens, so later pak jobs can tell
    // this pak from a different one.
    D_80316420 = 1;
    std::memcpy(D_803163E0, handle + 12, VX_PAK_ID);
    s32 max = 0, used = 0;
    r = hlv_pak_count(handle, &max, &used);
    // The counts themselves are not used here; the call serves to bring up code 3, and a check
    // that succeeds turns r back to 0 so the notes are looked at.
    if (r == VX_PAK_ERR_REPAIR) r = hlv_pak_check(handle);
  }
  for (s32 n = 0; r == 0 && n < HLV_PAK_NOTES; n++) {
    note_state st{};
    // A slot whose state can't be had, such as an empty one, says nothing about other games and is
    // passed over.
    if (hlv_pak_stat(handle, n, &st) != 0) continue;
    if (st.game != VX_NOTE_GAME || st.company != VX_NOTE_COMPANY) {
      ok = 0;
      break;
    }
  }
  D_802A4BE8 = 1;
  return ok;
}

// ---- the WARNING screen -----------------------------------------------------

namespace {

// The memory is reset before loading, so one call has to name every image its screen draws,
// including those of panels that appear later, such as the cancel button of the delete question.
void images_load(std::initializer_list<VxImage*> images) {
  VxIfaceMemReset();
  for (VxImage* i : images) VxAllocPaintShopGfxMem(i);
}

void frame_begin() {
  VxClockTick();
  VxFadeStep();
  VxFrameBeginLayout1();
  VxMenuCameraSet();
  VxViewportSet(0, 0, D_8028AAB0, D_8028AAB4, 1);
  VxZBufferClear();
  VxScreenClear(0, 0, 0);
}

// The fade bars go in after the screen's own drawing so that they cover panels and text as well;
// each frame_begin needs this call to close its frame.
void frame_end() {
  VxEmitPipeSync();
  VxFadeBarsDraw();
  VxFrameEnd();
}

void backdrop(s32 r, s32 g, s32 b) {
  VxImageDrawTinted(&D_8028CB40, r, g, b);
  VxImageDrawAt(&D_8028CB70, D_8028CB70.x, D_8028CB70.y + 8);
}

}  // namespace

void VxPakWarnScreen() {
  if (!D_80270844) {
    VxScreenBlank();
    VxScreenFlush3Layout1();
    images_load({&D_8028CB40, &D_8028CB70, &D_8028D0B0});
    VxFadeTo(1, 0.2f);
    D_8028DBB0 = 0;
    D_80270844 = 1;
  }
  frame_begin();
  backdrop(192, 0, 64);
  VxTextHighlightOff();
  VxTextAlignCentre();
  VxTextSetFont(30);
  VxTextPrint("%ryWARNING", 160, 41);
  VxTextSetFont(18);
  static const char* const kLines[3][5] = {
      {"%ywCONTROLLER NOT FOUND"},
      {"%ywCONTROLLER PAK NOT FOUND", "%ywGHOST CAR AND PAINT SHOP DATA", "%ywCANNOT BE SAVED",
       "%ywIF YOU CHOOSE TO PROCEED"},
      {"%ywCONTROLLER PAK CONTAINS GAME", "%ywDATA SAVED FROM ANOTHER GAME.", "%ywTHERE MAY NOT BE ENOUGH PAGES",
       "%ywAND/OR FILES FREE WHEN YOU NEED", "%ywTO SAVE GAME DATA FROM THIS GAME."},
  };
  static const s32 kFirst[3] = {124, 95, 85};
  // A kind outside the table falls back to the first message instead of reading past kLines.
  const s32 kind = D_80270840 < 3 ? D_80270840 : 0;
  for (s32 i = 0; i < 5 && kLines[kind][i]; i++) VxTextPrint(kLines[kind][i], 160, kFirst[kind] + 20 * i);
  VxTextSetFont(11);
  VxTextAlignLeft();
  VxImageDrawAt(&D_8028D0B0, 254, 432);
  VxTextPrint("%wwPROCEED", 142, D_8028AAB4 * 19 / 20 - 3);
  if (!VxFadeIsOut()) {
    // Without a press the screen leaves by itself once the counter reaches 910. Counting and input
    // stop when the fade out has begun, so the fade is started once.
    if (vx_pak_take(0, 0x10) || D_8028DBB0 == 910) VxFadeTo(0, 0.2f);
    D_8028DBB0 = u16(D_8028DBB0 + 1);
  }
  frame_end();
  if (VxFadeOutDone()) {
    D_80270844 = 0;
    VxScreenFlush3Layout1();
    D_802724F0 = 0;
    // The paint shop uses the same counter for its steps, so it is handed back at 0.
    D_8028DBB0 = 0;
    VxModeSet(VxMainMenu);
  }
}

// ---- the CONTROLLER PAK MENU ------------------------------------------------

namespace {

enum : u8 { PM_OPEN, PM_LIST, PM_BROWSE, PM_ASK, PM_ERROR, PM_DELETE, PM_NEW_PAK, PM_FADE, PM_WAIT };

bool in_use(s32 n) { return n >= 0 && n < HLV_PAK_NOTES && !(D_8028DD98 >> n & 1); }

// The next note in use from n in steps of d, or -1.
s32 next_used(s32 n, s32 d) {
  for (n += d; n >= 0 && n < HLV_PAK_NOTES; n += d)
    if (in_use(n)) return n;
  return -1;
}

// The count and free bytes, accepting code 3 after a good check.
s32 accept(s32 r, u8* handle) { return r == VX_PAK_ERR_REPAIR ? hlv_pak_check(handle) : r; }

// Returns 1 on failure. D_8036A060 is set only after the count, the states and the free bytes have
// all been read, and manager_draw shows no notes until then.
s32 list_read(u8* handle) {
  s32 max = 0, used = 0, free_bytes = 0;
  if (accept(hlv_pak_count(handle, &max, &used), handle)) return 1;
  D_8036A064 = used;
  D_8028DD98 = 0;
  for (s32 n = 0; n < HLV_PAK_NOTES; n++) {
    note_state* st = notes() + n;
    if (hlv_pak_stat(handle, n, st) != 0) {
      *st = note_state{};
      // A set bit marks a free note: with only notes 1 and 3 in use the mask is 0xFFF5, the first
      // is 1 and the last is 3. The mask must be complete before next_used looks for the ends
      // below.
      D_8028DD98 = u16(D_8028DD98 | 1u << n);
    }
  }
  const s32 first = next_used(-1, 1), last = next_used(HLV_PAK_NOTES, -1);
  D_8036A062 = u8(first < 0 ? 0 : first);
  D_8036A063 = u8(last < 0 ? 0 : last);
  if (accept(hlv_pak_free(handle, &free_bytes), handle)) return 1;
  D_8036A068 = free_bytes;
  D_8036A060 = 1;
  D_8036A061 = D_8036A062;
  return 0;
}

void row_colours(bool selected) {
  if (selected) VxTextSetColours(128, 255, 128, 0, 255, 0);
  else VxTextSetColours(255, 255, 255, 128, 128, 128);
}

void manager_draw() {
  VxImageDrawTinted(&D_8028CB40, 80, 8, 128);
  VxImageDrawRect(&D_8028CB70, D_8028CB70.x + 24, D_8028CB70.y + 2, 520, 65, 128, 128, 128);
  VxTextHighlightOff();
  VxTextAlignCentre();
  VxTextSetFont(22);
  VxTextPrint("%ryCONTROLLER PAK MENU", 160, 32);
  VxTextSetFont(12);
  VxTextAlignLeft();
  VxTextPrint("%yw#", 72, 52);
  VxTextPrint("%ywGAME NOTE", 116, 52);
  VxTextAlignRight();
  VxTextPrint("%ywPAGES", 250, 52);
  // The error state hides the notes even if an earlier reading was good. The numbers 1 to 16 are
  // still printed.
  const bool list = D_8036A060 && D_8036A270 != PM_ERROR;
  const s32 sel = D_8036A061;
  char text[96];
  VxTextSetFont(9);
  for (s32 n = 0; n < HLV_PAK_NOTES; n++) {
    const s32 y = 63 + 9 * n;
    row_colours(list && n == sel && D_8036A064 > 0);
    VxTextAlignRight();
    std::snprintf(text, sizeof text, "%d", n + 1);
    VxTextPrint(text, 82, y);
    if (!list || !in_use(n)) continue;
    const note_state& st = notes()[n];
    if (hlv_app) hlv_touch_row(n, sel);
    VxTextAlignLeft();
    vx_pak_note_text(st.name, st.ext, text, sizeof text);
    VxTextPrint(text, 90, y);
    // The highlight covers the number and the name; the page count returns to the plain colours.
    row_colours(false);
    VxTextAlignRight();
    std::snprintf(text, sizeof text, "%u", st.size / 256);
    VxTextPrint(text, 248, y);
  }
  VxTextSetFont(10);
  VxTextAlignLeft();
  VxTextPrint("%ywPAGES USED:", 71, 211);
  // A pak has 123 pages of 256 bytes for notes, so 7936 free bytes show as 31 free and 92 used.
  // The doubled percent sign leaves a single one for the text's own colour escape.
  std::snprintf(text, sizeof text, "%%yw%d", 123 - D_8036A068 / 256);
  VxTextPrint(text, 133, 211);
  VxTextPrint("%ywPAGES FREE:", 172, 211);
  VxTextAlignRight();
  std::snprintf(text, sizeof text, "%%yw%d", D_8036A068 / 256);
  VxTextPrint(text, 250, 211);
  const s32 h = s32(D_8028D0B0.height);
  VxImageDrawAt(&D_8028D0B0, 214, 456 - h);
  VxImageDrawAt(&D_8028DD20, 344, 456 - h);
  VxTextAlignLeft();
  VxTextPrint("%wwSELECT", 123, 225);
  VxTextPrint("%wwEXIT", 188, 225);
}

void ask_draw() {
  const s32 note = D_8036A061 + 1;
  // A one-digit number gets a panel 12 units narrower. Both panels are centred on 320 (147 + 346 /
  // 2 and 141 + 358 / 2), and the buttons move 6 units inwards with the edges.
  const bool narrow = note <= 9;
  vx_pak_panel(narrow ? 147 : 141, 200, narrow ? 346 : 358, 80);
  char text[48];
  std::snprintf(text, sizeof text, "%%ywDELETE GAME NOTE #%d?", note);
  VxTextSetFont(12);
  VxTextAlignCentre();
  VxTextPrint(text, 159, 115);
  const s32 w_ok = s32(D_8028D0B0.width), w_cancel = s32(D_8028D0E0.width), h = s32(D_8028D0B0.height);
  VxTextSetFont(10);
  VxTextAlignLeft();
  // Text is placed in 320 x 240 units and images in 640 x 480, hence the halving. The label starts
  // 7 units right of its button: 197 + width + 7 gives the 204, and the narrow panel adds 6.
  VxTextPrint("%wwOK", (w_ok + 204 + (narrow ? 6 : 0)) / 2, (290 - h) / 2);
  VxTextPrint("%wwCANCEL", (w_cancel + 350 - (narrow ? 6 : 0)) / 2, (290 - h) / 2);
  VxImageDrawAt(&D_8028D0B0, narrow ? 203 : 197, 272 - h);
  VxImageDrawAt(&D_8028D0E0, narrow ? 337 : 343, 272 - h);
}

// The note is deleted by the identity in its stored state, and the list is then brought up to date
// in memory without reading the pak again. Both error exits come before that, so a failed delete
// leaves the list as it was.
void delete_selected(u8* handle) {
  const s32 d = D_8036A061;
  note_state* st = notes() + d;
  D_802724F0 = hlv_pak_delete(handle, st->company, st->game, st->name, st->ext);
  if (D_802724F0 == VX_PAK_ERR_NEW) {
    D_8036A270 = PM_NEW_PAK;
    return;
  }
  if (D_802724F0) {
    D_8036A270 = PM_ERROR;
    return;
  }
  D_8028DD98 = u16(D_8028DD98 | 1u << d);
  // The size has to be added to the free bytes before it is cleared below.
  D_8036A068 += s32(st->size);
  std::memset(st->name, 0, sizeof st->name);
  std::memset(st->ext, 0, sizeof st->ext);
  st->size = 0;
  D_8036A064--;
  // The selection moves to the next note, or to the previous one if the last was deleted. With
  // notes 1, 4 and 6 in use, deleting 4 selects 6, deleting 6 makes 4 both last and selected, and
  // deleting 1 makes 4 both first and selected. With none left all three become 0.
  const s32 prev = next_used(d, -1), next = next_used(d, 1);
  if (prev < 0 && next < 0) {
    D_8036A062 = D_8036A063 = D_8036A061 = 0;
  } else if (d == D_8036A063) {
    D_8036A063 = D_8036A061 = u8(prev);
  } else {
    if (d == D_8036A062) D_8036A062 = u8(next);
    D_8036A061 = u8(next);
  }
  D_8036A270 = PM_BROWSE;
}

void manager_state() {
  u8* handle = vx_pak_handle(0);
  VxPadState* pad = hlv_pad_rec(0);
  switch (D_8036A270) {
    // Reached after a pak change has been confirmed. A rumble pak found here ends the menu at once
    // without a fade, clearing D_8028DD94 so the next visit initialises again.
    case PM_OPEN: {
      s32 r = hlv_pak_open_new(&D_80272D48, handle, 0);
      if (r == VX_PAK_ERR_NOT_PAK) {
        if (hlv_rumble_open(&D_80272D48, vx_rumble_handle(0), 0) == 0) {
          D_802724F0 = 0;
          D_8028DD94 = 0;
          VxModeSet(VxFrontReturnToTitle);
          return;
        }
        r = hlv_pak_repair(handle) ? -1 : hlv_pak_open_new(&D_80272D48, handle, 0);
      }
      if (r != 0) {
        D_8036A270 = PM_ERROR;
        return;
      }
      D_80316420 = 1;
      std::memcpy(D_803163E0, handle + 12, VX_PAK_ID);
      D_8036A270 = PM_LIST;
      return;
    }
    case PM_LIST:
      D_8036A270 = list_read(handle) ? PM_ERROR : PM_BROWSE;
      return;
    case PM_BROWSE: {
      // Must come before the direction bits are taken, so that the stick moves the selection like
      // the buttons do.
      VxPadStickToButtons(hlv_addr32(pad));
      const bool any = D_8036A064 > 0;
      if (vx_pak_take(0, 0x08) && any && D_8036A061 != D_8036A062) {
        const s32 p = next_used(D_8036A061, -1);
        if (p >= 0) D_8036A061 = u8(p);
      }
      if (vx_pak_take(0, 0x02) && any && D_8036A061 != D_8036A063) {
        const s32 n = next_used(D_8036A061, 1);
        if (n >= 0) D_8036A061 = u8(n);
      }
      const bool ready = !VxFadeIsIn() || VxFadeInDone();
      // The conditions are tested before vx_pak_take, so a press made during the fade in is not
      // consumed by this screen.
      if (any && ready && vx_pak_take(0, 0x10)) D_8036A270 = PM_ASK;
      else if (ready && vx_pak_take(0, 0x4000)) D_8036A270 = PM_FADE;
      return;
    }
    case PM_ASK:
      ask_draw();
      // The deletion waits for the next frame, which draws the list without the question.
      if (vx_pak_take(0, 0x10)) D_8036A270 = PM_DELETE;
      else if (vx_pak_take(0, 0x20)) D_8036A270 = PM_BROWSE;
      return;
    case PM_ERROR:
      vx_pak_panel(177, 203, 286, 74);
      VxTextSetFont(12);
      VxTextAlignCentre();
      VxTextPrint("%ywCONTROLLER PAK ERROR", 159, 117);
      VxTextPrint("%ywHAS BEEN DETECTED", 159, 131);
      // The totals are cleared so that the list behind the panel shows no free pages left over
      // from the earlier reading.
      D_8036A064 = 0;
      D_8036A068 = 0;
      if (vx_pak_take(0, 0x4030)) D_8036A270 = PM_FADE;
      return;
    case PM_DELETE:
      delete_selected(handle);
      return;
    case PM_NEW_PAK: {
      vx_pak_panel(175, 181, 290, 137);
      VxTextSetFont(12);
      VxTextAlignLeft();
      static const char* const kLines[4] = {"%ywA NEW CONTROLLER PAK", "%ywWAS INSERTED.", "%ywTHIS CONTROLLER PAK",
                                            "%ywWILL BE USED."};
      static const s32 kY[4] = {106, 119, 138, 151};
      vx_pak_lines(95, kY, kLines, 4);
      if (vx_pak_take(0, 0x8030)) {
        // The old list is no longer valid for the new pak; it stays hidden until PM_LIST has read
        // the new one.
        D_8036A060 = 0;
        D_802724F0 = 0;
        D_8036A270 = PM_OPEN;
      }
      return;
    }
    // Starts the fade once and moves on to PM_WAIT, which takes no input; VxPakManager leaves the
    // menu when the fade is done.
    case PM_FADE:
      VxFadeTo(0, 0.2f);
      D_8036A270 = PM_WAIT;
      return;
    default:
      return;
  }
}

}  // namespace

void VxPakManager() {
  if (!D_8028DD94) {
    VxScreenBlank();
    VxFrameBeginLayout1();
    VxFrameEnd();
    u8 bits = 0;
    hlv_pak_present(&D_80272D48, &bits);
    // Bit 0 stands for port 0. With no pak there the menu is left before anything is loaded, and
    // D_8028DD94 stays 0 so the next call tests again.
    if (!(bits & 1)) {
      VxModeSet(VxFrontReturnToTitle);
      return;
    }
    images_load({&D_8028CB40, &D_8028CB70, &D_8028D0B0, &D_8028D0E0, &D_8028DD20});
    D_802724F0 = 0;
    D_8036A060 = 0;
    D_8036A270 = PM_LIST;
    VxFadeTo(1, 0.2f);
    D_8028DD94 = 1;
  }
  frame_begin();
  manager_draw();
  manager_state();
  frame_end();
  if (D_8036A270 == PM_WAIT && VxFadeOutDone()) {
    D_8028DD94 = 0;
    D_802724F0 = 0;
    // D_8028A884 is held at 1 across the two black frames and released before the mode changes.
    D_8028A884 = 1;
    VxFrameBeginLayout1();
    VxScreenClear(0, 0, 0);
    VxFrameEnd();
    VxScreenBlank();
    VxFrameBeginLayout1();
    VxScreenClear(0, 0, 0);
    VxFrameEnd();
    D_8028A884 = 0;
    VxModeSet(VxFrontReturnToTitle);
  }
}

// ---- the decal transfer's error panel ---------------------------------------

namespace {

// x, y, w per placement or item as marked; line baselines at placement 0,
// moved down by dy at placement 1.
struct message {
  s32 code;
  s16 x[2];   // load, save
  s16 y[2];   // placement 0, 1
  s16 w[2];   // load, save
  s16 h;
  s16 tx[2];  // load, save
  s16 dy;
  s16 ys[6];
  const char* load[6];
  const char* save[6];
};

const message kMessages[] = {
    {1, {213, 213}, {204, 234}, {213, 213}, 72, {114, 114}, 15, {117, 131},
     {"CONTROLLER PAK", "IS NOT INSERTED"}, {"CONTROLLER PAK", "IS NOT INSERTED"}},
    {3, {181, 189}, {204, 226}, {278, 262}, 72, {98, 102}, 11, {117, 131},
     {"UNABLE TO READ FROM", "THE CONTROLLER PAK"}, {"UNABLE TO WRITE TO", "THE CONTROLLER PAK"}},
    {4, {174, 174}, {175, 219}, {292, 292}, 130, {94, 94}, 22, {102, 114, 132, 144},
     {"CONTROLLER ERROR HAS", "BEEN DETECTED.", "CUSTOM DECALS CANNOT", "BE LOADED."},
     {"CONTROLLER ERROR HAS", "BEEN DETECTED.", "CUSTOM DECALS CANNOT", "BE SAVED."}},
    {5, {199, 186}, {204, 226}, {242, 268}, 72, {107, 101}, 11, {117, 131},
     {"DECALS NOT FOUND", "IN CONTROLLER PAK"}, {"ERROR ENCOUNTERED", "WHILE SAVING DECALS"}},
    {6, {173, 173}, {204, 228}, {294, 294}, 72, {93, 93}, 12, {117, 131},
     {"BAD DATA ENCOUNTERED", "WHILE LOADING DECALS"}, {"BAD DATA ENCOUNTERED", "WHILE SAVING DECALS"}},
    {7, {165, 165}, {151, 195}, {309, 309}, 178, {90, 90}, 22, {90, 102, 114, 132, 144, 156},
     {"INSUFFICIENT FREE PAGES", "OR FREE NOTES IN THE", "CONTROLLER PAK.", "62 PAGES AND ONE NOTE",
      "ARE NEEDED TO SAVE THE", "CUSTOM DECALS."},
     {"INSUFFICIENT FREE PAGES", "OR FREE NOTES IN THE", "CONTROLLER PAK.", "62 PAGES AND ONE NOTE",
      "ARE NEEDED TO SAVE THE", "CUSTOM DECALS."}},
    {10, {205, 205}, {204, 248}, {230, 230}, 72, {110, 110}, 22, {117, 131},
     {"CONTROLLER PAK", "IS NONFUNCTIONAL"}, {"CONTROLLER PAK", "IS NONFUNCTIONAL"}},
    {99999, {182, 186}, {204, 226}, {276, 267}, 72, {98, 100}, 11, {117, 131},
     {"ERROR ENCOUNTERED", "WHILE LOADING DECALS"}, {"ERROR ENCOUNTERED", "WHILE SAVING DECALS"}},
};

const message* message_of(s32 code) {
  // Codes 11 and 8 share the panels of 1 and 7. A code without an entry, such as 2, gives null and
  // VxPakMessage then draws nothing.
  if (code == 11) code = 1;
  if (code == 8) code = 7;
  for (const message& m : kMessages)
    if (m.code == code) return &m;
  return nullptr;
}

}  // namespace

void VxPakMessage(s32 code, s32 item, s32 placement) {
  const message* m = message_of(code);
  if (!m) return;
  // Item 10 selects the saving texts and positions, any other item the loading ones; any placement
  // but 1 counts as 0.
  const s32 save = item == 10 ? 1 : 0, at = placement == 1 ? 1 : 0;
  VxTextSetFont(12);
  VxTextAlignLeft();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, at ? 245 : 202, 0);
  vx_pak_panel(m->x[save], m->y[at], m->w[save], m->h);
  const char* const* lines = save ? m->save : m->load;
  // The bound of 6 is needed because the message of code 7 fills all six slots and has no null to
  // stop at.
  for (s32 i = 0; i < 6 && lines[i]; i++) VxTextPrint(lines[i], m->tx[save], m->ys[i] + (at ? m->dy : 0));
  hlv_dash_slot = 42;
}

HLV_END
