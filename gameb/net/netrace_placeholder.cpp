// Least body of the race step's network call that no built part owns yet:
// the pending car update is applied nowhere.
#include "gameb/net/netrace.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

void VxNetCarUpdateApply(void) { VX_PLACEHOLDER(); }

VX_NS_END
