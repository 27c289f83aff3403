// The save slots and the shared progress on arbitrary bytes: the input is a
// slot file, a game B season file to seed from and a record handed to the
// progress whole. Scan, info, load, seeding and the record's own checks run
// over them; the shared progress must keep every season position in range.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "app/lu_progress.h"
#include "app/lu_saves.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {
std::string s_dir;

void write(const std::string& path, const uint8_t* data, size_t size) { fuzz_scratch_write(path, data, size); }
}  // namespace

extern "C" const char* host_save_dir(void) { return s_dir.c_str(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_dir.empty()) {
    s_dir = fuzz_scratch_path("app_saves", ".d");
    mkdir(s_dir.c_str(), 0755);
    mkdir((s_dir + "/Vexmoor").c_str(), 0755);
  }
  write(s_dir + "/save_00.sav", data, size);
  write(s_dir + "/Vexmoor/autosave.vxf", data, size);
  lu_saves_scan();
  int season, round, race;
  char text[32];
  lu_saves_info(0, &season, &round, &race, text, sizeof text);
  if (strnlen(text, sizeof text) >= sizeof text) __builtin_trap();
  lu_saves_load(0);
  lu_progress_seed_done();
  uint8_t rec[LU_PROGRESS_SIZE] = {};
  std::memcpy(rec, data, size < sizeof rec ? size : sizeof rec);
  lu_progress_blob_put(rec);
  lu_progress_blob_get(rec);
  if (!lu_season_block_ok(rec + 28) || !lu_season_block_ok(rec + 360)) __builtin_trap();
  return 0;
}
