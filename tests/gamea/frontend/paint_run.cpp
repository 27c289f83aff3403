/*
 * Grows one text of timed key lines and loads it again for each press, so a test body can press
 * keys at the frame it has reached; a click stores the cursor and then takes the same path.
 */
#include "tests/gamea/frontend/paint_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_script.h"
#include "gamea/frontend/vx_paint.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {

namespace {

std::string s_script;

void load(const std::string& text) {
  char path[] = "/tmp/paint_scriptXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  FILE* f = fdopen(fd, "w");
  fputs(text.c_str(), f);
  fclose(f);
  hlv_script_load(path);
  unlink(path);
}

}  // namespace

void paint_frames(s32 n) {
  for (s32 i = 0; i < n; ++i) front_frame(VxModeRun);
}

void paint_press(const char* keys, const std::function<void()>& before) {
  // At frame 100 the keys go down at 101 and up at 105, and frames run while the count is at most
  // 107; 16 passes is the cap.
  const u32 at = hlv_frame() + 1;
  s_script += std::to_string(at) + " " + keys + "\n" + std::to_string(at + 4) + " -\n";
  load(s_script);
  for (s32 guard = 0; hlv_frame() <= at + 6 && guard < 16; ++guard) {
    if (before) before();
    front_frame(VxModeRun);
  }
}

void paint_click(s32 x, s32 y, const std::function<void()>& before) {
  D_8028D110.x = x;
  D_8028D110.y = y;
  paint_press("A", before);
}

}  // namespace HLV_NS
