// The ten save slots: whole copies of the shared progress record, each with
// its save time and an FNV-1a 64 digest, written through a temporary file.
#include "app/lu_saves.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/lu_progress.h"
#include "host/host.h"

namespace {

// The payload's 696 bytes from 20 end at 716, where the 8-byte digest brings the file to 724.
enum : uint32_t { S_TIME = 8, S_SIZE = 16, S_PAYLOAD = 20, S_DIGEST = 716 };
const char kMagic[] = "LUSLOT1\n";

struct slot_info {
  uint32_t state;
  int64_t time;
  int32_t season, round, race;
};
// What the last scan found. lu_saves_info reads only this table, so slots show as empty until
// lu_saves_scan has run.
slot_info s_table[LU_SLOTS];

bool lu_log() {
  static const bool on = std::getenv("LU_LOG") != nullptr;
  return on;
}

// The multiplication is meant to wrap modulo 2^64. No bytes at all give the starting constant.
uint64_t fnv1a64(const uint8_t* p, size_t n) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// The cast turns a negative number into a huge one, so one comparison rejects both ends.
bool valid_slot(int slot) { return unsigned(slot) < LU_SLOTS; }

bool slot_path(int slot, char* out, size_t size) {
  const char* dir = host_save_dir();
  const int n = std::snprintf(out, size, "%s/save_%02d.sav", dir ? dir : ".", slot);
  return n > 0 && size_t(n) < size;
}

// 0 no file, 1 a whole slot (its file in rec), 2 a file that fails the checks.
uint32_t read_slot(int slot, uint8_t* rec) {
  char p[1100];
  if (!slot_path(slot, p, sizeof p)) return 0;
  FILE* f = std::fopen(p, "rb");
  if (!f) return 0;
  // Zeroed because the digest and size are picked out before the length is checked, and a short
  // file would leave them unset. The extra byte exposes a file that is too long.
  uint8_t buf[LU_SLOT_FILE + 1] = {};
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  uint64_t digest;
  int32_t size;
  std::memcpy(&digest, buf + S_DIGEST, sizeof digest);
  std::memcpy(&size, buf + S_SIZE, sizeof size);
  if (n != LU_SLOT_FILE || std::memcmp(buf, kMagic, 8) != 0 || size != LU_PROGRESS_SIZE ||
      digest != fnv1a64(buf, S_DIGEST))
    return 2;
  // The caller's buffer is written only for a whole slot, so it must not be read after any other
  // result.
  std::memcpy(rec, buf, LU_SLOT_FILE);
  return 1;
}

}  // namespace

void lu_saves_scan() {
  for (int k = 0; k < LU_SLOTS; ++k) {
    uint8_t rec[LU_SLOT_FILE];
    slot_info& s = s_table[k];
    // Cleared first, so a slot that is now empty or damaged does not keep its former details.
    s = slot_info{};
    s.state = read_slot(k, rec);
    if (s.state != 1) continue;
    std::memcpy(&s.time, rec + S_TIME, sizeof s.time);
    lu_progress_summary(rec + S_PAYLOAD, &s.season, &s.round, &s.race);
  }
}

int lu_saves_info(int slot, int* season, int* round, int* race, char* text, int size) {
  const slot_info s = valid_slot(slot) ? s_table[slot] : slot_info{};
  if (season) *season = s.season;
  if (round) *round = s.round;
  if (race) *race = s.race;
  if (!text || size <= 0) return int(s.state);
  text[0] = 0;
  if (s.state == 1) {
    const time_t t = time_t(s.time);
    struct tm lt;
    // strftime leaves the buffer undefined when the text does not fit, so it is emptied again.
    if (localtime_r(&t, &lt) && std::strftime(text, size_t(size), "%Y-%m-%d %H:%M", &lt) == 0) text[0] = 0;
  }
  return int(s.state);
}

int lu_saves_save(int slot) {
  char p[1100];
  if (!valid_slot(slot) || !slot_path(slot, p, sizeof p)) {
    lu_saves_scan();
    return 0;
  }
  uint8_t rec[LU_SLOT_FILE] = {};
  std::memcpy(rec, kMagic, 8);
  const int64_t now = int64_t(std::time(nullptr));
  const int32_t size = LU_PROGRESS_SIZE;
  std::memcpy(rec + S_TIME, &now, sizeof now);
  std::memcpy(rec + S_SIZE, &size, sizeof size);
  lu_progress_blob_get(rec + S_PAYLOAD);
  // The digest covers everything before it, so the header and payload must be complete by now.
  const uint64_t digest = fnv1a64(rec, S_DIGEST);
  std::memcpy(rec + S_DIGEST, &digest, sizeof digest);
  const int ok = host_save_whole(p, rec, sizeof rec, "lustra");
  if (lu_log()) std::fprintf(stderr, "lustra: saves: slot %d saved: %s\n", slot + 1, ok ? "ok" : "FAILED");
  // Scans after a failure too, so the table shows what is really on disk.
  lu_saves_scan();
  return ok;
}

// Reads the file afresh instead of relying on the table. A slot with a good digest can still be
// refused by lu_progress_blob_put, which checks the record itself.
int lu_saves_load(int slot) {
  if (!valid_slot(slot)) return 0;
  uint8_t rec[LU_SLOT_FILE];
  const int ok = read_slot(slot, rec) == 1 && lu_progress_blob_put(rec + S_PAYLOAD) ? 1 : 0;
  if (lu_log()) std::fprintf(stderr, "lustra: saves: slot %d loaded: %s\n", slot + 1, ok ? "ok" : "FAILED");
  return ok;
}

void lu_saves_delete(int slot) {
  char p[1100];
  if (valid_slot(slot) && slot_path(slot, p, sizeof p)) {
    std::remove(p);
    if (lu_log()) std::fprintf(stderr, "lustra: saves: slot %d deleted\n", slot + 1);
  }
  // Runs for an invalid number as well, so the table is fresh after every call.
  lu_saves_scan();
}
