// The test double of the hand-off's calls of game B's menus: whether the
// app's front end owns the menus, the seasons reported saved and the menus
// handed back.
#pragma once

#include <cstdint>

extern int32_t g_test_menus_own;
extern int32_t g_test_seasons_saved;
extern int32_t g_test_menus_left;
