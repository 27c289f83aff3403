// Placeholders of the scene rendering for the platform and shell: each
// keeps the program running and does nothing else.
#include "gameb/platform/placeholder.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN

int32_t g_vxRaceBeginLimitOn;

void VxFadeLatch(void) { VX_PLACEHOLDER(); }
int32_t VxFadeRelease(void) { VX_PLACEHOLDER(); return 1; }
void VxLiveryLoadDamage(void) { VX_PLACEHOLDER(); }
void FUN_1005a420(void) { VX_PLACEHOLDER(); }
void FUN_1005a6a0(void) { VX_PLACEHOLDER(); }

void VxTextDraw(const char*, int32_t, int32_t) { VX_PLACEHOLDER(); }
void VxTextFlag358Clear(void) { VX_PLACEHOLDER(); }
void VxSet_10019270(void) { VX_PLACEHOLDER(); }
void VxSetGlobal_ABB30(int32_t) { VX_PLACEHOLDER(); }

VX_NS_END
