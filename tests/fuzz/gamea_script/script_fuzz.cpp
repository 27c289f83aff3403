// Input scripts from arbitrary bytes: loaded, then both players' states are
// asked for across the retraces the events name.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_script.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace HLV_NS;

namespace {

const std::string& s_path = fuzz_scratch_path("hlv_script_fuzz", ".txt");

// Runs fn with standard error (where unknown words are reported) sent nowhere.
template <typename F>
void quietly(F fn) {
  std::fflush(stderr);
  const int saved = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(null);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_scratch_write(s_path, data, size);
  g_hlv.frames = 0;
  quietly([] { hlv_script_load(s_path.c_str()); });
  for (u32 r : {0u, 1u, 50u, 99u, 100u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    hlv_script_at(0, r);
    hlv_script_at(1, r);
  }
  hlv_cont_pad s[4];
  hlv_pad_get(s);
  if (s[2].error != 8 || s[3].error != 8 || (hlv_pads() == 1 && s[1].error != 8)) std::abort();
  return 0;
}
