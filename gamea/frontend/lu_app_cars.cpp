// Twin cars: extra car entries from the app's table in the data file, chosen
// beside the built-in kinds in car select and handed to the other engine
// under their own codes; and the menu tune picked by the app's Music option.
#include <cstdio>
#include <cstring>

#include "app/lu_option.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_music.h"
#include "gamea/engine/vx_track.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_carselect.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

// Reads extra car records from the game data into console memory on first use, and keeps a flag
// per player, lu_twin_car, that picks between a kind's built-in entry and its twin. lu_car_step
// sets that flag as the player browses, and lu_car_rec turns it into a record address.
// lu_car_rec_begin lends the twin's record to the built-in table until lu_car_rec_end takes it
// back, so the two belong in pairs. The remaining functions translate car codes, and load the menu
// tune into the track area.
HLV_BEGIN

u8 lu_twin_car[4];

namespace {

bool s_read;
s32 s_ntwins;
s32 s_codes[LU_TWINS];
// Remembers by slot what lu_car_rec_begin decided, so lu_slot_rec can answer without knowing the
// player.
u8 s_slot_twin[16];
u8 s_backup[VX_KIND_REC];
// Kind whose built-in entry is on loan, with its original bytes in s_backup; -1 when none is.
s32 s_saved_kind = -1;

// Kept within 1 to VX_KINDS, so lu_car_step's modulo has no zero divisor.
s32 kinds() {
  const s32 n = D_8028AE08;
  return n < 1 ? 1 : n > s32(VX_KINDS) ? s32(VX_KINDS) : n;
}
bool kind_ok(s32 kind) { return kind >= 0 && kind < s32(VX_KINDS); }
u32 kind_entry(s32 kind) { return VX_KIND_TABLE + VX_KIND_REC * u32(kind); }
u32 twin_at(s32 i) { return LU_TWIN_RECS + LU_TWIN_REC * u32(i); }

// The table: a count, then 116-byte entries of a code, a car-kind record
// (big-endian words but bytes 40..51) and a 16-byte name.
void read_table() {
  // Set before reading, so a refused table is not read again until lu_twin_forget.
  s_read = true;
  s_ntwins = 0;
  u8 t[LU_TWIN_READ];
  VxRomRead(t, LU_TWIN_OFF, sizeof t);
  const u32 count = hlv_be32(t);
  // Eleven entries fill the buffer exactly: 4 + 11 * 116 = 1280 bytes. A larger count drops the
  // whole table.
  if (count >= 12) return;
  for (u32 i = 0; i < count; i++) {
    const u8* e = t + 4 + LU_TWIN_ENTRY * i;
    u8* rec = static_cast<u8*>(hlv_rdram_span(twin_at(s32(i)), LU_TWIN_REC));
    char* name = static_cast<char*>(hlv_rdram_span(LU_TWIN_NAMES + 16 * i, 16));
    if (!rec || !name) return;
    const u32 code = hlv_be32(e);
    memcpy(rec, &code, 4);
    for (u32 k = 0; k < VX_KIND_REC; k += 4) {
      if (k >= 40 && k < 52) {
        memcpy(rec + 4 + k, e + 4 + k, 4);
      } else {
        const u32 w = hlv_be32(e + 4 + k);
        memcpy(rec + 4 + k, &w, 4);
      }
    }
    memcpy(name, e + 100, 16);
    name[15] = 0;  // the table's names carry no terminator
    const u32 at = LU_TWIN_NAMES + 16 * i;
    // Word 0 of the record becomes the name's console address, which name_of follows. It must come
    // after the loop, which writes that word too.
    memcpy(rec + 4, &at, 4);
    s_codes[i] = s32(code);
    // Raised per finished entry, so an early return keeps the twins already converted.
    s_ntwins = s32(i) + 1;
  }
}

bool has_twin(s32 kind) { return lu_twin_rec(kind) != 0; }

const char* name_of(u32 rec) {
  const u32* w = static_cast<const u32*>(hlv_rdram_span(rec, 4));
  return w ? VxTextAt(*w) : "";
}

}  // namespace

s32 lu_twin_count() {
  if (!s_read) read_table();
  return s_ntwins;
}

void lu_twin_forget() {
  s_read = false;
  s_ntwins = 0;
}

u32 lu_twin_rec(s32 code) {
  if (!s_read) read_table();
  for (s32 i = 0; i < s_ntwins; i++)
    if (s_codes[i] == code) return twin_at(i) + 4;
  return 0;
}

u32 lu_car_rec(s32 player, s32 kind) {
  if (!kind_ok(kind)) return 0;
  if (hlv_app && player >= 0 && player < 4 && lu_twin_car[player])
    if (const u32 t = lu_twin_rec(kind)) return t;
  return kind_entry(kind);
}

u32 lu_slot_rec(s32 slot, s32 kind) {
  if (!kind_ok(kind)) return 0;
  if (hlv_app && s_slot_twin[slot & 15])
    if (const u32 t = lu_twin_rec(kind)) return t;
  return kind_entry(kind);
}

// The slot's flag is set even when no swap follows. Only one entry can be on loan, so a second
// call before the end leaves the table and s_backup alone.
void lu_car_rec_begin(s32 player, s32 kind, s32 slot) {
  const bool twin = kind_ok(kind) && player >= 0 && player < 4 && lu_twin_car[player] && has_twin(kind);
  s_slot_twin[slot & 15] = twin;
  if (!twin || s_saved_kind >= 0) return;
  u8* entry = static_cast<u8*>(hlv_rdram_span(kind_entry(kind), VX_KIND_REC));
  const u8* rec = static_cast<const u8*>(hlv_rdram_span(lu_twin_rec(kind), VX_KIND_REC));
  if (!entry || !rec) return;
  memcpy(s_backup, entry, VX_KIND_REC);
  memcpy(entry, rec, VX_KIND_REC);
  s_saved_kind = kind;
}

void lu_car_rec_end(s32, s32 kind) {
  if (s_saved_kind < 0 || kind != s_saved_kind) return;
  u8* entry = static_cast<u8*>(hlv_rdram_span(kind_entry(kind), VX_KIND_REC));
  u8* rec = static_cast<u8*>(hlv_rdram_span(lu_twin_rec(kind), VX_KIND_REC));
  if (entry && rec) {
    // Must precede the restore, which overwrites the loaned entry and the size with it.
    memcpy(rec + 28, entry + 28, 4);  // word 7, the size the loader found
    memcpy(entry, s_backup, VX_KIND_REC);
  }
  s_saved_kind = -1;
}

// Walks a ring where each twin follows its own kind: if only kind 1 of 3 has one, forward gives 0,
// 1, 1 twin, 2, 0. A direction of 0 or less walks back. Returns nonzero when the choice changed.
s32 lu_car_step(VxVehicle* car, s32 player, s32 direction) {
  const s32 n = kinds();
  const s32 p = player & 3;
  const s32 kind0 = car->kind_shown >= 0 && car->kind_shown < n ? car->kind_shown : 0;
  const s32 twin0 = lu_twin_car[p] && has_twin(kind0);
  s32 kind = kind0, twin = twin0;
  const auto step = [&] {
    if (direction > 0) {
      if (!twin && has_twin(kind)) {
        twin = 1;
      } else {
        kind = (kind + 1) % n;
        twin = 0;
      }
    } else if (twin) {
      twin = 0;
    } else {
      kind = (kind + n - 1) % n;
      twin = has_twin(kind);
    }
  };
  step();
  // The ring has at most 2n places, so the first step and these 2n - 1 cover it once. If nothing
  // is selectable, the starting choice is put back.
  for (s32 k = 0; k < 2 * n - 1 && !VxCarSelectable(kind); k++) step();
  if (!VxCarSelectable(kind)) kind = kind0, twin = twin0;
  hlv_print("car step: player %d %d%s -> %d%s\n", player, kind0, twin0 ? " (twin)" : "", kind, twin ? " (twin)" : "");
  car->kind_shown = kind;
  lu_twin_car[p] = u8(twin);
  return kind != kind0 || twin != twin0;
}

// Kinds 3, 6 and 9 have second codes 13, 14 and 15 (9 / 3 + 12 = 15). lu_car_name_vx reverses this
// with code * 3 - 36.
s32 lu_car_vx_code(s32 player, s32 kind) {
  if (kind != 3 && kind != 6 && kind != 9) return kind;
  const bool twin = player >= 0 && player < 4 && lu_twin_car[player] && has_twin(kind);
  // The two builds give the extra codes to opposite versions.
  return twin == bool(HLV_JPN) ? kind : kind / 3 + 12;
}

const char* lu_car_name_vx(s32 code) {
  const bool extra = code >= 13 && code <= 15;
  const s32 kind = extra ? code * 3 - 36 : code;
  if (kind < 0 || kind >= kinds()) return "";
  const u32 twin = lu_twin_rec(extra ? kind : code);
  const bool use_twin = HLV_JPN ? !extra && twin : extra && twin;
  return name_of(use_twin ? twin : kind_entry(kind));
}

u32 lu_menu_tune() {
  const bool music2 = lu_option(1) == 2;
#if HLV_JPN
  return music2 ? u32(HLV_MENU_TUNE) : u32(LU_TUNE_OFF);
#else
  return music2 ? u32(LU_TUNE_OFF) : u32(HLV_MENU_TUNE);
#endif
}

void lu_menu_tune_restart() {
  const u32 off = lu_menu_tune();
  const u32 size = VxRomReadSize(off);
  // A tune that would pass the track area is not loaded; the music plays on.
  if (!size || size > VX_TRACK_MAX) return;
  // Stopped before unpacking, since the new tune overwrites the track area. A short unpack leaves
  // the music stopped.
  VxMusicStop();
  if (VxRomUnpack(hlv_ptr32(VX_TRACK_HDR), off, nullptr) == size) VxMusicStart(VX_TRACK_HDR, HLV_DATA_END);
}

HLV_END
