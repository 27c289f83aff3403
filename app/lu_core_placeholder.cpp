// Least bodies of the app layer's routines that later work builds: the pause
// menu and overlay (never open), the logo of game B's title (none).
#include "app/lu_input.h"
#include "app/lu_main.h"
#include "app/lu_option.h"
#include "app/lu_overlay.h"
#include "app/lu_ui.h"

int lu_pause_event(const host_event*) { return 0; }
uint32_t lu_pause_pad_mask(int) { return 0; }
int lu_pause_poll(int32_t) { return 0; }
int lu_pause_frame() { return 0; }
int lu_overlay_on() { return 0; }
int lu_overlay_owner() { return 0; }

int lu_vx_logo(void*, unsigned, int*, int*) { return 0; }
