// The app layer's save slots for game A's builds until the shared progress
// is built: every slot is empty, saving and loading fail. Weak, so that the
// app layer's own definitions take their place.
#include "app/lu_saves.h"

__attribute__((weak)) void lu_saves_scan() {}
__attribute__((weak)) int lu_saves_info(int, int* year, int* season, int* race, char* text, int size) {
  if (year) *year = 0;
  if (season) *season = 0;
  if (race) *race = 0;
  if (text && size > 0) text[0] = 0;
  return 0;
}
__attribute__((weak)) int lu_saves_save(int) { return 0; }
__attribute__((weak)) int lu_saves_load(int) { return 0; }
__attribute__((weak)) void lu_saves_delete(int) {}
