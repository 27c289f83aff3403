// The graphics task entry (the calls that the start-up and the queues make).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void hlv_gfx_init();
void hlv_gfx_lock();
void hlv_gfx_unlock();
// Runs one graphics task: the display list at a console address.
void hlv_gfx_task(u32 dl);
// Returns its argument and does nothing else.
u32 hlv_gfx_swap(u32 fb);
// Once per retrace.
void hlv_gfx_present();

HLV_END
