// The app's options and bindings files: the bytes up to the first zero
// byte are lustra.cfg, the rest controls.cfg; whatever they hold, every
// option and binding loads inside its range.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/lu_option.h"
#include "tests/app/fake_phone.h"

namespace {

// The first call makes the directory and points g_phone.save_dir at it, so it must come before the
// loads; later calls return the same path.
const std::string& folder() {
  static std::string dir;
  if (dir.empty()) {
    char t[] = "/tmp/fuzz_app_cfg_XXXXXX";
    if (!mkdtemp(t)) abort();
    dir = t;
    g_phone.save_dir = dir;
    // Registered after dir is constructed, so it runs before dir is destroyed. The files go first
    // because rmdir removes only an empty directory.
    std::atexit([] {
      for (const char* f : {"/lustra.cfg", "/controls.cfg", "/lustra.cfg.tmp", "/controls.cfg.tmp"})
        std::remove((dir + f).c_str());
      rmdir(dir.c_str());
    });
  }
  return dir;
}

// Mode "wb" truncates, so a shorter input keeps no tail of the previous one.
void put(const std::string& path, const uint8_t* p, size_t n) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(p, 1, n, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = folder();
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  // The zero byte itself opens the second file: for 5 bytes with the zero at index 3, lustra.cfg
  // gets 3 and controls.cfg 2. Without a zero, controls.cfg is written empty.
  const size_t first = zero ? size_t(zero - data) : size;
  put(dir + "/lustra.cfg", data, first);
  put(dir + "/controls.cfg", data + first, size - first);
  lu_options_load();
  lu_controls_load();
  for (unsigned i = 0; i < 9; i++) {
    const int v = lu_option(i);
    if (v < 0 || v > 10) abort();
  }
  // These three must hold fixed values whatever the file says, a stricter check than the range
  // above.
  if (lu_option(0) != 1 || lu_option(3) != 0 || lu_option(4) != 1) abort();
  for (unsigned p = 0; p < 2; p++)
    for (unsigned a = 0; a < 16; a++) {
      // Only the pad binding may be -1; a key starts at 0.
      const int key = lu_bind(p, a, 0), pad = lu_bind(p, a, 1);
      if (key < 0 || key > 255 || pad < -1 || pad > 15) abort();
    }
  return 0;
}
