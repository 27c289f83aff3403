// The desktop programs have no save slots: every slot is empty, saving and
// loading fail. Weak, so that a suite can give its own.
#include "app/lu_saves.h"

__attribute__((weak)) void lu_saves_scan() {}
__attribute__((weak)) int lu_saves_info(int, int* season, int* round, int* race, char* text, int size) {
  if (season) *season = 0;
  if (round) *round = 0;
  if (race) *race = 0;
  if (text && size > 0) text[0] = 0;
  return 0;
}
__attribute__((weak)) int lu_saves_save(int) { return 0; }
__attribute__((weak)) int lu_saves_load(int) { return 0; }
__attribute__((weak)) void lu_saves_delete(int) {}
