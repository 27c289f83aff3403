// Test-rig scripts from arbitrary bytes: read into commands, each command's
// words checked to lie within their records, and every argument looked up as
// a key name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/vx_rig.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace VX_NS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string& path = fuzz_scratch_path("vx_script_fuzz", ".txt");
  fuzz_scratch_write(path, data, size);
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return 0;
  static VxScriptProg prog;
  if (!plat_script_read(f, &prog)) std::abort();
  fclose(f);
  int32_t last = 0;
  for (int32_t i = 0; i < prog.count; ++i) {
    const VxScriptCmd& c = prog.cmd[i];
    if (!memchr(c.name, 0, sizeof c.name) || !c.name[0] || c.nargs < 0 || c.nargs > VX_SCRIPT_ARGS) std::abort();
    if (c.line <= last) std::abort();  // lines count up, one command each
    last = c.line;
    for (int32_t a = 0; a < c.nargs; ++a) {
      if (!memchr(c.args[a], 0, sizeof c.args[a]) || !c.args[a][0]) std::abort();
      int32_t vk = 0, scan = 0;
      if (plat_script_key_code(c.args[a], &vk, &scan) && (vk < 1 || vk > 255 || scan < 1 || scan > 255))
        std::abort();
    }
  }
  return 0;
}
