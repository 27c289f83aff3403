// Stand-ins for the front end's routines until its screens are carried over:
// each screen draws one empty frame, and the boot-time screens hand over to
// the intro; the checks report nothing to do.
#include "gamea/frontend/vx_front.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_frame.h"

HLV_BEGIN

void VxIntroScreen() { VxFrameEnd(); }
void VxMainMenu() { VxFrameEnd(); }

void VxPakManager() {
  VxFrameEnd();
  VxModeSet(VxIntroScreen);
}

void VxPakWarnScreen() {
  VxFrameEnd();
  VxModeSet(VxIntroScreen);
}

s32 VxCpakCheck(s32, s32) { return 1; }
s32 VxPakCheckFiles() { return 1; }
#if HLV_JPN
s32 VxOptionsEepromLoad() { return 0; }
#endif
void VxVolumesApply() {}
u32 lu_menu_tune() { return HLV_BY_BUILD(0xEBC00u, 0x102B50u); }

HLV_END
