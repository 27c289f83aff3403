// The graphics task entry, its lock and the per-retrace present.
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
// Once per retrace: screenshots and frame hashes.
void hlv_gfx_present();
// The renderer's part of a task: set-up, the walk, the frame end and the
// interpolation slot.
void hlv_rcp_task(u32 dl);
// The trace fingerprint of a display list: 16 hex digits and a NUL.
void hlv_dl_print(u32 dl, char* out);
// Writes the display-list address and a console-faithful copy of the RAM
// image (converted pointers written back as console addresses).
void hlv_dump_state(const char* path, u32 dl);

HLV_END
