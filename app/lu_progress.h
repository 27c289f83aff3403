// The app's shared progress (the calls that game A's save media make).
#pragma once

// 1 once the shared progress has been seeded from the games' own saves.
int lu_progress_seeded();
// Merges a 296-byte player record of game A into the shared progress.
void lu_progress_seed_hlv(const void* record);
// Ends the seeding: reads the other game's saves, marks the progress seeded
// and saves it.
void lu_progress_seed_done();
// Resets the shared progress to its defaults, bumps its generation and
// rewrites the progress file.
void lu_progress_erase();

// The shared season and unlocks as game A's progress tick keeps them.
// Generation of the shared progress, bumped when it is erased or a save slot
// is loaded.
unsigned lu_progress_gen();
// Version of the shared season blocks, bumped whenever they are stored or
// replaced.
unsigned lu_progress_season_ver();
// Merges game A's three unlock words with the shared progress and writes the
// merged words back.
void lu_progress_hlv(unsigned short* cars, unsigned short* courses, unsigned short* third);
// The shared season blocks into game A's two 296-byte player records.
void lu_progress_season_get_hlv(void* records);
// Game A's two player records stored as the shared season blocks; the new
// season version.
unsigned lu_progress_season_put_hlv(const void* records);
