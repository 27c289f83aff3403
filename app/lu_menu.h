// The app's additions to game B's menus beyond the hooks the menus call
// (app/vx_hooks.h): the widening of 640-wide menu art to the menu width, the
// key of a backdrop, and the options page's refresh.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxSurf;

// A new surface of the width: the art centred, its edge-connected black
// border and the side bands filled with the bottom row's two 36-pixel
// strips every 157 pixels; null when the source is not 640 wide, the width
// is below 640 or memory runs out.
VxSurf* widen(const VxSurf* source, int32_t width);
// FNV-1a 64 of the surface's pixels in row order from the app's basis.
uint64_t lu_menu_backdrop_key(const VxSurf* source);
// How many times the backdrop was widened.
int32_t lu_menu_backdrop_builds(void);
// Relabels the options page's rows from the current option values.
void lu_menuopts_refresh(void);

VX_NS_END
