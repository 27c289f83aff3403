// The string-table reader on arbitrary resource files.
#include "gameb/platform/strres.h"

#include <cstring>

using namespace VX_NS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VxPeView* v = plat_pe_from_bytes(data, size);
  if (!v) return 0;
  char buf[300];
  for (int id = 0; id <= VX_STR_COUNT + 20; ++id) {
    // Every seventh id (0, 7, 14 and so on) gets room for only 5 bytes, so a longer string has to
    // come back as at most 4 characters and a terminator.
    int size_arg = id % 7 == 0 ? 5 : int(sizeof buf);
    buf[0] = 0;
    int n = vx_os_string(v, id, buf, size_arg);
    if (n < 0 || n >= size_arg || buf[n] != 0) __builtin_trap();
  }
  vx_os_strings_close(v);
  return 0;
}
