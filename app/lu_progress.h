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
