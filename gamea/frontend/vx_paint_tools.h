// What the pak panels need of the paint shop's drawing tools.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// The grey level of the last dash segment of a rectangle's first edge.
extern u8 hlv_dash_slot;

HLV_END
