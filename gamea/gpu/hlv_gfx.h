// The graphics task entry (the calls that the start-up and the queues make).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void hlv_gfx_init();
void hlv_gfx_lock();
void hlv_gfx_unlock();

HLV_END
