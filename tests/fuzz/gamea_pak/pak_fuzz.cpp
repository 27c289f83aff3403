// Controller-pak files from arbitrary bytes: loaded as the pak file, then
// every note is examined, read and written back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pak.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace HLV_NS;

namespace {

const std::string& s_path = fuzz_scratch_path("hlv_pak_fuzz", ".bin");

void setup() {
  setenv("HLV_PAK_FILE", s_path.c_str(), 1);
  g_hlv.script = "fuzz";  // a scripted run: the pak file is HLV_PAK_FILE
  hlv_pak_inserted = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (setup(), true);
  (void)once;
  fuzz_scratch_write(s_path, data, size);
  hlv_app = size && (data[0] & 1);  // relabelling and reloading too
  hlv_pak_init();
  u8 handle[0x68];
  s32 max = 0, used = 0, bytes = 0;
  hlv_pak_open(nullptr, handle, 0);
  hlv_pak_count(handle, &max, &used);
  hlv_pak_free(handle, &bytes);
  bool wrote = false;
  for (s32 n = 0; n < HLV_PAK_NOTES; n++) {
    u8 state[32];
    if (hlv_pak_stat(handle, n, state) != 0) continue;
    u32 len;
    __builtin_memcpy(&len, state, 4);
    std::vector<u8> buf(len);
    if (hlv_pak_io(handle, n, 0, 0, s32(len), buf.data()) != 0) std::abort();
    s32 found = -1;
    u16 company;
    u32 game;
    __builtin_memcpy(&game, state + 4, 4);
    __builtin_memcpy(&company, state + 8, 2);
    if (hlv_pak_find(handle, company, game, state + 14, state + 10, &found) != 0 || found > n) std::abort();
    if (!wrote && len) {
      hlv_pak_io(handle, n, 1, 0, 1, buf.data());
      wrote = true;
    }
  }
  std::remove((s_path + ".bad").c_str());
  return 0;
}
