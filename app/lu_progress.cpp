// The shared progress record: its file, the unlock merge of both games, the
// season blocks in game B's layout and their conversion to and from game A's
// player records, the best-time merge and the seeding from the games' own
// saves.
#include "app/lu_progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/host.h"

namespace {

// Offsets in the record.
constexpr uint32_t P_CARS = 8, P_TRACKS = 12, P_THIRD = 16, P_SEEDED = 20, P_STORED = 24, P_BLOCK1 = 28,
                   P_BLOCK2 = 360, P_RESERVED = 692, P_OLD_SIZE = 692;
// Offsets in a season block and in game A's player record.
constexpr uint32_t B_SEASON = 0, B_ROUND = 4, B_RACE = 5, B_SCORES = 30, B_STATE = 80, B_TIMES = 176,
                   B_WORDS = 240, B_SETUP = 248, B_LAPS = 268;
// Game A keeps one 16-bit points total per event, six from 30 to 41, where a season block keeps
// four parts per event. Its time and lap runs hold 20 bytes each, against 24 in a block, hence the
// separate _M offsets.
constexpr uint32_t A_POINTS = 30, A_STATE = 44, A_TIMES = 140, A_TIMES_M = 160, A_WORDS = 204, A_LAPS = 232,
                   A_LAPS_M = 252;

const char kMagic[] = "LUSAVE2\n", kOldMagic[] = "LUSAVE1\n";

// The live record, byte for byte what the file holds. The public calls that use it run load()
// first.
uint8_t s_rec[LU_PROGRESS_SIZE];
bool s_loaded;
// The progress file failed its checks and could not be moved aside: it is
// never saved over.
bool s_keep_file;
// s_season_ver counts stores of the season blocks. s_gen counts only erasures and loaded slots,
// and starts at 0 in each run.
unsigned s_season_ver, s_gen;

// Copies through memcpy because a byte pointer plus an offset promises no alignment for T, and a
// cast would also break the aliasing rules.
template <class T>
T get(const uint8_t* p, uint32_t off) {
  T v;
  std::memcpy(&v, p + off, sizeof v);
  return v;
}
template <class T>
void put(uint8_t* p, uint32_t off, T v) {
  std::memcpy(p + off, &v, sizeof v);
}

uint8_t* block(int k) { return s_rec + (k ? P_BLOCK2 : P_BLOCK1); }

// Everything outside the five setup words is zero, so a default block stands at season 0, round 0,
// race 0 and passes lu_season_block_ok.
void default_block(uint8_t* b) {
  std::memset(b, 0, LU_SEASON_BLOCK);
  const int32_t setup[5] = {0, 1, 2, 1, 5};
  std::memcpy(b + B_SETUP, setup, sizeof setup);
}

// The unlock words start with some bits set: 0x102 is bits 1 and 8, 4 is bit 2, 1 is bit 0.
// merge() only adds bits, so these stay set until the record is replaced or reset.
void defaults() {
  std::memset(s_rec, 0, sizeof s_rec);
  std::memcpy(s_rec, kMagic, 8);
  put<uint32_t>(s_rec, P_CARS, 0x102);
  put<uint32_t>(s_rec, P_TRACKS, 4);
  put<uint32_t>(s_rec, P_THIRD, 1);
  default_block(block(0));
  default_block(block(1));
  put<int32_t>(s_rec, P_RESERVED, -1);
}

bool path(char* out, size_t size) {
  const char* dir = host_save_dir();
  const int n = std::snprintf(out, size, "%s/progress.sav", dir ? dir : ".");
  // snprintf returns the length it wanted to write, so a result of size or more means the path was
  // cut short and must not be used.
  return n > 0 && size_t(n) < size;
}

void save() {
  char p[1100];
  if (!path(p, sizeof p)) return;
  if (s_keep_file) {
    std::fprintf(stderr, "lustra: %s is damaged and kept; the shared progress is not saved\n", p);
    return;
  }
  std::memcpy(s_rec, kMagic, 8);
  host_save_whole(p, s_rec, sizeof s_rec, "lustra");
}

void set_aside(const char* p, const char* why) {
  char bad[1200];
  if (host_set_aside(p, bad, sizeof bad)) {
    std::fprintf(stderr, "lustra: %s is damaged (%s); kept as %s, and the shared progress starts afresh\n", p, why,
                 bad);
  } else {
    std::fprintf(stderr, "lustra: %s is damaged (%s) and could not be moved aside; it is not saved over\n", p, why);
    s_keep_file = true;
  }
}

// Reads the file once per run. The flag is set before the work, so a missing or rejected file is
// not tried again, and the defaults laid down first remain in force.
void load() {
  if (s_loaded) return;
  s_loaded = true;
  defaults();
  char p[1100];
  if (!path(p, sizeof p)) return;
  FILE* f = std::fopen(p, "rb");
  if (f) {
    // One byte more than a record, so that a longer file reads as 697 bytes and fails the size
    // test instead of passing as a whole record.
    uint8_t buf[LU_PROGRESS_SIZE + 1];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    const bool old = n == P_OLD_SIZE && std::memcmp(buf, kOldMagic, 8) == 0;
    const bool cur = n == LU_PROGRESS_SIZE && std::memcmp(buf, kMagic, 8) == 0;
    if (!old && !cur) {
      set_aside(p, "not a progress record");
    } else if (!lu_season_block_ok(buf + P_BLOCK1) || !lu_season_block_ok(buf + P_BLOCK2)) {
      set_aside(p, "a season position out of range");
    } else {
      // An old file has only 692 bytes, so the last word keeps its default of -1. Writing the new
      // magic turns the record into a current one, and the next save writes it at full size.
      std::memcpy(s_rec, buf, n);
      std::memcpy(s_rec, kMagic, 8);
    }
  }
  // Blocks stored in an earlier run start at version 1, so a caller that compares against 0 sees
  // them as new.
  s_season_ver = get<uint32_t>(s_rec, P_STORED) ? 1 : 0;
}

// Call this after any change to the season blocks. The stored mark goes in before the save so that
// the file carries it, and the version rises even when the save fails.
void stored() {
  put<uint32_t>(s_rec, P_STORED, 1);
  save();
  ++s_season_ver;
}

// Game A's course word has no bit for game B's track 5.
uint32_t tracks_a_to_b(uint32_t a) { return ((a & 0x1F) | (a & 0x3E0) << 1) & 0x7FF; }
// Bits 0 to 4 agree in both games and the higher ones are one place apart: game A's 0x20 is game
// B's 0x40. Game B's 0x20 shifts to 0x10, falls outside the mask and is dropped.
uint32_t tracks_b_to_a(uint32_t b) { return ((b & 0x1F) | (b >> 1 & 0x3E0)) & 0x3FF; }

// Merges three unlock words in game B's layout into the shared ones.
void merge(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t cars = a | get<uint32_t>(s_rec, P_CARS);
  // Bits 3 and 13 go together, as do 6 and 14: either one sets both, so 0x0008 becomes 0x2008.
  if (cars & (1u << 3 | 1u << 13)) cars |= 1u << 3 | 1u << 13;
  if (cars & (1u << 6 | 1u << 14)) cars |= 1u << 6 | 1u << 14;
  const uint32_t tracks = b | get<uint32_t>(s_rec, P_TRACKS), third = c | get<uint32_t>(s_rec, P_THIRD);
  // Nothing new means no file write, which keeps repeated calls with the same words cheap.
  if (cars == get<uint32_t>(s_rec, P_CARS) && tracks == get<uint32_t>(s_rec, P_TRACKS) &&
      third == get<uint32_t>(s_rec, P_THIRD))
    return;
  put(s_rec, P_CARS, cars);
  put(s_rec, P_TRACKS, tracks);
  put(s_rec, P_THIRD, third);
  save();
}

// Game A's player record into a season block, keeping what game A lacks.
void a_to_block(const uint8_t* a, uint8_t* b) {
  // The first 30 bytes, season, round and race among them, have the same layout in both records.
  std::memcpy(b, a, 30);
  for (uint32_t e = 0; e < 6; ++e) {
    const uint32_t want = get<uint16_t>(a, A_POINTS + 2 * e), at = B_SCORES + 8 * e;
    uint32_t have = 0;
    for (uint32_t k = 0; k < 4; ++k) have += get<uint16_t>(b, at + 2 * k);
    // Fits the four parts to game A's total. An equal total leaves the split alone, so an
    // unchanged trip through game A loses nothing. A smaller one cannot be split, so it all goes
    // into the first part.
    if (want < have) {
      const uint16_t parts[4] = {uint16_t(want), 0, 0, 0};
      std::memcpy(b + at, parts, sizeof parts);
    } else if (want > have) {
      // The gain goes to the first empty part, or to the fourth when the first three are in use.
      // Parts 10, 6, 0, 0 with a new total of 25 become 10, 6, 9, 0. The result cannot exceed the
      // total, so it fits 16 bits.
      uint32_t k = 0;
      while (k < 3 && get<uint16_t>(b, at + 2 * k) != 0) ++k;
      put<uint16_t>(b, at + 2 * k, uint16_t(get<uint16_t>(b, at + 2 * k) + (want - have)));
    }
  }
  std::memcpy(b + B_STATE, a + A_STATE, 96);
  std::memcpy(b + B_TIMES, a + A_TIMES, 20);
  std::memcpy(b + B_TIMES + 24, a + A_TIMES_M, 20);
  std::memcpy(b + B_LAPS, a + A_LAPS, 20);
  std::memcpy(b + B_LAPS + 24, a + A_LAPS_M, 20);
}

// The reverse of a_to_block: the four parts are summed and capped at 65535. Game A's unlock words
// and the other bytes not copied here keep what the caller had in them.
void block_to_a(const uint8_t* b, uint8_t* a) {
  std::memcpy(a, b, 30);
  for (uint32_t e = 0; e < 6; ++e) {
    uint32_t sum = 0;
    for (uint32_t k = 0; k < 4; ++k) sum += get<uint16_t>(b, B_SCORES + 8 * e + 2 * k);
    put<uint16_t>(a, A_POINTS + 2 * e, uint16_t(std::min<uint32_t>(sum, 0xFFFF)));
  }
  a[42] = a[43] = 0;
  std::memcpy(a + A_STATE, b + B_STATE, 96);
  std::memcpy(a + A_TIMES, b + B_TIMES, 20);
  std::memcpy(a + A_TIMES_M, b + B_TIMES + 24, 20);
  std::memcpy(a + A_LAPS, b + B_LAPS, 20);
  std::memcpy(a + A_LAPS_M, b + B_LAPS + 24, 20);
}

// (season, round, race) of a block, compared in that order.
bool behind(const uint8_t* x, const uint8_t* y) {
  // Equal positions are not behind, so a seed at the same point replaces nothing. Season 2, round
  // 1, race 3 is behind season 2, round 2, race 0.
  const int32_t sx = get<int32_t>(x, B_SEASON), sy = get<int32_t>(y, B_SEASON);
  if (sx != sy) return sx < sy;
  if (x[B_ROUND] != y[B_ROUND]) return x[B_ROUND] < y[B_ROUND];
  return x[B_RACE] < y[B_RACE];
}

// Called once per source found, so the furthest season wins whatever the order, and on a tie the
// earlier source stays. Unlocks merge even from a season that is not ahead. The winner fills both
// blocks.
void seed_block(const uint8_t* b) {
  if (!lu_season_block_ok(b)) return;
  const uint32_t w1 = get<uint16_t>(b, B_WORDS), w2 = get<uint16_t>(b, B_WORDS + 2), w3 = get<uint16_t>(b, B_WORDS + 4);
  // Three words of all ones are not taken as unlocks. Merged, they would set every one of the 16
  // bits, and merge() cannot clear them again.
  if (!(w1 == 0xFFFF && w2 == 0xFFFF && w3 == 0xFFFF)) merge(w1, w2, w3);
  if (!behind(block(0), b)) return;
  std::memcpy(block(0), b, LU_SEASON_BLOCK);
  std::memcpy(block(1), b, LU_SEASON_BLOCK);
  stored();
}

// Both sums are reduced at each byte, so they cannot overflow for any length. The single byte 0x61
// gives 0x00620062.
uint32_t adler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < n; ++i) {
    a = (a + p[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// One of game B's season files: its first 520 bytes, whose Adler-32 at 4
// covers the 512 from 8, the season record first.
void seed_file(const char* name) {
  char p[1200];
  const char* dir = host_save_dir();
  if (std::snprintf(p, sizeof p, "%s/Vexmoor/%s", dir ? dir : ".", name) >= int(sizeof p)) return;
  FILE* f = std::fopen(p, "rb");
  if (!f) return;
  uint8_t buf[520];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (n == 520 && get<uint32_t>(buf, 4) == adler32(buf + 8, 512)) seed_block(buf + 8);
}

// The best times of a game B record and block 1, each way: a non-zero time
// beats none and any longer one.
bool merge_times(uint8_t* rec, uint8_t* b, uint32_t off) {
  // Only a change to the block is reported, since only that needs saving; the record is updated in
  // place. With 62.5 in the record and none in the block, the block takes 62.5 and the result is
  // true. With 61 in the block, the record takes 61 and the result is false.
  bool changed = false;
  for (uint32_t k = 0; k < 12; ++k) {
    const float r = get<float>(rec, off + 4 * k), s = get<float>(b, off + 4 * k);
    if (r != 0 && (s == 0 || s >= r)) {
      changed = changed || s != r;
      put(b, off + 4 * k, r);
    } else if (s != 0 && (r == 0 || r >= s)) {
      put(rec, off + 4 * k, s);
    }
  }
  return changed;
}

}  // namespace

int lu_season_block_ok(const void* block) {
  const auto* b = static_cast<const uint8_t*>(block);
  return b && get<int32_t>(b, B_SEASON) >= 0 && b[B_ROUND] <= 5 && b[B_RACE] <= 3 ? 1 : 0;
}

int lu_progress_seeded() {
  load();
  return get<uint32_t>(s_rec, P_SEEDED) ? 1 : 0;
}

// Builds the block from defaults in a local buffer, so the shared blocks change only if seed_block
// accepts it. The course word must be converted to game B's bits before it is merged.
void lu_progress_seed_hlv(const void* record) {
  load();
  if (!record) return;
  const auto* a = static_cast<const uint8_t*>(record);
  uint8_t b[LU_SEASON_BLOCK];
  default_block(b);
  a_to_block(a, b);
  put<uint16_t>(b, B_WORDS, get<uint16_t>(a, A_WORDS));
  put<uint16_t>(b, B_WORDS + 2, uint16_t(tracks_a_to_b(get<uint16_t>(a, A_WORDS + 2))));
  put<uint16_t>(b, B_WORDS + 4, get<uint16_t>(a, A_WORDS + 4));
  seed_block(b);
}

void lu_progress_seed_done() {
  load();
  seed_file("autosave.vxf");
  for (int i = 0; i < 64; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "varnseason%d.vxf", i);
    seed_file(name);
  }
  // Marked last, so a seeding cut short runs again at the next start. Repeating it does no harm,
  // as unlocks only add up and a season must be ahead to replace another.
  put<uint32_t>(s_rec, P_SEEDED, 1);
  save();
}

void lu_progress_erase() {
  load();
  defaults();
  put<uint32_t>(s_rec, P_STORED, 1);
  ++s_gen;
  stored();
}

unsigned lu_progress_gen() { return s_gen; }

// Loads first because the starting version depends on the file.
unsigned lu_progress_season_ver() {
  load();
  return s_season_ver;
}

void lu_progress_vx(unsigned short* cars, unsigned short* tracks, unsigned short* third) {
  load();
  merge(*cars, *tracks, *third);
  *cars = uint16_t(*cars | get<uint32_t>(s_rec, P_CARS));
  *tracks = uint16_t(*tracks | get<uint32_t>(s_rec, P_TRACKS));
  *third = uint16_t(*third | get<uint32_t>(s_rec, P_THIRD));
}

void lu_progress_hlv(unsigned short* cars, unsigned short* courses, unsigned short* third) {
  load();
  // All three pointers must be valid: the words are merged in, then widened with the shared ones.
  // Game B's track 5 stays in the record but cannot be passed back here.
  merge(*cars, tracks_a_to_b(*courses), *third);
  *cars = uint16_t(*cars | get<uint32_t>(s_rec, P_CARS));
  *courses = uint16_t(*courses | tracks_b_to_a(get<uint32_t>(s_rec, P_TRACKS)));
  *third = uint16_t(*third | get<uint32_t>(s_rec, P_THIRD));
}

void lu_progress_records_vx(void* record) {
  load();
  if (!record) return;
  auto* rec = static_cast<uint8_t*>(record);
  // Two separate statements, because joining the calls with || would skip the lap times whenever
  // the first run had changed.
  const bool a = merge_times(rec, block(0), B_TIMES);
  const bool b = merge_times(rec, block(0), B_LAPS);
  if (a || b) stored();
}

// A null record leaves its block as it was. The returned version lets the caller tell its own
// store from a later one.
unsigned lu_progress_season_put_vx(const void* record1, const void* record2) {
  load();
  if (record1) std::memcpy(block(0), record1, LU_SEASON_BLOCK);
  if (record2) std::memcpy(block(1), record2, LU_SEASON_BLOCK);
  stored();
  return s_season_ver;
}

void lu_progress_season_get_vx(void* record1, void* record2) {
  load();
  void* out[2] = {record1, record2};
  for (int k = 0; k < 2; ++k) {
    if (!out[k]) continue;
    auto* r = static_cast<uint8_t*>(out[k]);
    std::memcpy(r, block(k), LU_SEASON_BLOCK);
    // The words inside a stored block may be out of date, so the copy gets the shared ones; the
    // block itself is not touched.
    put<uint16_t>(r, B_WORDS, uint16_t(get<uint32_t>(s_rec, P_CARS)));
    put<uint16_t>(r, B_WORDS + 2, uint16_t(get<uint32_t>(s_rec, P_TRACKS)));
    put<uint16_t>(r, B_WORDS + 4, uint16_t(get<uint32_t>(s_rec, P_THIRD)));
  }
}

// The two records lie back to back, 592 bytes in all. Null stores nothing and returns the current
// version.
unsigned lu_progress_season_put_hlv(const void* records) {
  load();
  if (!records) return s_season_ver;
  const auto* a = static_cast<const uint8_t*>(records);
  a_to_block(a, block(0));
  a_to_block(a + LU_PLAYER_RECORD, block(1));
  stored();
  return s_season_ver;
}

void lu_progress_season_get_hlv(void* records) {
  load();
  if (!records) return;
  auto* a = static_cast<uint8_t*>(records);
  block_to_a(block(0), a);
  block_to_a(block(1), a + LU_PLAYER_RECORD);
}

int lu_progress_blob_size() { return LU_PROGRESS_SIZE; }

void lu_progress_blob_get(void* buffer) {
  load();
  std::memcpy(s_rec, kMagic, 8);
  std::memcpy(buffer, s_rec, sizeof s_rec);
}

// All checks come before the copy, so a refused buffer changes nothing. The buffer must hold 696
// readable bytes, and a record with the old magic is refused.
int lu_progress_blob_put(const void* buffer) {
  load();
  const auto* b = static_cast<const uint8_t*>(buffer);
  if (!b || std::memcmp(b, kMagic, 8) != 0 || !lu_season_block_ok(b + P_BLOCK1) || !lu_season_block_ok(b + P_BLOCK2))
    return 0;
  std::memcpy(s_rec, b, sizeof s_rec);
  ++s_gen;
  // A loaded slot counts as seeded, so the games' own saves are not merged over it later.
  put<uint32_t>(s_rec, P_SEEDED, 1);
  stored();
  return 1;
}

// Reads the given buffer, not the live record, and checks nothing: all four pointers must be
// valid.
void lu_progress_summary(const void* blob, int* season, int* round, int* race) {
  const auto* b = static_cast<const uint8_t*>(blob);
  *season = get<int32_t>(b, P_BLOCK1 + B_SEASON);
  *round = b[P_BLOCK1 + B_ROUND];
  *race = b[P_BLOCK1 + B_RACE];
}
