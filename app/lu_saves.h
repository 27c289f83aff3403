// The app's ten save slots, copies of the shared progress, as game A's
// SAVES screen lists, saves, loads and deletes them. A slot is the file
// "save_NN.sav" in the host save folder: magic "LUSLOT1\n", the save time, the
// payload size 696, the shared progress record and an FNV-1a 64 digest of all
// before it, 724 bytes.
#pragma once

enum { LU_SLOTS = 10, LU_SLOT_FILE = 724 };

// Slots are numbers 0..9; any other number (negative ones among them) names
// no slot.

// Re-reads the ten slot files.
void lu_saves_scan();
// A slot's state: 0 empty (or no slot), 1 valid, 2 present but not
// valid; its first player's season number, round and race, and for a valid
// slot the save time in local time ("%Y-%m-%d %H:%M", empty when the time
// cannot be shown).
int lu_saves_info(int slot, int* season, int* round, int* race, char* text, int size);
// Writes the current progress into a slot; non-zero on success. The old slot
// file is replaced only once the new one is whole.
int lu_saves_save(int slot);
// Replaces the shared progress by a slot's; non-zero on success (the shared
// progress is unchanged otherwise).
int lu_saves_load(int slot);
// Removes a slot.
void lu_saves_delete(int slot);
