// The race step applies a pending network car update every tick of a
// network race; which update that is, nothing describes yet, so the call
// keeps its least body.
#include "gameb/net/netrace.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

void VxNetCarUpdateApply(void) { VX_PLACEHOLDER(); }

VX_NS_END
