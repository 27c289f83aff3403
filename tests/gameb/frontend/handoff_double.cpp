/*
 * Answers the ownership query from a settable flag and counts season-saved reports.
 */
#include "tests/gameb/frontend/handoff_double.h"

#include "app/vx_hooks.h"

int32_t g_test_menus_own;
int32_t g_test_seasons_saved;

VX_NS_BEGIN

int32_t vx_menus_own(void) { return g_test_menus_own; }
void lu_vx_season_saved(void) { ++g_test_seasons_saved; }

VX_NS_END
