// Season, auto-save, option-save and ghost files, and the race selection moves.
#include "gameb/platform/season.h"

#include "app/lu_tick.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/platform/dospath.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"

#include <cstdio>
#include <cstring>

// Carries the race selection and season position between the block DAT_10ac5a48, the control
// configuration and the race globals, and writes and reads them as files. The writers chain their
// results and hand the outcome to vx_fclose_new. VxSaveLoad picks a reader by kind; season files
// are checked in the scratch DAT_117a6188 before either car's block changes. VxRaceSettingsCommit
// and VxExt_1005FBC0 copy in opposite directions, and VxSeasonApply spreads the race-start record
// g_a220B20 over the globals, then decides whether the race goes on.
VX_NS_BEGIN

VxSeasonBlock DAT_10ac5a48;
VxRaceSel g_vxRaceSel;
int32_t DAT_10ac5d58, DAT_10ac5d60, g_vxKind5D64, g_vxNetCarClass;
int32_t g_vxSel5D74, DAT_10ac5d78, g_vxSel5D7C, g_vxSel5D80;
char vx_blockdata_10AC3E80[260];
int32_t g_vxUnlockedCars, g_vxUnlockedTracks;
uint16_t g_vxFreeCars, g_vxFreeTracks;
int32_t g_vxPhase5BF8, DAT_10ac5c10, g_vxIdx5BFC, g_vxIdx5C04, DAT_10ac5c1c;
char g_aVxAA2518[16], DAT_10ac46a0[16];
uint8_t g_a220B20[VX_RACE_START];
uint8_t DAT_10ac5928[VX_RACE_START];
int32_t DAT_10ac5c18, DAT_10ac5c0c, DAT_10ac5c08;
uint8_t g_vxVal5A40[VX_SEASONS * VX_STAGES];
uint16_t g_vxVal40F8[VX_SEASONS * VX_STAGES];
uint8_t g_vxFTbl58F8[48];
uint8_t g_aVxA9DBD8[8];
int32_t DAT_100ad760, DAT_100ad764, DAT_100ad768;
uint32_t g_vxTime5C24, g_vxTime5C20;  // ghost times B and A
uint8_t DAT_117a6188[512];

// ---- lifted texts of the settings block ---------------------------------------------

enum { kSeasonMagicAt = 952, kGhostMagicAt = 960, kOptionNameAt = 1012, kOptionNameRoom = 24 };

static const uint8_t* settings_block() { return reinterpret_cast<const uint8_t*>(DAT_100b51e4); }

// Four zero bytes at the offset mean that the settings block holds no magic, and the fallback is
// used. Callers compare and write exactly 4 bytes, so the result needs no terminator.
static const uint8_t* magic_at(int at, const char* fallback) {
  static const uint8_t zero[4] = {};
  const uint8_t* lifted = settings_block() + at;
  return memcmp(lifted, zero, 4) ? lifted : reinterpret_cast<const uint8_t*>(fallback);
}
static const uint8_t* season_magic() { return magic_at(kSeasonMagicAt, "VXSN"); }
const uint8_t* vx_ghost_magic30(void) { return magic_at(kGhostMagicAt, "RG30"); }
// The magic a ghost is written with: "RG60" at 60 ticks a second, else the
// lifted 30-tick magic (the desktop program runs at 30).
static const uint8_t* ghost_magic() {
  static const uint8_t k60[4] = {'R', 'G', '6', '0'};
  return lu_tick_hz() == 60 ? k60 : vx_ghost_magic30();
}

static void option_name(char out[kOptionNameRoom + 1]) {
  const char* lifted = reinterpret_cast<const char*>(settings_block() + kOptionNameAt);
  // A length equal to the room means no terminator was found, so such a name is replaced by the
  // default just like an empty one. Otherwise n + 1 bytes take the terminator along.
  size_t n = strnlen(lifted, kOptionNameRoom);
  if (n == 0 || n == kOptionNameRoom) snprintf(out, kOptionNameRoom + 1, "%s", "VarnOpts.dat");
  else memcpy(out, lifted, n + 1);
}

static const char* write_mode() { return vx_lifted_text(s_VxSaveWriteMode, "wb"); }
static const char* read_mode() { return vx_lifted_text(s_VxSaveReadMode, "rb"); }

// A terminated copy of a front-end path buffer.
template <size_t N>
static void path_of(const char (&buf)[N], char (&out)[N]) {
  size_t n = strnlen(buf, N - 1);
  memcpy(out, buf, n);
  out[n] = 0;
}

static uint32_t adler_start() { return VxAdler32(0, nullptr, 0); }

// ---- writers ------------------------------------------------------------------------

static bool put(FILE* f, const void* p, size_t n, bool ok) { return ok && fwrite(p, 1, n, f) == n; }

// Writes 4 + 4 + 512 + 20 + 128 = 668 bytes. The checksum covers the 512-byte block alone, so the
// five words and the tail are stored unchecked.
int32_t VxMenuSub100709A0(void) {
  VxSeasonBlock* b = g_aVxRaceCar[0].season;
  if (!b) return 0;
  uint32_t sum = VxAdler32(adler_start(), b, sizeof *b);
  char path[sizeof g_szVxSeasonFile];
  path_of(g_szVxSeasonFile, path);
  VxNewFile nf;
  FILE* f = vx_fopen_new(path, write_mode(), &nf);
  if (!f) return 0;
  const int32_t words[5] = {DAT_10ac5d60, g_vxRaceSel.tyre, g_vxRaceSel.suspension, g_vxRaceSel.car,
                           g_vxRaceSel.handling};
  // Each put receives the result so far: after the first failed write the rest are skipped, and
  // vx_fclose_new learns of the failure.
  bool ok = put(f, season_magic(), 4, true);
  ok = put(f, &sum, 4, ok);
  ok = put(f, b, sizeof *b, ok);
  ok = put(f, words, sizeof words, ok);
  ok = put(f, g_aVxRaceCar[0].tail, sizeof g_aVxRaceCar[0].tail, ok);
  return vx_fclose_new(f, &nf, ok);
}

int32_t VxGhostSave(void) {
  const uint8_t* replay = VxReplayGetBuf();
  uint32_t rsize = VxReplayGetSize();
  // A missing replay buffer is accepted only when the size is 0; the ghost is then written without
  // replay bytes.
  if (!replay && rsize) return 0;
  // The sum runs over both times, the race-begin record and the replay, in the order they stand in
  // the file. The header fields, the six words and the tail are outside it.
  uint32_t sum = VxAdler32(adler_start(), &g_vxTime5C24, 4);
  sum = VxAdler32(sum, &g_vxTime5C20, 4);
  sum = VxAdler32(sum, g_aVxRaceBeginRec, sizeof g_aVxRaceBeginRec);
  if (rsize) sum = VxAdler32(sum, replay, rsize);
  // Counts what follows the length field up to the six words; the 12 are the checksum and the two
  // times. A 1000-byte replay gives 1012 plus the size of the race-begin record.
  uint32_t length = rsize + uint32_t(sizeof g_aVxRaceBeginRec) + 12;
  char path[sizeof g_szVxGhostFile];
  path_of(g_szVxGhostFile, path);
  VxNewFile nf;
  FILE* f = vx_fopen_new(path, write_mode(), &nf);
  if (!f) return 0;
  const int32_t words[6] = {DAT_10ac5d60,         g_vxRaceSel.tyre,     g_vxRaceSel.suspension,
                           g_vxRaceSel.car,      g_vxRaceSel.handling, g_vxRaceSel.laps};
  bool ok = put(f, ghost_magic(), 4, true);
  ok = put(f, &DAT_10077be4, 4, ok);
  ok = put(f, &length, 4, ok);
  ok = put(f, &sum, 4, ok);
  ok = put(f, &g_vxTime5C24, 4, ok);
  ok = put(f, &g_vxTime5C20, 4, ok);
  ok = put(f, g_aVxRaceBeginRec, sizeof g_aVxRaceBeginRec, ok);
  ok = put(f, replay, rsize, ok);
  ok = put(f, words, sizeof words, ok);
  ok = put(f, g_aVxRaceCar[0].tail, sizeof g_aVxRaceCar[0].tail, ok);
  return vx_fclose_new(f, &nf, ok);
}

// ---- readers ------------------------------------------------------------------------

static bool get(FILE* f, void* p, size_t n) { return fread(p, 1, n, f) == n; }

// Reads n bytes that end back bytes before the end of the file.
static bool get_from_end(FILE* f, long back, void* p, size_t n) {
  return fseek(f, -back, SEEK_END) == 0 && get(f, p, n);
}

// Reads and checks a season file's head: magic, checksum and the block into the scratch.
static bool season_head(FILE* f) {
  uint8_t magic[4];
  uint32_t sum;
  // A short file fails in get, so size, magic and checksum share one result. The scratch may
  // already be overwritten when this fails; use it only after true.
  return get(f, magic, 4) && memcmp(magic, season_magic(), 4) == 0 && get(f, &sum, 4) &&
         get(f, DAT_117a6188, sizeof(VxSeasonBlock)) &&
         VxAdler32(adler_start(), DAT_117a6188, sizeof(VxSeasonBlock)) == sum;
}

static int season_resume(FILE* f) {
  VxCar& c0 = g_aVxRaceCar[0];
  VxCar& c1 = g_aVxRaceCar[1];
  if (!VxPairBufReset() || !c0.season || !c1.season) return 0;
  memcpy(c0.season, DAT_117a6188, VX_SEASON_APPLIED);
  memcpy(c1.season, DAT_117a6188, VX_SEASON_APPLIED);
  int32_t words[5];
  // The words start 20 + 128 = 148 bytes before the end, which is offset 520 in a 668-byte file,
  // right behind the block. If a read here fails, car 0 keeps its old values and the resume still
  // returns 1.
  if (get_from_end(f, 148, words, sizeof words)) memcpy(c0.settings, words, sizeof words);
  uint8_t tail[128];
  if (get_from_end(f, 128, tail, sizeof tail)) memcpy(c0.tail, tail, sizeof tail);
  memcpy(c1.tail, c0.tail, sizeof c1.tail);
  return 1;
}

// Both cars take the block; the other player keeps its five car-option words.
static int season_take(const void* src) {
  VxSeasonBlock* local = g_aVxRaceCar[0].season;
  VxSeasonBlock* other = g_aVxRaceCar[1].season;
  if (!local || !other) return 0;
  int32_t kept[5];
  // The five words from car_option to device are adjacent, at bytes 248 to 267, and so lie inside
  // the 332 bytes copied next. They must be saved before the copy and put back after it; moving
  // these fields in the block breaks both steps.
  memcpy(kept, &other->car_option, sizeof kept);
  memcpy(local, src, VX_SEASON_APPLIED);
  memcpy(other, src, VX_SEASON_APPLIED);
  memcpy(&other->car_option, kept, sizeof kept);
  return 1;
}

// Kind 0 takes the global block without opening a file; kind 4 resumes from the file, and other
// kinds only take its block. A nonzero low byte in arg turns a missing or rejected file into
// success: 1 returns 1, but 0x100 returns 0. Cars without a season block give 0 whatever arg says.
int32_t VxSeasonLoad(int kind, int arg) {
  int dflt = (arg & 0xFF) != 0;
  if (kind == 0) return season_take(&DAT_10ac5a48);
  char path[sizeof g_szVxSeasonFile];
  path_of(g_szVxSeasonFile, path);
  FILE* f = vx_fopen(path, read_mode());
  if (!f) return dflt;
  if (!season_head(f)) {
    fclose(f);
    vx_keep_aside(path, "its magic, size or checksum is wrong");
    return dflt;
  }
  int r = kind == 4 ? season_resume(f) : season_take(DAT_117a6188);
  fclose(f);
  return r;
}

// Kind 3 reads 256 raw bytes into the shared scratch. Otherwise two 128-byte records are read: the
// first supplies three option words, the second the five car-option words of car 0. The first
// takes effect at once, so a file that ends after it changes those three words although the load
// returns 0.
static int option_load(int kind, int arg) {
  char name[kOptionNameRoom + 1];
  option_name(name);
  FILE* f = vx_fopen(name, read_mode());
  if (!f) return (arg & 0xFF) != 0;
  bool ok;
  if (kind == 3) {
    ok = get(f, DAT_117a6188, 256);
  } else {
    int32_t rec[32];
    bool first = get(f, rec, sizeof rec);
    if (first) {
      DAT_100ad760 = rec[0];
      DAT_100ad764 = rec[1];
      DAT_100ad768 = rec[2];
    }
    ok = first && get(f, rec, sizeof rec);
    if (ok && g_aVxRaceCar[0].season) memcpy(&g_aVxRaceCar[0].season->car_option, rec, 5 * sizeof(int32_t));
  }
  fclose(f);
  if (!ok) vx_keep_aside(name, "it is too short");
  return ok;
}

// arg changes meaning with kind: for 1 it goes whole to the ghost loader as a length, for 2, 3 and
// 4 its low byte is the result when there is no file, and for 0 it has no effect. An unknown kind
// returns 0.
int32_t VxSaveLoad(int kind, int arg) {
  switch (kind) {
    case 0:
    case 4: return VxSeasonLoad(kind, arg);
    case 1: return VxSub69DC0(arg);
    case 2:
    case 3: return option_load(kind, arg);
  }
  return 0;
}

// ---- the race selection -------------------------------------------------------------

static void set_device(int32_t device) {
  g_VxCtrlCfg.device = device;
  // The active table follows the device, so the device is changed through here to keep the two in
  // step.
  g_VxCtrlCfg.active = VxCtrlTableFor(&g_VxCtrlCfg, device);
}

void VxSub1003E3A0(void) {
  VxCtrlCfg& c = g_VxCtrlCfg;
  // This uses the control kind held on entry; the configuration's own kind replaces it only
  // further down. The range test protects the index into the option codes.
  if (g_vxKind5D64 >= 0 && g_vxKind5D64 < 4) set_device(g_vxOptCodes[VX_OPT_PROFILE + g_vxKind5D64]);
  g_vxSel5D74 = c.force_feedback == 0;
  DAT_10ac5d78 = c.object_detail == 0;
  g_vxSel5D7C = c.car_detail == 0;
  g_vxSel5D80 = c.scene_detail == 0;
  memcpy(vx_blockdata_10AC3E80, c.player_name, sizeof vx_blockdata_10AC3E80);
  vx_blockdata_10AC3E80[sizeof vx_blockdata_10AC3E80 - 1] = 0;
  const int32_t* o = c.option;
  g_vxRaceSel.track = o[0];
  DAT_10ac5d58 = o[1];
  DAT_10ac5d60 = o[2];
  g_vxRaceSel.tyre = o[3];
  g_vxRaceSel.suspension = o[4];
  g_vxRaceSel.car = o[5];
  // A stored 1 is read as 2; other values pass unchanged.
  g_vxKind5D64 = o[6] == 1 ? 2 : o[6];
  g_vxRaceSel.laps = o[7];
  g_vxUnlockedCars = o[8];
  // The free masks only gain bits here and keep the low 16 of the option word, while the unlock
  // words beside them are replaced outright.
  g_vxFreeCars = uint16_t(g_vxFreeCars | o[8]);
  g_vxUnlockedTracks = o[9];
  g_vxFreeTracks = uint16_t(g_vxFreeTracks | o[9]);
  g_vxRaceSel.handling = o[10];
  g_vxNetCarClass = o[11];
}

// Season 2 adds score[8] to score[11]; a season outside 0 to 5 gives 0 instead of reading past the
// table.
static int season_total(const VxSeasonBlock& b, int season) {
  if (season < 0 || season >= VX_SEASONS) return 0;
  int sum = 0;
  for (int i = 0; i < VX_STAGES; ++i) sum += b.score[season * VX_STAGES + i];
  return sum;
}

void* VxRaceSettingsCommit(void* p) {
  VxSeasonBlock& b = DAT_10ac5a48;
  b.round = g_vxPhase5BF8;
  b.season = uint8_t(DAT_10ac5c10);
  b.stage = uint8_t(g_vxIdx5BFC);
  b.transmission = g_7b324;
  b.tire = g_7b32c;
  b.suspension = g_7b328;
  b.device = g_VxCtrlCfg.device;
  // Pairs of bytes start after a 16-byte head, 24 bytes a season and 2 a stage: season 2, stage 3
  // gives 16 + 48 + 6 = 70, so bytes 70 and 71 are used. Both must lie inside the table, and the
  // lookup is made only in mode 0.
  size_t at = 16 + size_t(b.season) * 24 + size_t(b.stage) * 2;
  if (g_vxRaceRules[3] == 0 && at + 1 < sizeof g_aVx0B3820) {
    g_Vx0B380C = g_aVx0B3820[at];
    g_226e80 = g_aVx0B3820[at + 1];
  }
  g_vxUnlockedCars |= b.ghost_b;
  g_vxUnlockedTracks |= b.ghost_a;
  return p;
}

// The "%d" texts of round + 1 and stage + 1.
static void position_texts(int round, int stage) {
  snprintf(g_aVxAA2518, sizeof g_aVxAA2518, "%d", round + 1);
  snprintf(DAT_10ac46a0, sizeof DAT_10ac46a0, "%d", stage + 1);
}

// Loads the globals from the season block, the reverse of VxRaceSettingsCommit. The season total
// is refreshed only with a nonzero flag; the unlock words are merged, so bits already set survive.
void VxExt_1005FBC0(int flag) {
  const VxSeasonBlock& b = DAT_10ac5a48;
  g_vxPhase5BF8 = b.round;
  DAT_10ac5c10 = b.season;
  g_vxIdx5BFC = b.stage;
  g_7b324 = b.transmission;
  g_7b32c = b.tire;
  g_7b328 = b.suspension;
  set_device(b.device);
  position_texts(b.round, b.stage);
  g_vxIdx5C04 = b.stage;
  if (flag) DAT_10ac5c1c = season_total(b, b.season);
  g_vxUnlockedCars |= b.ghost_b;
  g_vxUnlockedTracks |= b.ghost_a;
}

// Copies through memcpy because the record is a byte array, which need not be aligned for an
// int32_t. The offset may be at most 276.
static int32_t start_word(int at) {
  int32_t v;
  memcpy(&v, g_a220B20 + at, sizeof v);
  return v;
}

// Clears season s's four stage entries in a season block.
static void clear_season(VxSeasonBlock* b, int s) {
  if (!b) return;
  for (int i = 0; i < VX_STAGES; ++i) {
    b->stage_result[s * VX_STAGES + i] = 0;
    b->score[s * VX_STAGES + i] = 0;
    b->value[s * VX_STAGES + i] = 0;
  }
}

// Returns 1 when the race goes on, and 0 after the block's position has been restored and any open
// screen shut down.
int32_t VxSeasonApply(void) {
  if (start_word(0) == 0) memcpy(DAT_10ac5928, g_a220B20, sizeof DAT_10ac5928);
  g_226e80 = start_word(20);
  // The cast makes the season non-negative, so only its upper bound is tested below: -1 becomes
  // 255 and is refused.
  DAT_10ac5c10 = uint8_t(start_word(4));
  g_vxIdx5BFC = start_word(8);
  g_vxPhase5BF8 = start_word(12);
  g_Vx0B380C = start_word(16);
  DAT_10ac5c18 = start_word(24);
  if (DAT_10ac5c10 < VX_SEASONS && g_vxIdx5BFC >= 0 && g_vxIdx5BFC < VX_STAGES) {
    int i = DAT_10ac5c10 * VX_STAGES + g_vxIdx5BFC;
    // Season 2, stage 3 is entry 11. Adding one keeps a recorded 0 apart from the 0 of a cleared
    // entry; 255 would wrap to 0.
    g_vxVal5A40[i] = uint8_t(g_a220B20[28] + 1);
    memcpy(&g_vxVal40F8[i], g_a220B20 + 32, 2);
  }
  g_vxTime5C20 = uint32_t(start_word(36));
  memcpy(g_vxFTbl58F8, g_a220B20 + 40, sizeof g_vxFTbl58F8);
  position_texts(g_vxPhase5BF8, g_vxIdx5BFC);
  DAT_10ac5c1c = season_total(DAT_10ac5a48, DAT_10ac5c10);

  int32_t& mode = g_vxRaceRules[3];
  // The season decision is made only for a block at stage 0, outside mode 5, with a record whose
  // first word is 0.
  if (DAT_10ac5a48.stage != 0 || mode == 5 || start_word(0) != 0) return 1;
  int s = DAT_10ac5c10, u = g_aVxA9DBD8[4];
  bool flag;
  // With u = 2, season 3 takes mode 5 and refreshes the total, seasons 1 and 2 take mode 0 and
  // start empty, and season 0 takes mode 5 without a refresh. Season 0 starts empty only when u is
  // 0 as well.
  if (s > u) {
    mode = 5;
    flag = true;
  } else if (s != 0 || u == 0) {
    mode = 0;
    DAT_10ac5c0c = 1;
    if (s < VX_SEASONS) {
      // The season is stored in three blocks and two tables, so all five are cleared together;
      // otherwise old scores would remain in one of them.
      clear_season(&DAT_10ac5a48, s);
      clear_season(g_aVxRaceCar[0].season, s);
      clear_season(g_aVxRaceCar[1].season, s);
      for (int i = 0; i < VX_STAGES; ++i) {
        g_vxVal5A40[s * VX_STAGES + i] = 0;
        g_vxVal40F8[s * VX_STAGES + i] = 0;
      }
    }
    return 1;
  } else {
    mode = 5;
    if (start_word(12) <= 4) DAT_10ac5c08 = 1;
    flag = false;
  }
  // This overwrites the position globals with the block's values, so the test that follows reads
  // the record instead of the globals.
  VxExt_1005FBC0(flag);
  if (start_word(4) < 4 && start_word(12) <= 0) DAT_10ac5c08 = 1;
  if (VxPhase* screen = g_vxPAA29B8) {
    VxPhaseSetActive(screen, 0);
    VxPhaseShutdown(screen, 0);
  }
  return 0;
}

int32_t VxInit220B20(void) {
  memset(g_a220B20, 0, sizeof g_a220B20);
  int32_t eight = 8;
  // The nonzero first word keeps VxSeasonApply from copying this emptied record to DAT_10ac5928 or
  // deciding on a season from it.
  memcpy(g_a220B20, &eight, sizeof eight);
  VxSessionReinitVideo();
  return 1;
}

// Length 5 with bits pending counts as 6.
uint32_t VxCountedTotal(const BitStream6D0B0* state) { return state->length + (state->bits ? 1u : 0u); }

uint8_t* VxStateGetField10(const BitStream6D0B0* state) { return state->data; }

VX_NS_END
