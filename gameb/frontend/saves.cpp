/*
 * Maps numbered save slots to files and moves data between those files, the name lists and the
 * race globals. Probing a slot records it in g_AB94, then either raises the overwrite popup or
 * goes on to naming; the name commit takes its slot from g_AB94, so that has to be set by then.
 * Beginning a slot loads its file through VxSaveLoad, checks the ranges of what arrived and copies
 * it from car 0 into the menu selections. Seasons and time attacks share the helpers through a
 * kind argument, 0 for a season and 1 for a time attack. Slot names are read back from the last
 * 128 bytes of a file.
 */
#include "gameb/frontend/saves.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/namelist.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/config.h"
#include "gameb/platform/dospath.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/replay.h"
#include "gameb/scene/snap.h"

VX_NS_BEGIN

char g_szVxSeasonPrefix[16], g_szVxTaPrefix[16], g_szVxSeasonExt[8], g_szVxTaExt[8];
char g_szVxSeasonPattern[32], g_szVxTaPattern[32];
char g_szVxAutoSave[16], g_szVxNamesFile[32], g_szVxDefaultName[32], g_szVxNumberFmt[8];
uint16_t g_aVxClassPoints[VX_CLASSES][4];
uint8_t g_aVxClassStart[VX_CLASSES][4];
uint16_t g_aVxClassCur[4];
char g_szVxSeasonFile[264], g_szVxGhostFile[264];
int32_t g_AB94 = -1;
int32_t g_vxSeasonBegun, g_vxSeasonLoaded, g_vxSeasonSaved, g_vxGhostSaved;
VxTextList* g_vxProbeList;
int32_t g_vxProbeSlot = -1;
int32_t g_vxGate5BA0;
int32_t g_vxSlotOccupied;

namespace {
const char* season_prefix() { return vx_lifted_text(g_szVxSeasonPrefix, "VarnSeason"); }
const char* ta_prefix() { return vx_lifted_text(g_szVxTaPrefix, "TimeAttack"); }
const char* number_fmt() { return vx_lifted_text(g_szVxNumberFmt, "%d"); }

// With n 7 and the default texts this gives VarnSeason7.vxf, without zero padding. A slot outside
// 0..99 returns before out is touched, while a name that does not fit empties out, so a shortened
// name cannot be opened by mistake.
int32_t slot_file(int32_t n, const char* prefix, const char* ext, char* out, int32_t size) {
  if (n < 0 || n >= VX_SLOTS || size <= 0) return 0;
  const int w = snprintf(out, size_t(size), "%s%d%s", prefix, int(n), ext);
  if (w < 0 || w >= size) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

// Opening for reading is the whole test, so a file that is present but cannot be opened counts as
// absent.
bool exists(const char* dos) {
  FILE* f = vx_fopen(dos, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

// A list of the root screen: 0 seasons, 1 time attack.
VxNameList* root_names(int32_t kind) { return g_2908 ? g_2908->names[kind] : nullptr; }

// The name at the end of an open file: 1 and a terminated name of at most
// 127 characters, 0 for a file under 128 bytes or a failed read.
int32_t read_trailer(FILE* f, char out[VX_TRAILER]) {
  if (fseek(f, 0, SEEK_END) != 0) return 0;
  const long size = ftell(f);
  // The size test also catches the -1 of a failed ftell. A file of exactly 128 bytes passes and is
  // all name.
  if (size < VX_TRAILER || fseek(f, -VX_TRAILER, SEEK_END) != 0) return 0;
  if (fread(out, 1, VX_TRAILER, f) != size_t(VX_TRAILER)) return 0;
  // The file's bytes need not hold a terminator, so the last one is given up for it.
  out[VX_TRAILER - 1] = 0;
  return 1;
}

// The slot number after a prefix of a file name: 0..99, else -1.
int32_t slot_of(const char* file_name, const char* prefix) {
  const size_t k = strlen(prefix);
  if (strncasecmp(file_name, prefix, k) != 0) return -1;
  const char* p = file_name + k;
  // Without a digit right after the prefix the loop would run zero times and report slot 0 for a
  // name such as VarnSeason.vxf.
  if (!isdigit(uint8_t(*p))) return -1;
  int32_t n = 0;
  for (; isdigit(uint8_t(*p)); ++p) {
    n = n * 10 + (*p - '0');
    // Tested inside the loop, so a long digit run cannot overflow n: VarnSeason100 goes 1, 10, 100
    // and stops with -1. What follows the digits is not looked at.
    if (n >= VX_SLOTS) return -1;
  }
  return n;
}

void set_name(char* name, const char* text) { snprintf(name, VX_NAME_LEN, "%s", text ? text : ""); }

// The name a save is written with: the player's tail block.
void take_name(const char* text) {
  uint8_t* tail = g_aVxRaceCar[0].tail;
  // The whole block is cleared first, because snprintf writes only up to its terminator and the
  // rest of a longer earlier name would stay behind it.
  memset(tail, 0, sizeof g_aVxRaceCar[0].tail);
  snprintf(reinterpret_cast<char*>(tail), sizeof g_aVxRaceCar[0].tail, "%s", text ? text : "");
}

void display_texts_empty(void) {
  // The precision limits how much of g_aVxEmptySlotText is read, not just how much is written.
  snprintf(g_aVxAA2518, sizeof g_aVxAA2518, "%.*s", int(sizeof g_aVxAA2518 - 1), g_aVxEmptySlotText);
  snprintf(DAT_10ac46a0, sizeof DAT_10ac46a0, "%.*s", int(sizeof DAT_10ac46a0 - 1), g_aVxEmptySlotText);
}

// What a begun season's load replaces, kept for a refusal.
struct Kept {
  uint8_t season[2][VX_SEASON_APPLIED];
  int32_t settings[6];
  uint8_t tail[2][128];
};

void keep(Kept& k) {
  for (int i = 0; i < 2; ++i) {
    VxCar& c = g_aVxRaceCar[i];
    // A car without a season record leaves its part of k.season unfilled; restore tests the
    // pointer in the same way before copying back.
    if (c.season) memcpy(k.season[i], c.season, VX_SEASON_APPLIED);
    memcpy(k.tail[i], c.tail, sizeof k.tail[i]);
  }
  // Settings are kept for car 0 alone, the car begin_season takes its selections from.
  memcpy(k.settings, g_aVxRaceCar[0].settings, sizeof k.settings);
}

void restore(const Kept& k) {
  for (int i = 0; i < 2; ++i) {
    VxCar& c = g_aVxRaceCar[i];
    if (c.season) memcpy(c.season, k.season[i], VX_SEASON_APPLIED);
    memcpy(c.tail, k.tail[i], sizeof c.tail);
  }
  memcpy(g_aVxRaceCar[0].settings, k.settings, sizeof k.settings);
}

// The season record's class (byte 4) and round (byte 5), read by offset.
uint8_t record_byte(const VxSeasonBlock* b, int at) { return reinterpret_cast<const uint8_t*>(b)[at]; }

// Returns 1 with the season begun, or 0 when the file is absent, the load fails or the record is
// refused. The display texts are emptied before the first test, so each early return leaves them
// showing an empty slot.
int32_t begin_season(const char* dos) {
  g_vxRaceRules[3] = 0;
  VxSub1003E680();
  display_texts_empty();
  if (!exists(dos)) return 0;
  // VxSaveLoad is given no path, so the path goes into the global before the call.
  snprintf(g_szVxSeasonFile, sizeof g_szVxSeasonFile, "%s", dos);
  Kept kept;
  // The copy has to be taken before the load, since class and round can be tested only once the
  // loaded data has replaced the old.
  keep(kept);
  if (!VxSaveLoad(4, 0)) {
    VxErrorBox(7);
    return 0;
  }
  VxCar& c0 = g_aVxRaceCar[0];
  if (!c0.season) return 0;
  const int32_t cls = record_byte(c0.season, 4), round = record_byte(c0.season, 5);
  // The class indexes tables of 6 entries and the round counts increments over 4 stage bytes, so
  // class 5 and round 4 are the last accepted. Larger values would reach past those arrays below.
  if (cls >= VX_CLASSES || round > VX_CLASS_STAGES) {
    restore(kept);
    vx_keep_aside(dos, "its class or round is out of range");
    return 0;
  }
  memcpy(&DAT_10ac5a48, c0.season, VX_SEASON_APPLIED);
  g_vxSeasonLoaded = 1;
  const int32_t stage = record_byte(c0.season, 0);
  g_vxPhase5BF8 = stage;
  g_vxIdx5BFC = g_vxIdx5C04 = round;
  DAT_10ac5c10 = cls;
  DAT_10ac5d60 = c0.settings[0];
  g_vxRaceSel.tyre = c0.settings[1];
  g_vxRaceSel.suspension = c0.settings[2];
  g_vxRaceSel.car = c0.settings[3];
  g_vxRaceSel.handling = c0.settings[4];
  g_vxSeasonBegun = 1;
  VxOptSave();
  VxSub1003E510();
  int32_t total = 0;
  // Summed in 32 bits, because four 16-bit entries can reach 262140.
  for (uint16_t p : g_aVxClassPoints[cls]) total += p;
  DAT_10ac5c1c = total;
  memcpy(g_vxVal5A40, g_aVxClassStart[cls], VX_CLASS_STAGES);
  // Each round already counted adds one to its stage byte: start values 1, 1, 1, 1 and round 2
  // give 2, 2, 1, 1. Round 0 leaves the start values alone.
  for (int32_t i = 0; i < round; ++i) ++g_vxVal5A40[i];
  memcpy(g_aVxClassCur, g_aVxClassPoints[cls], sizeof g_aVxClassCur);
  // Stage and round are stored from 0 and shown from 1, so stage 0 reads as 1.
  vx_text_formatted(g_aVxAA2518, sizeof g_aVxAA2518, number_fmt(), "d", stage + 1);
  vx_text_formatted(DAT_10ac46a0, sizeof DAT_10ac46a0, number_fmt(), "d", round + 1);
  return 1;
}

// Names the slot's save: the row text into the root's list and the record's
// name; -1 is a cancel (the default name back). A season needs one begun; a
// time attack's run is saved from its result screen.
int32_t commit_name(VxTextList* list, int32_t row, int32_t kind) {
  if (!kind && !g_vxSeasonBegun) return 0;
  // A caller without a list gets the one of the last probe. That may be null too, so each later
  // use tests l.
  VxTextList* l = list ? list : g_vxProbeList;
  const int32_t slot = g_AB94;
  // A cancel writes no file and still returns 1; only the row text changes, and only when g_AB94
  // names a row of the list.
  if (row == -1) {
    if (l && slot >= 0 && slot < l->count) vx_text_set(&l->rows[slot], vx_lifted_text(g_szVxDefaultName, ""));
    return 1;
  }
  if (slot < 0 || slot >= VX_SLOTS) return 0;
  // The path is built straight into the kind's global, because the save calls below are given no
  // path.
  char* path = kind ? g_szVxGhostFile : g_szVxSeasonFile;
  if (kind ? !vx_ta_slot_file(slot, path, sizeof g_szVxGhostFile)
           : !vx_season_slot_file(slot, path, sizeof g_szVxSeasonFile))
    return 0;
  // A row outside the list is no failure: the save goes ahead with an empty name.
  const char* text = l && row >= 0 && row < l->count ? l->rows[row].text : "";
  if (VxNameList* names = root_names(kind)) set_name(names->names[slot], text);
  // Has to come before the save calls, as the name goes into the file from this block.
  take_name(text);
  if (kind) {
    VxGhostSave();
    g_vxGhostSaved = 1;
    return 1;
  }
  if (VxSeasonBlock* b = g_aVxRaceCar[0].season) {
    uint8_t* p = reinterpret_cast<uint8_t*>(b);
    // With class and round both 0, bytes 6..77 and 80..175 of the record are zeroed before saving;
    // bytes 0..5 and 78..79 keep their values.
    if (p[4] == 0 && p[5] == 0) {
      memset(p + 6, 0, 30 - 6);
      memset(p + 30, 0, 78 - 30);
      memset(p + 80, 0, 176 - 80);
    }
  }
  VxMenuSub100709A0();
  lu_vx_season_saved();
  g_vxSeasonSaved = 1;
  return 1;
}

// The probe of a slot: remember it; an existing file asks before it is
// overwritten (the popup), a free slot is named at once.
int32_t probe(VxTextList* list, int32_t slot, int32_t kind) {
  // A negative slot returns before anything is stored, so the state of the previous probe stands.
  if (slot < 0) return 0;
  g_vxProbeList = list;
  g_vxProbeSlot = slot;
  // Set before either branch, since commit_name reads the slot from here and takes no slot
  // argument.
  g_AB94 = slot;
  char dos[64];
  const int32_t named = kind ? vx_ta_slot_file(slot, dos, sizeof dos) : vx_season_slot_file(slot, dos, sizeof dos);
  if (named && exists(dos)) {
    if (!kind) VxInputLatchUpdate();
    g_vxSlotOccupied = 1;
    VxPhase* s = g_vxPAA29B8;
    // The popup is page 1, so the phase needs at least two pages. Without them g_vxSlotOccupied
    // alone reports the existing file.
    if (s && s->page_count > 1) {
      s->enabled[1] = 1;
      g_vxPopupCtl = kind ? g_vxTaNameCtl : g_vxSeasonNameCtl;
    }
    return 1;
  }
  g_vxSlotOccupied = 0;
  if (kind)
    VxExt_10042410(nullptr);
  else
    VxExt_10041A00(nullptr);
  return 1;
}
}  // namespace

int32_t vx_season_slot_file(int32_t n, char* out, int32_t size) {
  return slot_file(n, season_prefix(), vx_lifted_text(g_szVxSeasonExt, ".vxf"), out, size);
}
int32_t vx_ta_slot_file(int32_t n, char* out, int32_t size) {
  return slot_file(n, ta_prefix(), vx_lifted_text(g_szVxTaExt, ".grf"), out, size);
}

// ---- Name-list operations ------------------------------------------------------

int32_t VxFileScanTrailers_10055D40(VxNameList* list, const char* pattern) {
  return Scan55D40::ScanTrailers(list, pattern);
}

// Hands the trailer name of each matching file to the list's NameSet. Returns 1 as soon as the
// pattern matches a file, even if no name could be read, and 0 when nothing matches.
int32_t Scan55D40::ScanTrailers(VxNameList* list, const char* pattern) {
  VxFindData fd;
  const intptr_t h = vx_findfirst(pattern, &fd);
  if (h == -1) return 0;
  int32_t n = 0;
  do {
    fd.name[sizeof fd.name - 1] = 0;
    if (FILE* f = vx_fopen(fd.name, "rb")) {
      char trailer[VX_TRAILER];
      const int32_t ok = read_trailer(f, trailer);
      fclose(f);
      // The file is closed before the callback runs. A file without a readable trailer is passed
      // over but still counts towards the limit of 100 files.
      if (ok && list && list->vtbl && list->vtbl->NameSet) list->vtbl->NameSet(list, fd.name, trailer);
    }
  } while (++n < VX_SLOTS && vx_findnext(h, &fd) == 0);
  vx_findclose(h);
  return 1;
}

// The result is the index of the last match rather than the number of files: -1 for none, 0 for
// one, 2 for three, and at most 99.
int32_t VxFileCountMatching(const char* pattern) {
  VxFindData fd;
  const intptr_t h = vx_findfirst(pattern, &fd);
  if (h == -1) return -1;
  int32_t n = 0;
  while (n < VX_SLOTS - 1 && vx_findnext(h, &fd) == 0) ++n;
  vx_findclose(h);
  return n;
}

int32_t VxSaveNextName_10055F40(VxNameList* list, char* pattern, char* out) {
  return Save55F40::NextName(list, pattern, out);
}

// Takes the number behind the prefix of a listed name, adds one and puts prefix, number and
// extension together. For SAVExx.DAT with SAVE07.DAT listed, the prefix is SAVE, 7 becomes 8 and
// out is SAVE0008.DAT; with no listed match it is SAVE0001.DAT.
int32_t Save55F40::NextName(VxNameList* list, char* pattern, char* out) {
  if (!pattern || !out) return 0;
  char zero[VX_NAME_LEN];
  snprintf(zero, sizeof zero, "%s", pattern);
  // x and X up to the extension become 0; the prefix ends at the first of
  // them or at the '.'.
  size_t k = strlen(zero);
  for (size_t i = 0; zero[i] && zero[i] != '.'; ++i)
    if (zero[i] == 'x' || zero[i] == 'X') {
      // The caller's string is changed as well, so it has to be writable. The loop follows the
      // terminator of the shortened copy and so stays within the name length in both.
      zero[i] = pattern[i] = '0';
      if (k > i) k = i;
    }
  if (const char* dot = strchr(zero, '.'))
    if (size_t(dot - zero) < k) k = size_t(dot - zero);
  const char* candidate = zero;
  if (list)
    for (const char* name : list->names)
      if (strncmp(name, zero, k) == 0 && strcmp(name, zero) > 0) candidate = name;
  // The candidate's extension (its last '.'), kept within the name's room.
  char ext[16] = "";
  const size_t clen = strnlen(candidate, VX_NAME_LEN - 1);
  if (clen > 1)
    if (const char* dot = strrchr(candidate, '.')) snprintf(ext, sizeof ext, "%s", dot);
  // The number after the prefix, as a 32-bit value (a longer digit run wraps
  // instead of overflowing).
  const long long read = strtoll(candidate + (k < clen ? k : clen), nullptr, 10);
  // The addition is done in 64 bits, so 2147483647 goes to 2147483648 without signed overflow.
  const int64_t v = int64_t(int32_t(uint32_t(uint64_t(read)))) + 1;
  // Four conversions at offsets 0..3, each overwriting the tail of the last:
  // for v below 256 "000" and v.
  char number[48] = "";
  const uint32_t u = uint32_t(v);
  // For v 8 the first three calls leave 0, 00 and 000, and the fourth puts 8 at offset 3, giving
  // 0008.
  snprintf(number + 0, sizeof number - 0, "%d", int(u & 0xFF000000u));
  snprintf(number + 1, sizeof number - 1, "%d", int(u & 0xFF0000u));
  snprintf(number + 2, sizeof number - 2, "%d", int(u & 0xFF00u));
  snprintf(number + 3, sizeof number - 3, "%d", int(u & 0xFFu));
  snprintf(out, VX_NAME_LEN, "%.*s%s%s", int(k), zero, number, ext);
  return 1;
}

// Writes the season list as fixed 100-byte records in slot order, so a name's place in the file
// follows from its slot. The argument is not used.
int32_t VxSeasonNamesWrite(int32_t) {
  VxNameList* names = root_names(0);
  if (!names) return 0;
  const char* file = vx_lifted_text(g_szVxNamesFile, "VarnNames.dat");
  VxNewFile nf;
  FILE* f = vx_fopen_new(file, "wb", &nf);
  if (!f) {
    VxErrorBox(7);
    return 0;
  }
  bool ok = true;
  for (const char* name : names->names) {
    // Zero filled, and at most 99 characters are copied in, so each record ends with a zero.
    char record[VX_NAMES_RECORD] = {};
    memcpy(record, name, strnlen(name, VX_NAMES_RECORD - 1));
    ok = ok && fwrite(record, 1, sizeof record, f) == sizeof record;
  }
  // Called after a failed write too, with ok telling it the outcome, so one error path covers both
  // writing and closing.
  if (!vx_fclose_new(f, &nf, ok)) {
    VxErrorBox(7);
    return 0;
  }
  return 1;
}

// Returns 1 on every path. A missing file is passed over silently and the listed name stays; a
// file without a readable trailer raises the error box.
int32_t VxSeasonNameRead(int32_t n) {
  char dos[64];
  if (!vx_season_slot_file(n, dos, sizeof dos)) return 1;
  FILE* f = vx_fopen(dos, "rb");
  if (!f) return 1;
  char trailer[VX_TRAILER];
  const int32_t ok = read_trailer(f, trailer);
  fclose(f);
  if (!ok) {
    VxErrorBox(7);
    return 1;
  }
  // The cast keeps characters above 127 from reaching toupper as negative values, which it does
  // not accept.
  for (char* p = trailer; *p; ++p) *p = char(toupper(uint8_t(*p)));
  if (VxNameList* names = root_names(0)) set_name(names->names[n], trailer);
  return 1;
}

int32_t VxSaveSlotNameSet_10055C50(const char* file_name, const char* name) {
  if (!file_name) return 1;
  // The gate picks both the prefix and the list, so a file name of the other kind gives slot -1
  // and is ignored.
  const int32_t kind = g_vxGate5BA0 ? 0 : 1;
  const int32_t n = slot_of(file_name, kind ? ta_prefix() : season_prefix());
  char text[VX_TRAILER];
  snprintf(text, sizeof text, "%s", name ? name : "");
  if (n >= 0)
    if (VxNameList* names = root_names(kind)) set_name(names->names[n], text);
  return 1;
}

// ---- Slot callbacks --------------------------------------------------------------

int32_t VxSaveProbeVarnSeason(VxTextList* list, int32_t slot) { return probe(list, slot, 0); }
int32_t VxSaveProbeTimeAttack(VxTextList* list, int32_t slot) { return probe(list, slot, 1); }

int32_t VxSaveBeginVarnSeason(VxTextList*, int32_t slot) {
  char dos[64];
  if (!vx_season_slot_file(slot, dos, sizeof dos)) {
    // The same reset begin_season starts with, so a slot that yields no file name leaves the same
    // state as a missing file.
    g_vxRaceRules[3] = 0;
    VxSub1003E680();
    display_texts_empty();
    return 0;
  }
  return begin_season(dos);
}

// Follows the path of a numbered slot with a fixed file name and leaves g_AB94 as it was.
int32_t VxSaveResumeAutoSave(void) { return begin_season(vx_lifted_text(g_szVxAutoSave, "AutoSave.vxf")); }

int32_t VxSaveBeginTimeAttack(VxTextList*, int32_t slot) {
  // The load screen's go row is enabled only while the chosen slot's run is loaded.
  g_vxTaLoaded = 0;
  g_vxRaceRules[3] = 2;
  VxSub1003E680();
  if (!vx_ta_slot_file(slot, g_szVxGhostFile, sizeof g_szVxGhostFile) || !exists(g_szVxGhostFile)) return 0;
  // The outcome is judged from g_aVxRaceBeginRec and g_vxGhostRefused, not from the return value.
  VxSaveLoad(1, 0);
  // Read as signed, so 255, the value stored below for a refused run, becomes -1. A negative track
  // without a refusal returns 0 and the file is not set aside.
  const int8_t track = int8_t(g_aVxRaceBeginRec[0]);
  if (track < 0 && !g_vxGhostRefused) return 0;
  if (g_vxGhostRefused || track >= VX_GHOST_TRACKS || g_aVxRaceBeginRec[1] >= VX_GHOST_CARS) {
    g_aVxRaceBeginRec[0] = 255;
    vx_keep_aside(g_szVxGhostFile, "its track or car is out of range");
    return 0;
  }
  VxCar& c0 = g_aVxRaceCar[0];
  g_vxRaceSel.track = track;
  // Unlike track and car, a bad value here does not refuse the run: 5 or more becomes 0, and a lap
  // count outside 1..VX_LAPS_MAX becomes 3.
  DAT_10ac5d58 = g_aVxRaceBeginRec[7] < 5 ? g_aVxRaceBeginRec[7] : 0;
  DAT_10ac5d60 = c0.settings[0];
  g_vxRaceSel.tyre = c0.settings[1];
  g_vxRaceSel.suspension = c0.settings[2];
  g_vxRaceSel.car = c0.settings[3];
  g_vxRaceSel.handling = c0.settings[4];
  g_vxRaceSel.laps = c0.settings[5] >= 1 && c0.settings[5] <= VX_LAPS_MAX ? c0.settings[5] : 3;
  g_vxCfgPlayers = 1;
  if (c0.season) memcpy(&DAT_10ac5a48, c0.season, VX_SEASON_APPLIED);
  // The codes are looked up from the selections just stored, so these lines have to follow them
  // and come before the commit.
  g_Vx0B380C = vx_opt_code(VX_OPT_TRACK_CODE + g_vxRaceSel.track);
  g_226e80 = vx_opt_code(VX_OPT_WEATHER_CODE + DAT_10ac5d58);
  g_226e7c = vx_opt_code(VX_OPT_CAR_CODE + g_vxRaceSel.car);
  g_CBE8 = g_vxRaceSel.laps;
  VxRaceSettingsCommit(nullptr);
  g_vxSeasonBegun = 1;
  // Raised last, so each earlier return leaves it at 0.
  g_vxTaLoaded = 1;
  return 1;
}

int32_t VxSaveNameCommitVarnSeason(VxTextList* list, int32_t row) { return commit_name(list, row, 0); }
int32_t VxSaveNameCommitTimeAttack(VxTextList* list, int32_t row) { return commit_name(list, row, 1); }

VX_NS_END
