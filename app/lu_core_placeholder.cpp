// Least bodies of the app layer's routines that later work builds: the
// hand-off on game B's side (no race is run: game A races itself; the menus
// come back at once), the shared progress and save slots (nothing kept),
// the player input mapping and banner (no bound input).
#include "app/lu_input.h"
#include "app/lu_main.h"
#include "app/lu_option.h"
#include "app/lu_overlay.h"
#include "app/lu_progress.h"
#include "app/lu_saves.h"

extern "C" {
void vx_race_serve(void) {}
int32_t vx_race_run(const race_request*, race_result*) { return 0; }
void vx_menus_run(void) {}
void vx_race_click(float, float) {}
void vx_race_gone(void) {}
void vx_race_quit(void) {}
}

int lu_progress_seeded() { return 1; }
void lu_progress_seed_hlv(const void*) {}
void lu_progress_seed_done() {}
void lu_progress_erase() {}
unsigned lu_progress_gen() { return 0; }
unsigned lu_progress_season_ver() { return 0; }
void lu_progress_hlv(unsigned short*, unsigned short*, unsigned short*) {}
void lu_progress_season_get_hlv(void*) {}
unsigned lu_progress_season_put_hlv(const void*) { return 0; }

void lu_saves_scan() {}
int lu_saves_info(int, int* year, int* season, int* race, char* text, int size) {
  if (year) *year = 0;
  if (season) *season = 0;
  if (race) *race = 0;
  if (text && size > 0) text[0] = 0;
  return 0;
}
int lu_saves_save(int) { return 0; }
int lu_saves_load(int) { return 0; }
void lu_saves_delete(int) {}

int lu_pad_banner(char[2][48]) { return 0; }
void lu_player_menu(int, const uint8_t*, const host_pad*, uint16_t* buttons, int8_t* x, int8_t* y) {
  *buttons = 0;
  *x = 0;
  *y = 0;
}
uint32_t lu_player_actions(int, const uint8_t*, const host_pad*) { return 0; }


