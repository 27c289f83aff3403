// The app's shared progress: both games' unlocks, season standings and best
// times in one record, kept in "progress.sav" in the host save folder. The
// record is 696 bytes, native little-endian; its two season blocks have the
// layout of game B's 332-byte player season record.
#pragma once

#include <cstdint>

enum { LU_PROGRESS_SIZE = 696, LU_SEASON_BLOCK = 332, LU_PLAYER_RECORD = 296 };

// 1 once the shared progress has been seeded from the games' own saves.
int lu_progress_seeded();
// Seeds the shared progress from a 296-byte player record of game A.
void lu_progress_seed_hlv(const void* record);
// Ends the seeding: reads the other game's saves, marks the progress seeded
// and saves it.
void lu_progress_seed_done();
// Resets the shared progress to its defaults, bumps its generation and
// rewrites the progress file.
void lu_progress_erase();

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

// The same for game B: its three unlock words, its best times (a 332-byte
// season record, both ways), its two season records in and out (the copies
// out carry the shared unlock words).
void lu_progress_vx(unsigned short* cars, unsigned short* tracks, unsigned short* third);
void lu_progress_records_vx(void* record);
unsigned lu_progress_season_put_vx(const void* record1, const void* record2);
void lu_progress_season_get_vx(void* record1, void* record2);

// The whole record as a save slot keeps it: its size, a copy, and a
// replacement (0 when the buffer is not a current record whose season blocks
// check out; the shared progress is then unchanged).
int lu_progress_blob_size();
void lu_progress_blob_get(void* buffer);
int lu_progress_blob_put(const void* buffer);
// The first player's season number, round and race in a record.
void lu_progress_summary(const void* blob, int* season, int* round, int* race);
// 1 when a season block's position can index a season: season number 0 or
// more, round 0..5, race 0..3.
int lu_season_block_ok(const void* block);
