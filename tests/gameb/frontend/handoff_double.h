// The test double of the hand-off's calls of game B's menus: whether the
// app's front end owns the menus, and the seasons reported saved.
#pragma once

#include <cstdint>

extern int32_t g_test_menus_own;
extern int32_t g_test_seasons_saved;
