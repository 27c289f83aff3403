// The app's rows in game B's menus.
#include "app/vx_hooks.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

void lu_vx_version_row(VxPhase*, VxUiPage*) { VX_PLACEHOLDER(); }
int32_t lu_menuopts_fn(VxUiCtl*) {
  VX_PLACEHOLDER();
  return 1;
}

VX_NS_END
