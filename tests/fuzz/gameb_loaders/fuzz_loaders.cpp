// The track loader and the car model fix-ups on arbitrary files: the first
// byte picks the loader (even: a track file, odd: a car model file), the rest
// is the file. A refused file ends in the fatal exit, which here jumps back.
#include "../../gameb/fuzz_folders.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/config.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/trackload.h"
#include "gameb/scene/scene.h"

using namespace VX_NS;

static jmp_buf s_back;
static void jump_back(int) { longjmp(s_back, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VxFuzzFolders folders;
  static const bool ready = [] {
    strcpy(g_aVxTrackFile[0], "t.trk");
    g_aVxRaceDiff[0].refl_a = &g_aVxReflNames[0], g_aVxRaceDiff[0].refl_b = &g_aVxReflNames[1];
    for (int k = 0; k < 2; ++k) {
      snprintf(g_aVxReflNames[k].file[0], VX_TRK_NAME, "r%d.pal", k);
      snprintf(g_aVxReflNames[k].file[1], VX_TRK_NAME, "r%d.tex", k);
      const std::vector<uint8_t> b(2048, uint8_t(k));
      VxFuzzFolders::write(folders.cd / g_aVxReflNames[k].file[0], b.data(), 32);
      VxFuzzFolders::write(folders.cd / g_aVxReflNames[k].file[1], b.data(), b.size());
    }
    DAT_10077524 = DAT_10077528 = 1.0f;
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  g_vxFatalExit = jump_back;
  g_pVxVtxOut = g_pVxVtxOutBase;
  g_vxVtxOutCount = 0;
  if (data[0] & 1) {
    static std::vector<uint8_t> slot(VX_CAR_SLOT);
    memset(slot.data(), 0, slot.size());
    memcpy(slot.data(), data + 1, size - 1 < slot.size() ? size - 1 : slot.size());
    if (setjmp(s_back) == 0) VxRcaFixup(slot.data());
    return 0;
  }
  VxFuzzFolders::write(folders.cd / "t.trk", data + 1, size - 1);
  if (setjmp(s_back) == 0) VxTrackLoad(0);
  return 0;
}
