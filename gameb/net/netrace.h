// What the race step and the race start use of the race session: the
// session's own headers (players' stacks, slot records, the parser switch,
// the join handshake, remote prediction, places, the start deadline, the
// acknowledged broadcast, the leave message) and the pending car update.
#pragma once

#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Applies a pending network car update under its lock (every tick of a
// network race).
void VxNetCarUpdateApply(void);

VX_NS_END
