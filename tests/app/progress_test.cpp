// The shared progress: its file forms, safe writes, the unlock merge, the
// season blocks both ways, the best-time merge and the seeding. Every case
// runs in a fresh process, since the record is loaded once per process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/lu_progress.h"
#include "tests/app/app_host.h"
#include "tests/fixtures/app_saves.h"

using appfile::bytes;
using appfile::get;
using appfile::put;

namespace {

// True for a directory as well as a file, because only the success of stat is checked.
bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Copies the record held in memory, not the file. The tests read it by offset: 8 cars, 12 tracks,
// 16 third word, 20 seeded, 24 season stored, 28 first season block, 360 second block, 692 a last
// word. Each block is 332 bytes, so 28 + 332 = 360 and 360 + 332 = 692.
bytes blob() {
  bytes b(LU_PROGRESS_SIZE);
  lu_progress_blob_get(b.data());
  return b;
}

// A game A player record pair with a season position.
bytes gamea_records(int32_t season, uint8_t round, uint8_t race) {
  // Only the first record of the pair gets a position; the second stays all zero, which the
  // seeding test relies on.
  bytes r(2 * LU_PLAYER_RECORD, 0);
  put<int32_t>(r, 0, season);
  r[4] = round;
  r[5] = race;
  return r;
}

// Saving over the record: a change that has to be written.
void change_something() {
  // Bit 5 is in neither the default car word 0x102 nor the 0x1F02 used for good files, so the
  // merge always finds something new and saves. The words are passed by pointer because the call
  // also writes the merged result back into them.
  unsigned short cars = 1 << 5, tracks = 0, third = 0;
  lu_progress_vx(&cars, &tracks, &third);
}

}  // namespace

// One file image and whether the loader should accept it. The name also becomes the suffix of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct LoadForm {
  const char* name;
  bytes file;
  bool loads;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadForm. Without it a failing case would be printed as raw bytes.
void PrintTo(const LoadForm& f, std::ostream* os) { *os << f.name; }

class ProgressLoad : public testing::TestWithParam<LoadForm> {};

// A good file (old or current) is taken; anything else gives the defaults and
// is kept aside, never written over; the next save writes the current form.
TEST_P(ProgressLoad, TakesGoodFormsAndKeepsOthersAside) {
  AppSaveDir dir;
  const LoadForm& c = GetParam();
  const std::string path = dir.file("progress.sav");
  ASSERT_TRUE(appfile::write_file(path.c_str(), c.file));
  in_fresh_process([&] {
    // The first call into the progress code does the loading, so its message has to be captured
    // around this call. Loading counts as no season change: the version is still 0.
    const std::string err = stderr_of([] { EXPECT_EQ(lu_progress_season_ver(), 0u); });
    const bytes b = blob();
    // 0x1F02 can only come from the file, since with_cars put it there; 0x102 is the default car
    // word.
    EXPECT_EQ(get<uint32_t>(b, 8), c.loads ? 0x1F02u : 0x102u);
    if (c.loads) {
      EXPECT_EQ(err, "");
      EXPECT_FALSE(exists(path + ".bad"));
    } else {
      EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
      EXPECT_EQ(appfile::read_file((path + ".bad").c_str()), c.file) << "the damaged file is kept whole";
      // The damaged file is moved away rather than copied, so until the next save there is no
      // progress.sav.
      EXPECT_FALSE(exists(path));
    }
    change_something();
    const bytes saved = appfile::read_file(path.c_str());
    ASSERT_EQ(saved.size(), 696u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8), "LUSAVE2\n");
    // The word at 692 is what the 692-byte form lacks. A record loaded from that form gets -1 here
    // when it is saved in the 696-byte form.
    EXPECT_EQ(get<int32_t>(saved, 692), -1);
    // Bit 5 from change_something is added to what was loaded: 0x1F02 | 0x20 = 0x1F22, or 0x102 |
    // 0x20 = 0x122 from the defaults.
    EXPECT_EQ(get<uint32_t>(saved, 8), c.loads ? 0x1F22u : 0x122u);
    if (!c.loads) {
      EXPECT_EQ(appfile::read_file((path + ".bad").c_str()), c.file);
    }
  });
}

namespace {
// Gives the image a car word different from the default 0x102, so that a loaded file can be told
// from a refused one.
bytes with_cars(bytes b) {
  put<uint32_t>(b, 8, 0x1F02);
  return b;
}
// Copies exactly 8 bytes, so m needs at least 8 characters; its terminating zero is not copied.
bytes magic(bytes b, const char* m) {
  std::memcpy(b.data(), m, 8);
  return b;
}
// Growing adds zero bytes and shrinking cuts the end off, so 697 is a good record with one byte
// too many.
bytes resized(bytes b, size_t n) {
  b.resize(n, 0);
  return b;
}
// The image is well formed except perhaps for the position in its first block, so a refusal comes
// from the range check alone.
bytes with_block(int32_t season, uint8_t round, uint8_t race) {
  return with_cars(appfile::progress_record(appfile::season_block(season, round, race)));
}
}  // namespace

// Magic and size must match: LUSAVE1 goes with 692 bytes and LUSAVE2 with 696, and either one
// crossed with the other's size is refused. The last three have the right magic and size but a
// position out of range: rounds end at 5, races at 3, and a season may not be negative.
INSTANTIATE_TEST_SUITE_P(
    Forms, ProgressLoad,
    testing::Values(LoadForm{"old692", with_cars(appfile::progress_record_old()), true},
                    LoadForm{"current696", with_cars(appfile::progress_record()), true},
                    LoadForm{"old_magic_696", with_cars(magic(appfile::progress_record(), "LUSAVE1\n")), false},
                    LoadForm{"current_magic_692", with_cars(magic(appfile::progress_record_old(), "LUSAVE2\n")), false},
                    LoadForm{"long697", resized(with_cars(appfile::progress_record()), 697), false},
                    LoadForm{"short", resized(with_cars(appfile::progress_record()), 100), false},
                    LoadForm{"empty", bytes{}, false},
                    LoadForm{"round9", with_block(3, 9, 0), false},
                    LoadForm{"race4", with_block(3, 1, 4), false},
                    LoadForm{"season_negative", with_block(-1, 0, 0), false}),
    [](const testing::TestParamInfo<LoadForm>& i) { return std::string(i.param.name); });

TEST(Progress, MissingFileGivesDefaultsAndSetsNothingAside) {
  AppSaveDir dir;
  in_fresh_process([&] {
    // A missing file is no damage: the defaults are used, no .bad file appears, and merely reading
    // the record writes nothing.
    const bytes b = blob();
    EXPECT_EQ(b, appfile::progress_record());
    EXPECT_EQ(lu_progress_seeded(), 0);
    EXPECT_FALSE(exists(dir.file("progress.sav")));
    EXPECT_FALSE(exists(dir.file("progress.sav.bad")));
  });
}

// A write that fails leaves the old file as it was and says so; the record
// in memory stays current.
TEST(Progress, FailedWriteKeepsTheOldFile) {
  AppSaveDir dir;
  const std::string path = dir.file("progress.sav");
  const bytes old = with_cars(appfile::progress_record());
  ASSERT_TRUE(appfile::write_file(path.c_str(), old));
  // A directory with the temporary file's name makes opening it for writing fail, even for a user
  // whom file permissions would not stop.
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);  // the temporary file cannot be made
  in_fresh_process([&] {
    const std::string err = stderr_of(change_something);
    EXPECT_NE(err.find("could not save"), std::string::npos) << err;
    EXPECT_EQ(appfile::read_file(path.c_str()), old);
    // The merge is kept although the save failed: 0x1F02 | 0x20 = 0x1F22.
    EXPECT_EQ(get<uint32_t>(blob(), 8), 0x1F22u);
  });
}

// Unlock merges by game: the words given, the shared words after, and what
// the caller gets back.
TEST(Progress, UnlockMerge) {
  // The shared words start at the defaults 0x102, 4 and 1, and the given bits are added to them.
  // In the first case game A's 0x21 (bits 0 and 5) becomes 0x41 in game B's numbering, and with
  // the default bit 2 that is 0x45. Going back, bit 6 turns into 5 again, giving 0x25.
  struct Case {
    const char* what;
    bool game_a;
    unsigned short cars, tracks, third;
    uint32_t shared_cars, shared_tracks, shared_third;
    unsigned short back_cars, back_tracks;
  } cases[] = {
      {"game A tracks 0 and 5 are game B's 0 and 6", true, 0, 0x21, 0, 0x102, 0x45, 1, 0x102, 0x25},
      {"car 13 brings car 3", false, 1 << 13, 0, 0, 0x102 | 1 << 13 | 1 << 3, 4, 1, 0x102 | 1 << 13 | 1 << 3, 4},
      {"car 6 brings car 14", false, 1 << 6, 0, 0, 0x102 | 1 << 6 | 1 << 14, 4, 1, 0x102 | 1 << 6 | 1 << 14, 4},
      {"cars 9 and 15 share bit 9 and bring no twin", false, 1 << 9, 0, 0, 0x302, 4, 1, 0x302, 4},
      {"third word", false, 0, 0, 8, 0x102, 4, 9, 0x102, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppSaveDir dir;
    in_fresh_process([&] {
      // The call overwrites its arguments with the merged words, so each case works on copies.
      unsigned short cars = c.cars, tracks = c.tracks, third = c.third;
      (c.game_a ? lu_progress_hlv : lu_progress_vx)(&cars, &tracks, &third);
      const bytes b = blob();
      EXPECT_EQ(get<uint32_t>(b, 8), c.shared_cars);
      EXPECT_EQ(get<uint32_t>(b, 12), c.shared_tracks);
      EXPECT_EQ(get<uint32_t>(b, 16), c.shared_third);
      EXPECT_EQ(cars, c.back_cars);
      EXPECT_EQ(tracks, c.back_tracks);
      const bool changed = c.shared_cars != 0x102 || c.shared_tracks != 4 || c.shared_third != 1;
      EXPECT_EQ(exists(dir.file("progress.sav")), changed) << "only a change is saved";
    });
  }
  // Game B's track 5 reaches game A as nothing; its track 6 as course 5.
  AppSaveDir dir;
  // Both calls share one process and so one record. The tracks become 0x60 | 4 = 0x64; for game A
  // bit 2 stays, bit 5 is dropped and bit 6 becomes 5, which gives 0x24.
  in_fresh_process([] {
    unsigned short cars = 0, tracks = 0x60, third = 0;
    lu_progress_vx(&cars, &tracks, &third);
    unsigned short a_cars = 0, courses = 0, a_third = 0;
    lu_progress_hlv(&a_cars, &courses, &a_third);
    EXPECT_EQ(courses, 0x24);
  });
}

// Game A's records into the blocks and back: header, points against the
// part scores, season state, and the best times by track code.
TEST(Progress, GameASeasonBothWays) {
  AppSaveDir dir;
  in_fresh_process([] {
    bytes b1 = appfile::season_block(2, 1, 3);
    // Four part scores for each of six entries. Game A knows only the total, so each row sets up a
    // different relation between the stored sum and the incoming points.
    const uint16_t parts[6][4] = {{5, 5, 0, 0}, {5, 5, 0, 0}, {1, 2, 3, 4}, {7, 0, 0, 0}, {0, 0, 0, 0}, {3, 3, 3, 3}};
    std::memcpy(b1.data() + 30, parts, sizeof parts);
    put<float>(b1, 176 + 4 * 5, 77.0f);  // track code 5: game A has none
    ASSERT_EQ(lu_progress_blob_put(appfile::progress_record(b1).data()), 1);

    bytes a = gamea_records(2, 1, 3);
    const uint16_t points[6] = {4, 12, 15, 7, 9, 20};
    for (int e = 0; e < 6; ++e) put<uint16_t>(a, 30 + 2 * e, points[e]);
    // Each byte holds its own offset, so a copy that is shifted or cut short would show in the
    // comparisons below.
    for (int i = 44; i < 140; ++i) a[size_t(i)] = uint8_t(i);
    put<float>(a, 140, 61.5f);       // course 0
    put<float>(a, 160 + 16, 66.0f);  // mirrored course 4
    put<float>(a, 252 + 4, 20.25f);  // best lap, mirrored course 1
    const unsigned ver = lu_progress_season_ver();
    EXPECT_EQ(lu_progress_season_put_hlv(a.data()), ver + 1);

    const bytes b = blob();
    // A total below the stored sum restarts the row: 4 against 5 + 5 gives 4, 0, 0, 0. A higher
    // one puts the difference in the first zero part, so 12 - 10 = 2 lands third. With no zero
    // part the last one grows: 15 - 10 = 5 makes 4 into 9, and 20 - 12 = 8 makes 3 into 11. An
    // equal total changes nothing.
    const uint16_t want[6][4] = {{4, 0, 0, 0}, {5, 5, 2, 0}, {1, 2, 3, 9}, {7, 0, 0, 0}, {9, 0, 0, 0}, {3, 3, 3, 11}};
    EXPECT_EQ(std::memcmp(b.data() + 28 + 30, want, sizeof want), 0);
    EXPECT_EQ(std::memcmp(b.data() + 28 + 80, a.data() + 44, 96), 0);
    EXPECT_EQ(get<float>(b, 28 + 176), 61.5f);
    // Mirrored courses follow the gap at code 5, so mirrored course n has code n + 6: course 4 is
    // stored at 10, and the best lap of mirrored course 1 at 7.
    EXPECT_EQ(get<float>(b, 28 + 176 + 4 * 10), 66.0f);
    EXPECT_EQ(get<float>(b, 28 + 176 + 4 * 5), 77.0f) << "track code 5 is left as it was";
    EXPECT_EQ(get<float>(b, 28 + 268 + 4 * 7), 20.25f);

    // The filler 0xEE tells bytes the call wrote from bytes it left alone: offset 42 comes back as
    // 0, offset 204 keeps the filler.
    bytes back(2 * LU_PLAYER_RECORD, 0xEE);
    lu_progress_season_get_hlv(back.data());
    for (int e = 0; e < 6; ++e) EXPECT_EQ(get<uint16_t>(back, 30 + 2 * e), points[e]);
    EXPECT_EQ(get<uint16_t>(back, 42), 0);
    EXPECT_EQ(std::memcmp(back.data(), a.data(), 30), 0);
    EXPECT_EQ(std::memcmp(back.data() + 44, a.data() + 44, 96), 0);
    EXPECT_EQ(get<float>(back, 176), 66.0f);
    EXPECT_EQ(get<uint16_t>(back, 204), 0xEEEE) << "game A's unlock words are not touched";
  });
}

TEST(Progress, BestTimesMergeBothWays) {
  AppSaveDir dir;
  in_fresh_process([] {
    bytes b1 = appfile::season_block();
    put<float>(b1, 176, 50.0f);
    put<float>(b1, 176 + 4, 40.0f);
    put<float>(b1, 268 + 8, 12.0f);
    ASSERT_EQ(lu_progress_blob_put(appfile::progress_record(b1).data()), 1);
    // Here 0 means no time, so it must not win as the smallest value. The times start at 176 and
    // the best laps at 268, one float for each track code.
    bytes rec = appfile::season_block();
    put<float>(rec, 176, 45.0f);      // better: the block takes it
    put<float>(rec, 176 + 4, 0.0f);   // none: the record takes the block's
    put<float>(rec, 268 + 8, 13.0f);  // worse: the record takes the block's
    put<float>(rec, 268 + 12, 9.0f);  // only the record has one
    const unsigned ver = lu_progress_season_ver();
    lu_progress_records_vx(rec.data());
    EXPECT_EQ(lu_progress_season_ver(), ver + 1);
    const bytes b = blob();
    EXPECT_EQ(get<float>(b, 28 + 176), 45.0f);
    EXPECT_EQ(get<float>(b, 28 + 180), 40.0f);
    EXPECT_EQ(get<float>(b, 28 + 276), 12.0f);
    EXPECT_EQ(get<float>(b, 28 + 280), 9.0f);
    EXPECT_EQ(get<float>(rec, 180), 40.0f);
    EXPECT_EQ(get<float>(rec, 276), 12.0f);
    // The first call left record and block with the same times, so a repeat must not raise the
    // version.
    lu_progress_records_vx(rec.data());
    EXPECT_EQ(lu_progress_season_ver(), ver + 1) << "nothing new: nothing stored";
  });
}

// Seeding takes a block only when it is further along, compared as (season,
// round, race) in order, and never one whose position is out of range.
TEST(Progress, SeedingKeepsTheFurtherSeason) {
  // In the large case a single number such as season * 100 + round * 10 + race would be
  // 2999999953, beyond the 32-bit signed maximum of 2147483647. The order must also hold there: a
  // new season at round 0 beats round 5, race 3 of the one before.
  struct Case {
    const char* what;
    int32_t have_season;
    uint8_t have_round, have_race;
    int32_t seed_season;
    uint8_t seed_round, seed_race;
    bool taken;
  } cases[] = {
      {"further along", 1, 2, 0, 1, 2, 1, true},
      {"equal keeps", 1, 2, 1, 1, 2, 1, false},
      {"behind", 2, 0, 0, 1, 5, 3, false},
      {"large seasons compare without overflow", 29999999, 5, 3, 30000000, 0, 0, true},
      {"round 9 refused", 0, 0, 0, 1, 9, 0, false},
      {"race 4 refused", 0, 0, 0, 1, 0, 4, false},
      {"season -1 refused", 0, 0, 0, -1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Game A hands its records over directly, while game B's seed is found as a season file in the
    // Vexmoor folder, which therefore has to exist before the process starts.
    for (bool from_a : {true, false}) {
      SCOPED_TRACE(from_a ? "from game A" : "from game B");
      AppSaveDir dir;
      ASSERT_TRUE(appfile::write_file(
          dir.file("progress.sav").c_str(),
          appfile::progress_record(appfile::season_block(c.have_season, c.have_round, c.have_race))));
      if (!from_a) {
        ASSERT_EQ(mkdir(dir.file("Vexmoor").c_str(), 0755), 0);
        bytes b = appfile::season_block(c.seed_season, c.seed_round, c.seed_race);
        // Car bit 15 is not among the defaults, so it shows whether the seed's unlocks were
        // merged, separately from whether its season was taken.
        put<uint16_t>(b, 240, 0x8000);
        ASSERT_TRUE(appfile::write_file(dir.file("Vexmoor/varnseason7.vxf").c_str(), appfile::gameb_season_file(b)));
      }
      in_fresh_process([&] {
        if (from_a) {
          bytes a = gamea_records(c.seed_season, c.seed_round, c.seed_race);
          put<uint16_t>(a, 204, 0x8000);
          lu_progress_seed_hlv(a.data());
        } else {
          lu_progress_seed_done();
          EXPECT_EQ(lu_progress_seeded(), 1);
        }
        const bytes b = blob();
        const bool valid = c.seed_season >= 0 && c.seed_round <= 5 && c.seed_race <= 3;
        EXPECT_EQ(get<int32_t>(b, 28), c.taken ? c.seed_season : c.have_season);
        EXPECT_EQ(b[32], c.taken ? c.seed_round : c.have_round);
        // In the first case both positions have season 1 and round 2 and differ only in the race,
        // so this check is the one that shows the seed was taken. Game A's second record is zero,
        // so the season here must come from the first.
        EXPECT_EQ(get<int32_t>(b, 360), c.taken ? c.seed_season : 0) << "block 2 takes the seed too";
        // Unlocks do not depend on being further along: a block that is behind still adds its bit,
        // 0x102 | 0x8000 = 0x8102. One with a position out of range adds nothing.
        EXPECT_EQ(get<uint32_t>(b, 8), valid ? 0x8102u : 0x102u) << "the unlocks of a valid block merge";
      });
    }
  }
}

// Game B season files that cannot seed: damaged, short, all-0xFFFF words.
TEST(Progress, SeedingSkipsDamagedSeasonFiles) {
  AppSaveDir dir;
  ASSERT_EQ(mkdir(dir.file("Vexmoor").c_str(), 0755), 0);
  bytes flipped = appfile::gameb_season_file(appfile::season_block(5, 0, 0));
  // One flipped bit leaves the length right, so only a check of the contents can refuse this file.
  flipped[100] ^= 1;
  bytes shortf = appfile::gameb_season_file(appfile::season_block(6, 0, 0));
  shortf.resize(519);
  bytes none = appfile::season_block(0, 1, 0);
  put<uint16_t>(none, 240, 0xFFFF);
  put<uint16_t>(none, 242, 0xFFFF);
  put<uint16_t>(none, 244, 0xFFFF);
  ASSERT_TRUE(appfile::write_file(dir.file("Vexmoor/autosave.vxf").c_str(), appfile::gameb_season_file(none)));
  ASSERT_TRUE(appfile::write_file(dir.file("Vexmoor/varnseason0.vxf").c_str(), flipped));
  ASSERT_TRUE(appfile::write_file(dir.file("Vexmoor/varnseason63.vxf").c_str(), shortf));
  in_fresh_process([&] {
    lu_progress_seed_done();
    const bytes b = blob();
    // The refused files hold seasons 5 and 6, both further along than the auto-save's season 0,
    // round 1, so either would show here had it been taken.
    EXPECT_EQ(get<int32_t>(b, 28), 0);
    EXPECT_EQ(b[32], 1) << "the auto-save seeds its season";
    EXPECT_EQ(get<uint32_t>(b, 8), 0x102u) << "0xFFFF words unlock nothing";
    EXPECT_EQ(get<uint32_t>(b, 20), 1u);
    EXPECT_EQ(appfile::read_file(dir.file("progress.sav").c_str()), b);
  });
}

TEST(Progress, BlobPutChecksAndBumpsGenerations) {
  AppSaveDir dir;
  in_fresh_process([&] {
    const unsigned gen = lu_progress_gen(), ver = lu_progress_season_ver();
    const bytes before = blob();
    // Each image breaks one rule: the magic, the round in the first block, the race in the second
    // block, and the season in the first. The second block is thus checked too.
    const bytes bad[] = {magic(appfile::progress_record(), "LUSAVE1\n"),
                         appfile::progress_record(appfile::season_block(0, 9, 0)),
                         appfile::progress_record({}, appfile::season_block(0, 0, 4)),
                         appfile::progress_record(appfile::season_block(-1, 0, 0))};
    for (const bytes& b : bad) EXPECT_EQ(lu_progress_blob_put(b.data()), 0);
    // A refused image must leave no trace: same record, same generation, no file.
    EXPECT_EQ(blob(), before);
    EXPECT_EQ(lu_progress_gen(), gen);
    EXPECT_FALSE(exists(dir.file("progress.sav")));

    const bytes good = with_cars(appfile::progress_record(appfile::season_block(4, 2, 1)));
    EXPECT_EQ(lu_progress_blob_put(good.data()), 1);
    EXPECT_EQ(lu_progress_gen(), gen + 1);
    EXPECT_EQ(lu_progress_season_ver(), ver + 1);
    EXPECT_EQ(lu_progress_seeded(), 1);
    const bytes saved = appfile::read_file(dir.file("progress.sav").c_str());
    EXPECT_EQ(get<uint32_t>(saved, 8), 0x1F02u);
    EXPECT_EQ(get<uint32_t>(saved, 24), 1u) << "season-stored";
    int season, round, race;
    lu_progress_summary(saved.data(), &season, &round, &race);
    EXPECT_EQ(season * 100 + round * 10 + race, 421);

    // Erasing is a change of its own, so the generation rises again. The unlocks return to the
    // defaults, but the season-stored word stays 1.
    lu_progress_erase();
    EXPECT_EQ(lu_progress_gen(), gen + 2);
    EXPECT_EQ(get<uint32_t>(blob(), 8), 0x102u);
    EXPECT_EQ(get<uint32_t>(blob(), 24), 1u);
  });
}

// Game B's season records out carry the shared unlock words.
TEST(Progress, GameBSeasonOutCarriesSharedWords) {
  AppSaveDir dir;
  in_fresh_process([] {
    bytes r1 = appfile::season_block(3, 2, 1), r2 = appfile::season_block(3, 2, 2);
    // This car bit sits in the season record only. It is missing from the 0x0502 read back below,
    // which is the default 0x102 plus the 0x400 merged through lu_progress_vx, so storing a season
    // unlocks nothing.
    put<uint16_t>(r1, 240, 0x0001);
    const unsigned ver = lu_progress_season_put_vx(r1.data(), r2.data());
    EXPECT_EQ(lu_progress_season_ver(), ver);
    unsigned short cars = 0x0400, tracks = 0, third = 0;
    lu_progress_vx(&cars, &tracks, &third);
    bytes o1(332), o2(332);
    lu_progress_season_get_vx(o1.data(), o2.data());
    // The two blocks stay separate, each returning its own race, while the unlock words at 240 and
    // 242 are filled from the shared record in both.
    EXPECT_EQ(o1[5], 1);
    EXPECT_EQ(o2[5], 2);
    EXPECT_EQ(get<uint16_t>(o1, 240), 0x0502);
    EXPECT_EQ(get<uint16_t>(o2, 242), 4);
  });
}
