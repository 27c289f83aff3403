// The archive reader on arbitrary archive files: a refused archive ends in
// the layer's fatal exit, which here jumps back so the next input can run.
#include "../../gameb/fuzz_folders.h"

#include "gameb/platform/chkfile.h"
#include "gameb/platform/pod.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

using namespace VX_NS;

static jmp_buf s_back;
static VxPodArcObj s_pod;

static void jump_back(int) { longjmp(s_back, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VxFuzzFolders folders;
  g_vxFatalExit = jump_back;
  VxFuzzFolders::write(folders.cd / "vexmoor.pod", data, size);
  VxObj87Ctor(&s_pod);
  if (setjmp(s_back) == 0) {
    VxPodSetName(&s_pod, "Vexmoor.pod");
    s_pod.vtbl->Open(&s_pod);
    for (uint32_t i = 0; i < s_pod.header.count; ++i) {
      char name[65] = {};
      memcpy(name, s_pod.dir[i].key, 64);
      int found = s_pod.vtbl->KeyCacheFind(&s_pod, name);
      if (found < -1 || (found >= 0 && uint32_t(found) >= s_pod.header.count)) __builtin_trap();
      free(s_pod.vtbl->ReadNew(&s_pod, int32_t(i)));
    }
  }
  VxKeyCacheReset(&s_pod);
  return 0;
}
