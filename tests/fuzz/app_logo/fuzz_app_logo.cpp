// Game B's title picture as game A's title texture: whatever the file holds,
// the texture stays inside its buffer and its size inside the picture's.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/lu_ui.h"
#include "tests/app/fake_phone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir;
  if (dir.empty()) {
    char t[] = "/tmp/fuzz_app_logo_XXXXXX";
    if (!mkdtemp(t)) abort();
    dir = t;
    g_phone.save_dir = dir;
    std::atexit([] {
      std::remove((dir + "/Title.BMP").c_str());
      rmdir(dir.c_str());
    });
  }
  if (FILE* f = std::fopen((dir + "/Title.BMP").c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  static std::vector<uint8_t> out(1 << 16);
  int w = 0, h = 0;
  if (lu_vx_logo(out.data(), unsigned(out.size()), &w, &h) &&
      (w < 4 || w % 4 || h < 1 || int64_t(w) * h * 2 > int64_t(out.size())))
    abort();
  return 0;
}
