// The app's ten save slots, copies of the shared progress, as game A's
// SAVES screen lists, saves, loads and deletes them.
#pragma once

enum { LU_SLOTS = 10 };

// Re-reads the ten slot files.
void lu_saves_scan();
// A slot's state: 0 empty, 1 valid, 2 unreadable (0 above 9); for a valid
// slot its first player's season number, round and race and the save time
// ("%Y-%m-%d %H:%M") in text.
int lu_saves_info(int slot, int* year, int* season, int* race, char* text, int size);
// Writes the current progress into a slot; non-zero on success.
int lu_saves_save(int slot);
// Replaces the shared progress by a slot's; non-zero on success.
int lu_saves_load(int slot);
// Removes a slot.
void lu_saves_delete(int slot);
