// The controller-pak notes: their identity, layouts and the copies between
// them and the game's records, the open, find and create steps the pak jobs
// share, and VxCpakCheck, the per-frame job that loads the season, ghost or
// options note and saves the options note, with its panels.
#include "gamea/frontend/vx_pak.h"

#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"

// Moves season, ghost and options data between a controller pak and the game's records.
// VxCpakCheck is called repeatedly until it returns 1; each call lets step run one state and
// stores the next in D_80316430. The usual path opens the pak, finds the note and reads it, or for
// an options save creates it if need be and writes it, while panels are states that wait for a
// button. D_802724F0 carries the last pak error between states, D_8031642C the note found, and
// D_802724FC the need to put a rumble pak back.
HLV_BEGIN

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);

// A name in the console's pak character code: digits from 16, letters from
// 26, the space 15, zeros after the last character.
struct pak_name {
  u8 b[VX_NOTE_NAME];
};
// H becomes 26 + 7 = 33 and 0 becomes 16. A character that is neither a digit nor a capital, lower
// case included, turns into the space 15, so names must be written in capitals. A name that fills
// the array has no zero after it.
constexpr pak_name encode(const char* s) {
  pak_name n{};
  for (s32 i = 0; i < VX_NOTE_NAME && s[i]; i++) {
    const char c = s[i];
    n.b[i] = c >= '0' && c <= '9' ? u8(16 + (c - '0')) : c >= 'A' && c <= 'Z' ? u8(26 + (c - 'A')) : u8(15);
  }
  return n;
}
constexpr pak_name kSeason = encode("HALVANE SEASON");
constexpr pak_name kGhost = encode("HALVANE GHOST");
constexpr pak_name kOptions = encode("HALVANE OPTIONS");

}  // namespace

// The three names spelled out byte by byte.
#define VX_NAME_BYTES(n)                                                                                    \
  {n.b[0], n.b[1], n.b[2], n.b[3], n.b[4], n.b[5], n.b[6], n.b[7], n.b[8], n.b[9], n.b[10], n.b[11], n.b[12], \
   n.b[13], n.b[14], n.b[15]}
const u8 VxSeasonNoteName[VX_NOTE_NAME] = VX_NAME_BYTES(kSeason);
const u8 VxGhostNoteName[VX_NOTE_NAME] = VX_NAME_BYTES(kGhost);
const u8 VxOptionsNoteName[VX_NOTE_NAME] = VX_NAME_BYTES(kOptions);
#undef VX_NAME_BYTES
const u8 VxNoteExt[VX_NOTE_EXT] = {};
const u32 VxEepromOptionsSeed = VX_EEP_SEED;

u8* vx_data_buf() { return static_cast<u8*>(D_80272500[0]); }

// Must run before a pak job that needs the buffer. If the allocation returns 0 the pointer is
// null, and reading or writing then ends with VX_PAK_ERR_BAD_DATA.
void vx_data_buf_reserve() {
  const u32 at = VxIfaceMemAlloc(VX_DATA_BUF);
  D_80272500[0] = at ? hlv_ptr32(at) : nullptr;
}

s32 vx_pak_port() {
  const s32 p = D_80271FA8;
  return p >= 0 && p < 4 ? p : 0;
}

u8* vx_pak_handle(s32 port) { return D_8036A280 + VX_PAK_HANDLE * (port & 3); }
u8* vx_rumble_handle(s32 port) { return D_8031A3F8 + VX_PAK_HANDLE * (port & 3); }

// Finds the record whose address the car holds; if none matches, record i stands in. Both cars can
// lead to the same record, so callers that touch two players compare the pointers.
VxPlayerRecord* vx_car_player(s32 i) {
  i = i == 1 ? 1 : 0;
  const VxVehicle& car = D_8031B760[i];
  for (s32 k = 0; k < VX_PLAYERS; ++k)
    if (car.player == hlv_addr32(&D_80324300[k])) return &D_80324300[k];
  return &D_80324300[i];
}

VxPlayerRecord* vx_port_player(s32 port) { return vx_car_player(port == 1 ? 1 : 0); }

s32 vx_pak_open(s32 port) {
  u8 bits = 0;
  hlv_pak_present(&D_80272D48, &bits);
  if (!(bits >> port & 1)) {
    D_802724F0 = VX_PAK_ERR_NONE;
    return VX_OPENED_FAILED;
  }
  u8* handle = vx_pak_handle(port);
  D_802724F0 = hlv_pak_open_new(&D_80272D48, handle, port);
  if (D_802724F0 == 0) {
    D_8031B1E8[port] = 0;
    u8* seen = &D_80316420 + port;
    u8* id = D_803163E0 + VX_PAK_ID * port;
    // The identity is compared before it is overwritten. A port's first pak counts as plain
    // VX_OPENED, as there is nothing to compare with; a later one with other bytes gives
    // VX_OPENED_NEW. Since the new bytes are stored at once, opening that pak again gives
    // VX_OPENED.
    const bool known = *seen != 0;
    const bool same = known && !std::memcmp(id, handle + 12, VX_PAK_ID);
    *seen = 1;
    std::memcpy(id, handle + 12, VX_PAK_ID);
    return !known || same ? VX_OPENED : VX_OPENED_NEW;
  }
  if (D_802724F0 == VX_PAK_ERR_NOT_PAK) {
    u8* rumble = vx_rumble_handle(port);
    // What does not answer as a controller pak is tried as a rumble pak. If that fails too, it is
    // taken for a pak in need of repair and the error is cleared. If it opens, the motor is
    // switched off and D_802724FC asks for the rumble pak back at the end of the job.
    if (hlv_rumble_open(&D_80272D48, rumble, port) != 0) {
      D_802724F0 = 0;
      return VX_OPENED_REPAIR;
    }
    hlv_rumble_off(rumble);
    D_802724F0 = VX_PAK_ERR_RUMBLE;
    D_802724FC = 1;
    return VX_OPENED_RUMBLE;
  }
  D_8031B1E8[port] = 0;
  return VX_OPENED_FAILED;
}

s32 vx_pak_find(s32 port, const u8* name, u32* note) {
  u8* handle = vx_pak_handle(port);
  s32 at = 0;
  s32 r = hlv_pak_find(handle, VX_NOTE_COMPANY, VX_NOTE_GAME, name, VxNoteExt, &at);
  // A damaged file system is checked and the search repeated once; a second failure goes to the
  // caller. note is written only on success. vx_pak_create follows the same pattern.
  if (r == VX_PAK_ERR_REPAIR) {
    if (kUsa) hlv_print("File system is corrupted, attempting repair...\n");
    hlv_pak_check(handle);
    r = hlv_pak_find(handle, VX_NOTE_COMPANY, VX_NOTE_GAME, name, VxNoteExt, &at);
  }
  if (r == 0) *note = u32(at);
  return r;
}

s32 vx_pak_create(s32 port, const u8* name, s32 size, u32* note) {
  u8* handle = vx_pak_handle(port);
  s32 at = 0;
  s32 r = hlv_pak_create(handle, VX_NOTE_COMPANY, VX_NOTE_GAME, name, VxNoteExt, size, &at);
  if (r == VX_PAK_ERR_REPAIR) {
    hlv_pak_check(handle);
    r = hlv_pak_create(handle, VX_NOTE_COMPANY, VX_NOTE_GAME, name, VxNoteExt, size, &at);
  }
  if (r == 0) *note = u32(at);
  return r;
}

void vx_season_note_apply(const u8* note, s32 port) {
  VxPlayerRecord* mine = vx_port_player(port);
  VxPlayerRecord* other = vx_port_player(port ^ 1);
  // The note overwrites both players' records, so the other player's five settings are saved first
  // and put back afterwards. The player on port keeps the settings from the note. Ports 2 and 3
  // both lead to car 0, so there other equals mine and nothing is put back.
  s32 kept[5];
  std::memcpy(kept, &other->steer_setting, sizeof kept);
  VxPlayerRecord* p0 = vx_car_player(0);
  VxPlayerRecord* p1 = vx_car_player(1);
  std::memcpy(p0, note, sizeof *p0);
  if (p1 != p0) std::memcpy(p1, note, sizeof *p1);
  if (other != mine) std::memcpy(&other->steer_setting, kept, sizeof kept);
  VxRecordCheck(p0);
  VxRecordCheck(p1);
}

namespace {
u8 s_ghost[VX_GHOST_CAP];  // an unpacked ghost until it is accepted
}  // namespace

s32 vx_ghost_note_apply(const u8* note) {
  u8* ghost = static_cast<u8*>(hlv_rdram_span(VX_GHOST_STORE, VX_GHOST_CAP));
  // Unpacks into s_ghost first, so a refused note leaves the stored ghost bytes alone. The length
  // is tested before the first two bytes are read as course and car kind, which must be in range
  // because they become shift counts below.
  const s32 n = VxRlePlanesUnpack(s_ghost, VX_GHOST_CAP, note, 2, VX_GHOST_NOTE);
  if (!ghost || n < 8 || n > VX_GHOST_CAP || s_ghost[0] >= vx_front_courses() || s_ghost[1] >= VX_KINDS) {
    D_80270784 = 8;
    return 0;
  }
  std::memcpy(ghost, s_ghost, size_t(n));
  D_80270784 = n;
  VxPlayerRecord* p = vx_car_player(0);
  // Loading a ghost also unlocks its course and car for the first player; course 3 sets bit
  // 0x0008.
  p->course_unlock |= u16(1u << s_ghost[0]);
  p->car_unlock |= u16(1u << s_ghost[1]);
  return 1;
}

s32 vx_ghost_note_pack(u8* note) {
  const u8* ghost = static_cast<const u8*>(hlv_rdram_span(VX_GHOST_STORE, VX_GHOST_CAP));
  // The stored length is held between 0 and VX_GHOST_CAP so that the encoder cannot read past the
  // span. -1 means the ghost memory could not be reached.
  const s32 len = D_80270784 < 0 ? 0 : D_80270784 > VX_GHOST_CAP ? VX_GHOST_CAP : D_80270784;
  return ghost ? VxRleEncode(note, VX_GHOST_NOTE, ghost, len, 2) : -1;
}

s32 vx_options_note_read(s32 port, u32 note, u8* buf) {
  u8* handle = vx_pak_handle(port);
  s32 r = hlv_pak_io(handle, s32(note), 0, 0, VX_OPTIONS_HALF, buf);
  if (r == 0) {
    if (kUsa) hlv_print("Loading car equipment settings...\n");
    r = hlv_pak_io(handle, s32(note), 0, VX_OPTIONS_HALF, VX_OPTIONS_HALF, buf + VX_OPTIONS_HALF);
  }
  // Both halves are read before a record changes, so a failed read leaves the current options and
  // settings as they were. The clamp and the check then bring the loaded values into line.
  if (r) return r;
  std::memcpy(&D_802723D0, buf, 4);
  std::memcpy(&D_802723D4, buf + 4, 4);
  std::memcpy(&D_802723D8, buf + 8, 4);
  VxOptionsClamp();
  VxPlayerRecord* p = vx_port_player(port);
  std::memcpy(&p->steer_setting, buf + VX_OPTIONS_HALF, VX_OPTIONS_SETTINGS);
  VxCarSettingsCheck(p);
  return 0;
}

s32 vx_options_note_write(s32 port, u32 note, u8* buf) {
  u8* handle = vx_pak_handle(port);
  std::memcpy(buf, &D_802723D0, 4);
  std::memcpy(buf + 4, &D_802723D4, 4);
  std::memcpy(buf + 8, &D_802723D8, 4);
  // The first half has to be written out before the buffer is filled again, since both halves
  // start at buf.
  const s32 r = hlv_pak_io(handle, s32(note), 1, 0, VX_OPTIONS_HALF, buf);
  if (r) return r;
  // The second half goes from the buffer's start too: the settings, then
  // what the first half left there.
  std::memcpy(buf, &vx_port_player(port)->steer_setting, VX_OPTIONS_SETTINGS);
  return hlv_pak_io(handle, s32(note), 1, VX_OPTIONS_HALF, VX_OPTIONS_HALF, buf);
}

void vx_pak_panel(s32 x, s32 y, s32 w, s32 h) { VxBevelPanel(x, y, w, h, 3, 0, 0, 0x80, 0x8080); }

void vx_pak_lines(s32 x, const s32* ys, const char* const* lines, s32 n) {
  for (s32 i = 0; i < n; i++)
    if (lines[i]) VxTextPrint(lines[i], x, ys[i]);
}

u32 vx_pak_take(s32 port, u32 mask) {
  VxPadState* pad = hlv_pad_rec(port & 3);
  const u32 got = pad->pressed & mask;
  // Hands the whole mask to VxPadConsume, but only when a button matched, so that a press which
  // closes one panel is not also taken by the next.
  if (got) VxPadConsume(pad, mask);
  return got;
}

// ---- VxCpakCheck ------------------------------------------------------------

namespace {

enum : s32 {
  ST_START, ST_FADE, ST_OPEN, ST_REPAIR, ST_NEW_PAK, ST_FIND, ST_READ, ST_CREATE, ST_WRITE, ST_ERROR,
  ST_RUMBLE_BACK, ST_DONE_PANEL, ST_END,
};

const u8* kind_name(s32 kind) {
  // Loading and saving options are two kinds that share one note name.
  return kind == VX_CPAK_GHOST ? VxGhostNoteName : kind == VX_CPAK_SEASON ? VxSeasonNoteName : VxOptionsNoteName;
}

void panel_style() {
  VxTextSetFont(12);
  VxTextAlignLeft();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, 245, 0);
}

// The four lines of a new pak at a panel's y.
void new_pak_panel(s32 y, s32 line0) {
  static const char* const kLines[4] = {"A NEW CONTROLLER PAK", "WAS INSERTED.", "THIS CONTROLLER PAK",
                                        "WILL BE USED."};
  const s32 ys[4] = {line0, line0 + 13, line0 + 32, line0 + 45};
  vx_pak_panel(175, y, 290, 137);
  vx_pak_lines(95, ys, kLines, 4);
}

}  // namespace

void vx_pak_rumble_swap_panel(s32 panel_y, s32 y0) {
  vx_pak_panel(121, panel_y, 397, 160);
  static const char* const kLines[3] = {"PLEASE REMOVE THE RUMBLE PAK", "AND INSERT THE CONTROLLER PAK",
                                        "INTO THE CONTROLLER.  PRESS"};
  const s32 ys[3] = {y0, y0 + 13, y0 + 26};
  vx_pak_lines(68, ys, kLines, 3);
  if (hlv_app) VxTextPrint(lu_ptext("{A} WHEN READY."), 68, y0 + 39);
  else VxTextPrint("THE A BUTTON WHEN READY.", 68, y0 + 39);
  // Text positions are half the screen positions that the images use. With y0 104 and a width of
  // 32, the button image goes at 208 + 120 - 32 = 296 and its label at (208 + 138 - 32) / 2 = 157.
  const s32 w_ok = s32(D_8028D0B0.width), w_cancel = s32(D_8028D0E0.width);
  VxTextSetFont(10);
  VxTextPrint("%wwOK", (w_ok + 227) / 2, (y0 * 2 + 138 - w_ok) / 2);
  VxTextPrint("%wwCANCEL", (w_cancel + 324) / 2, (y0 * 2 + 138 - w_ok) / 2);
  VxImageDrawAt(&D_8028D0B0, 221, y0 * 2 + 120 - w_ok);
  VxImageDrawAt(&D_8028D0E0, 318, y0 * 2 + 120 - w_ok);
}

void vx_black_frames(s32 n) {
  // The flag is raised only around these frames and is set to 0 afterwards, whatever it held
  // before.
  D_8028A884 = 1;
  for (s32 i = 0; i < n; i++) {
    VxFrameBeginLayout1();
    VxScreenClear(0, 0, 0);
    VxFrameEnd();
  }
  D_8028A884 = 0;
}

namespace {

void error_panel(s32 kind) {
  panel_style();
  const s32 e = D_802724F0;
  const s32 two[2] = {124, 138};
  if (e == VX_PAK_ERR_NONE || e == VX_PAK_ERR_DEVICE) {
    vx_pak_panel(148, 216, 344, 76);
    const char* lines[2] = {"CONTROLLER PAK NOT FOUND.",
                            kind == VX_CPAK_OPTIONS_SAVE ? "DATA CANNOT BE SAVED." : "DATA CANNOT BE LOADED."};
    vx_pak_lines(82, two, lines, 2);
  } else if (e == VX_PAK_ERR_NEW) {
    new_pak_panel(185, 108);
  } else if (e == VX_PAK_ERR_CONTROLLER) {
    vx_pak_panel(191, 217, 258, 74);
    const char* lines[2] = {"CONTROLLER ERROR", "HAS BEEN DETECTED!"};
    vx_pak_lines(103, two, lines, 2);
  } else if (e == VX_PAK_ERR_NO_NOTE) {
    vx_pak_panel(175, 217, 290, 74);
    const char* save[2] = {"CONTROLLER PAK ERROR", "HAS BEEN DETECTED!"};
    const char* load[2] = {"SAVED DATA NOT FOUND", "IN CONTROLLER PAK."};
    vx_pak_lines(95, two, kind == VX_CPAK_OPTIONS_SAVE ? save : load, 2);
  } else if (e == VX_PAK_ERR_NO_PAGES || e == VX_PAK_ERR_NO_NOTES) {
    vx_pak_panel(165, 165, 310, 189);
    static const char* const kLines[6] = {"INSUFFICIENT FREE PAGES", "OR FREE NOTES IN THE", "CONTROLLER PAK.",
                                          "ONE PAGE AND ONE NOTE",   "ARE NEEDED TO SAVE THE", "OPTIONS."};
    const s32 ys[6] = {98, 111, 124, 143, 156, 169};
    vx_pak_lines(90, ys, kLines, 6);
  } else if (e == VX_PAK_ERR_NOT_PAK) {
    vx_pak_panel(189, 217, 262, 74);
    const char* lines[2] = {"THE CONTROLLER PAK", "IS NONFUNCTIONAL!"};
    vx_pak_lines(102, two, lines, 2);
  } else if (e == VX_PAK_ERR_RUMBLE) {
    vx_pak_rumble_swap_panel(176, 104);
  } else {
    vx_pak_panel(175, 217, 290, 74);
    const char* lines[2] = {"CONTROLLER PAK ERROR", kUsa ? "HAS BEEN DETECTED." : "HAS BEEN DETECTED!"};
    vx_pak_lines(95, two, lines, 2);
  }
}

void success_panel(s32 kind) {
  VxTextAlignCentre();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, 245, 0);
  if (kind == VX_CPAK_SEASON || kind == VX_CPAK_GHOST) {
    VxTextSetFont(kUsa ? 12 : 14);
    const bool race = D_802724F4 != 0;
    vx_pak_panel(226, race ? 206 : 203, 188, 74);
    VxTextPrint(kind == VX_CPAK_SEASON ? "%ywSEASON DATA" : "%ywGHOST DATA", 159, race ? 119 : 117);
    VxTextPrint("%ywLOADED OK!", 159, race ? 133 : 131);
  } else {
    VxTextSetFont(12);
    vx_pak_panel(216, 217, 208, 74);
    VxTextPrint("%ywCONFIGURATION", 159, 124);
    VxTextPrint(kind == VX_CPAK_OPTIONS ? "%ywLOADED OK!" : "%ywSAVED OK!", 159, 138);
  }
}

void log(const char* line) {
  if (kUsa) hlv_print("%s", line);
}

// One call's state of a job; the state for the next call.
s32 step(s32 kind, bool quiet, s32 port) {
  // One state runs per call, so a panel is redrawn on each call until its button comes. A quiet
  // season load with no error and no rumble pak goes start, open, find, read, end: four calls
  // through here, and a fifth in which VxCpakCheck returns 1.
  u8* buf = vx_data_buf();
  switch (D_80316430) {
    case ST_START:
      log("\nInitializing controller pak...\n");
      if (quiet) return ST_OPEN;
      VxSfxFadeTo(0, 0.2f);
      VxMusicFadeTo(0, 0.2f);
      return ST_FADE;
    case ST_FADE:
      // The counter moves only once the sound fade is done, so at least four more calls pass in
      // silence before the pak is opened.
      if (VxSfxFadeDone() && ++D_80316431 >= 4) return ST_OPEN;
      return ST_FADE;
    case ST_OPEN:
      switch (vx_pak_open(port)) {
        case VX_OPENED: return ST_FIND;
        case VX_OPENED_NEW: return ST_NEW_PAK;
        case VX_OPENED_REPAIR: return ST_REPAIR;
        default: return ST_ERROR;
      }
    case ST_REPAIR:
      D_802724F0 = hlv_pak_repair(vx_pak_handle(port));
      // A repaired pak is opened again from the beginning, so its identity is read afresh.
      return D_802724F0 ? ST_ERROR : ST_OPEN;
    case ST_NEW_PAK:
      if (quiet) return ST_FIND;
      panel_style();
      new_pak_panel(195, 113);
      return vx_pak_take(port, 0x8030) ? ST_FIND : ST_NEW_PAK;
    case ST_FIND: {
      log("Finding D_8031642C...\n");
      u32 note = 0;
      D_802724F0 = vx_pak_find(port, kind_name(kind), &note);
      if (D_802724F0 == 0) {
        D_8031642C = note;
        return kind == VX_CPAK_OPTIONS_SAVE ? ST_WRITE : ST_READ;
      }
      // For a save, any failure to find the note leads to creating it; a pak that is really faulty
      // shows up there as an error. A quiet load simply ends.
      if (kind == VX_CPAK_OPTIONS_SAVE) return ST_CREATE;
      return quiet ? ST_END : ST_ERROR;
    }
    case ST_READ: {
      // The tables are indexed by kind, so season, ghost and options must be numbered 0, 1 and 2.
      // kLen needs no third entry, because options return before it is used, and a save does not
      // come to this state.
      static const s32 kLen[2] = {VX_SEASON_NOTE, VX_GHOST_NOTE};
      static const char* const kLog[3] = {"Loading season data...\n", "Loading ghost data...\n",
                                          "Loading configuration...\n"};
      log(kLog[kind]);
      if (!buf) {
        D_802724F0 = VX_PAK_ERR_BAD_DATA;
        return ST_ERROR;
      }
      if (kind == VX_CPAK_OPTIONS) {
        D_802724F0 = vx_options_note_read(port, D_8031642C, buf);
        return D_802724F0 ? ST_ERROR : ST_DONE_PANEL;
      }
      D_802724F0 = hlv_pak_io(vx_pak_handle(port), s32(D_8031642C), 0, 0, kLen[kind], buf);
      if (D_802724F0) return ST_ERROR;
      if (kind == VX_CPAK_SEASON) {
        vx_season_note_apply(buf, port);
      } else {
        log("Extracting ghost data...\n");
        if (!vx_ghost_note_apply(buf)) {
          D_802724F0 = VX_PAK_ERR_BAD_DATA;
          return ST_ERROR;
        }
      }
      // Season and ghost loads end without a success panel, unless a rumble pak has to go back in;
      // then the panel comes before that prompt.
      return D_802724FC ? ST_DONE_PANEL : ST_END;
    }
    case ST_CREATE: {
      s32 free_bytes = 0;
      D_802724F0 = hlv_pak_free(vx_pak_handle(port), &free_bytes);
      if (D_802724F0) return ST_ERROR;
      // Tested before creating, so that a full pak gets the message about free pages and notes.
      if (free_bytes < VX_OPTIONS_NOTE) {
        D_802724F0 = VX_PAK_ERR_NO_PAGES;
        return ST_ERROR;
      }
      if (kUsa) hlv_print("Allocating %d bytes for configuration...\n", VX_OPTIONS_NOTE);
      u32 note = 0;
      D_802724F0 = vx_pak_create(port, VxOptionsNoteName, VX_OPTIONS_NOTE, &note);
      if (D_802724F0) return ST_ERROR;
      D_8031642C = note;
      return ST_WRITE;
    }
    case ST_WRITE:
      log("Saving configuration...\n");
      D_802724F0 = buf ? vx_options_note_write(port, D_8031642C, buf) : VX_PAK_ERR_BAD_DATA;
      if (D_802724F0) return ST_ERROR;
      log("Done!\n");
      return ST_DONE_PANEL;
    case ST_ERROR:
      if (quiet) return ST_END;
      error_panel(kind);
      // The rumble message is a question: bit 0x10 opens the port again after the swap, and bit
      // 0x20 gives up. Other errors can only be closed.
      if (D_802724F0 == VX_PAK_ERR_RUMBLE) {
        if (vx_pak_take(port, 0x10)) {
          D_802724F0 = 0;
          return ST_OPEN;
        }
        return vx_pak_take(port, 0x20) ? ST_END : ST_ERROR;
      }
      if (vx_pak_take(port, 0x8030)) {
        D_802724F0 = 0;
        return ST_END;
      }
      return ST_ERROR;
    case ST_RUMBLE_BACK:
      if (!VxRumbleInsertPrompt(0)) return ST_RUMBLE_BACK;
      D_802724FC = 0;
      // vx_pak_open cleared D_8031B1E8 for this port; it is set again only if the rumble pak
      // really opens.
      if (hlv_rumble_open(&D_80272D48, vx_rumble_handle(port), port) == 0) D_8031B1E8[port] = 1;
      return ST_END;
    case ST_DONE_PANEL:
      if (quiet) return ST_END;
      success_panel(kind);
      if (!vx_pak_take(port, 0x8030)) return ST_DONE_PANEL;
      // The loaded volumes take effect when the panel is closed, ahead of the fade back in at the
      // end of the job.
      if (kind == VX_CPAK_OPTIONS) VxVolumesApply();
      return D_802724FC ? ST_RUMBLE_BACK : ST_END;
    default:
      return ST_END;
  }
}

}  // namespace

s32 VxCpakCheck(s32 kind, s32 quiet) {
  D_802A4BE8 = 0;
  // The first call of a job resets its state. kind and quiet are not stored, so the caller must
  // pass the same values on each call until 1 comes back.
  if (!D_802724F8) {
    D_802724F8 = 1;
    D_802724F0 = 0;
    D_80316430 = ST_START;
    D_80316431 = 0;
  }
  // An unknown kind skips straight to the end, so the caller gets 1 at once and not an endless
  // job.
  if (kind < VX_CPAK_SEASON || kind > VX_CPAK_OPTIONS_SAVE) D_80316430 = ST_END;
  s32 done = 0;
  if (D_80316430 == ST_END) {
    // The error is cleared here, so the returned 1 says only that the job is over, not that it
    // succeeded. Clearing D_802724F8 lets the next call start a new one.
    D_802724F0 = 0;
    D_802724F8 = 0;
    if (!quiet) {
      VxSfxFadeTo(1, 0.2f);
      VxMusicFadeTo(1, 0.2f);
    }
    done = 1;
  } else {
    D_80316430 = u8(step(kind, quiet != 0, vx_pak_port()));
  }
  D_802A4BE8 = 1;
  return done;
}

HLV_END
