// View helpers: wide-screen lenses and the projection memo.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// The kind of a remembered projection at this console address whose 64 bytes
// are unchanged (1 or 2 race view, 3 menu), with its factors; 0 otherwise.
s32 hlv_view_proj_kind(u32 mtx, f32* kx, f32* ky);

HLV_END
