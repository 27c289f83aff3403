// Game B's pause page in the desktop program, which has none: the pause
// menu reads the input poll's word and shows game B's own six rows.
#include "app/vx_hooks.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

void lu_pause_note(uint32_t) {}
uint32_t lu_pause_take(void) { return g_VxX18ABAD0; }
int32_t lu_pause_active(void) { return 0; }
void lu_pause_open(void) {}
void lu_pause_step(uint32_t) {}
// Resume, restart, effects, music, leave, quit.
int32_t lu_pause_rows(void) { return 6; }
void lu_pause_draw(int32_t, int32_t) {}
int32_t lu_pause_tap(int32_t, int32_t, int32_t*, float, float) { return 0; }

VX_NS_END
