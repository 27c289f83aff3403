// The ghost file reader: a recorded car's replay records with the race-begin
// record that names its track, car, settings and weather.
#include <cstdio>
#include <cstring>

#include "gameb/platform/dospath.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/season.h"
#include "gameb/race/replay.h"

// Loads a recorded run in two stages. read_ghost parses and checks the file into a local Ghost,
// with the records going straight into the buffer from VxReplayGetBuf2, and VxGhostLoad then
// publishes the race-begin record, times, settings and tail to the race globals. A failed load
// instead fills the race-begin record with 0xFF and zeroes both times. g_vxGhostRefused tells a
// file that passed its checksum but names unusable contents from the other failures.
VX_NS_BEGIN

float g_vxGhostRecTime;

namespace {
constexpr uint32_t kTrailer = 152, kTail = 128;
constexpr uint32_t kMaxRecordBytes = uint32_t(VX_REPLAY_RECS) * VX_REPLAY_REC;

bool get(FILE* f, void* p, size_t n) { return fread(p, 1, n, f) == n; }
bool get32(FILE* f, uint32_t* v) {
  uint8_t b[4];
  if (!get(f, b, 4)) return false;
  *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// A race-begin record whose track, car and weather lie inside the tables.
bool record_ok(const uint8_t* r) { return r[0] < 12 && r[1] < VX_CAR_MODELS && r[7] <= 4; }

// Reads and checks the whole file; commits nothing.
struct Ghost {
  int32_t hz = 0;
  bool old = false;
  uint32_t time_b = 0, time_a = 0, record_bytes = 0;
  uint8_t begin[16];
  int32_t words[6];
  uint8_t tail[kTail];
  bool out_of_range = false;  // whole and checked, but its record names no track, car or weather
};

bool read_ghost(FILE* f, Ghost& g) {
  uint8_t magic[4];
  if (!get(f, magic, 4)) return false;
  if (memcmp(magic, vx_ghost_magic30(), 4) == 0) g.hz = 30;
  else if (memcmp(magic, "RG60", 4) == 0) g.hz = 60;
  else return false;
  uint32_t v, length, sum;
  if (!get32(f, &v)) return false;
  // The word after the magic is the length itself in the old form and zero in the newer one, where
  // the length follows; 1 to 11 is refused. Starting at 12 also keeps the subtraction of 4 below
  // from wrapping.
  if (v >= 12) g.old = true, length = v;
  else if (v != 0 || !get32(f, &length)) return false;
  if (!get32(f, &sum)) return false;
  if (g.old) {
    length -= 4;
  } else {
    // The newer length counts the checksum and both times, 12 bytes in all, then the 16-byte begin
    // record. A length of 1028 leaves 1016 here and so 1000 bytes of records.
    if (length < 12 || !get32(f, &g.time_b) || !get32(f, &g.time_a)) return false;
    length -= 12;
  }
  if (length < 16 || length - 16 > kMaxRecordBytes) return false;
  g.record_bytes = length - 16;
  if (!get(f, g.begin, sizeof g.begin)) return false;
  uint8_t* recs = VxReplayGetBuf2();
  if (!get(f, recs, g.record_bytes)) return false;
  uint32_t a = VxAdler32(0, nullptr, 0);
  // The checksum takes the bytes in file order, so the two times go in first, time_b before
  // time_a. The old form has no times and starts at the begin record.
  if (!g.old) {
    uint8_t t[8];
    memcpy(t, &g.time_b, 4);
    memcpy(t + 4, &g.time_a, 4);
    a = VxAdler32(a, t, sizeof t);
  }
  a = VxAdler32(a, g.begin, sizeof g.begin);
  a = VxAdler32(a, recs, g.record_bytes);
  if (a != sum) return false;
  if (!record_ok(g.begin)) {
    g.out_of_range = g.begin[0] != 0xFF;  // 0xFF: a file saved without a run
    return false;
  }
  // The trailer ends the file, after the records.
  const long records_end = ftell(f);
  if (records_end < 0 || fseek(f, 0, SEEK_END) != 0) return false;
  const long size = ftell(f);
  // The trailer is found from the end of the file, so extra bytes between the records and it are
  // accepted.
  if (size < records_end + long(kTrailer)) return false;
  return fseek(f, -long(kTrailer), SEEK_END) == 0 && get(f, g.words, sizeof g.words) &&
         fseek(f, -long(kTail), SEEK_END) == 0 && get(f, g.tail, sizeof g.tail);
}
}  // namespace

int32_t g_vxGhostRefused;

int32_t VxGhostLoad(const char* name, int32_t fail_result) {
  FILE* f = name ? vx_fopen(name, vx_lifted_text(s_VxSaveReadMode, "rb")) : nullptr;
  Ghost g;
  const bool ok = f && read_ghost(f, g);
  if (f) fclose(f);
  g_vxGhostRefused = !ok && g.out_of_range;
  if (!ok) {
    g_vxTime5C24 = g_vxTime5C20 = 0;
    memset(g_aVxRaceBeginRec, 0xFF, sizeof g_aVxRaceBeginRec);
    return (fail_result & 0xFF) != 0;
  }
  memcpy(g_aVxRaceBeginRec, g.begin, sizeof g.begin);
  g_vxRace5BC8D8 = 16;
  VxReplayCountFromBytes(g.record_bytes);
  lu_replay_slot_hz(1, g.hz);
  if (g.old) {
    // The old form stores no time, so it is estimated from slot 1's record count less 204. The
    // clamp is needed because converting a negative or too large double to uint32_t is undefined.
    const double t = double(g_vxGhostRecTime) * double(g_VxReplayCount[1] - 204);
    g_vxTime5C24 = 0;
    g_vxTime5C20 = t > 0.0 ? (t < 4294967295.0 ? uint32_t(t) : 0xFFFFFFFFu) : 0u;
  } else {
    g_vxTime5C24 = g.time_b;
    g_vxTime5C20 = g.time_a;
  }
  if (VxSeasonBlock* s = g_aVxRaceCar[0].season) {
    // One bit per track number: track 3 sets 0x8. record_ok keeps the number below 12, so it fits
    // the 16 bits.
    s->ghost_a = uint16_t(s->ghost_a | 1u << g.begin[0]);
    s->ghost_b = uint16_t(s->ghost_b | 1u << g.begin[1]);
  }
  memcpy(g_aVxRaceCar[0].settings, g.words, sizeof g.words);
  memcpy(g_aVxRaceCar[0].tail, g.tail, sizeof g.tail);
  memcpy(g_aVxRaceCar[1].tail, g.tail, sizeof g.tail);
  return 1;
}

VX_NS_END
