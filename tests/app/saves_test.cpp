// The save slots: save, scan, info and load of whole copies of the shared
// progress; damaged slots, slot numbers out of range and failed saves.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "app/lu_progress.h"
#include "app/lu_saves.h"
#include "tests/app/app_host.h"
#include "tests/fixtures/app_saves.h"

using appfile::bytes;
using appfile::get;
using appfile::put;

namespace {

std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.insert(e->d_name);
    closedir(d);
  }
  return out;
}

bytes progress_at(int32_t season, uint8_t round, uint8_t race, uint32_t cars) {
  bytes r = appfile::progress_record(appfile::season_block(season, round, race));
  put<uint32_t>(r, 8, cars);
  return r;
}

int state(int slot, std::string* text = nullptr, int* season = nullptr) {
  int s = -9, r = -9, c = -9;
  char t[32] = "untouched";
  const int st = lu_saves_info(slot, &s, &r, &c, t, sizeof t);
  if (text) *text = t;
  if (season) *season = s;
  return st;
}

}  // namespace

// A save copies the shared progress whole; loading it back replaces the
// shared progress (and its file) after other changes.
TEST(Saves, SaveScanLoadRoundTrip) {
  AppSaveDir dir;
  in_fresh_process([&] {
    ASSERT_EQ(lu_progress_blob_put(progress_at(7, 3, 2, 0x1F02).data()), 1);
    const time_t before = time(nullptr);
    ASSERT_EQ(lu_saves_save(4), 1);
    const bytes file = appfile::read_file(dir.file("save_04.sav").c_str());
    ASSERT_EQ(file.size(), 724u);
    EXPECT_EQ(appfile::slot_file(bytes(file.begin() + 20, file.begin() + 716), get<int64_t>(file, 8)), file)
        << "laid out as the fixture builds it";
    EXPECT_GE(get<int64_t>(file, 8), int64_t(before));

    std::string text;
    int season = 0;
    EXPECT_EQ(state(4, &text, &season), 1);
    EXPECT_EQ(season, 7);
    char want[32];
    const time_t t = time_t(get<int64_t>(file, 8));
    struct tm lt;
    ASSERT_NE(localtime_r(&t, &lt), nullptr);
    strftime(want, sizeof want, "%Y-%m-%d %H:%M", &lt);
    EXPECT_EQ(text, want);
    EXPECT_EQ(state(3, &text), 0);
    EXPECT_EQ(text, "");

    lu_progress_erase();
    const unsigned gen = lu_progress_gen();
    ASSERT_EQ(lu_saves_load(4), 1);
    EXPECT_EQ(lu_progress_gen(), gen + 1);
    bytes now(LU_PROGRESS_SIZE);
    lu_progress_blob_get(now.data());
    EXPECT_EQ(get<uint32_t>(now, 8), 0x1F02u);
    EXPECT_EQ(get<int32_t>(now, 28), 7);
    EXPECT_EQ(appfile::read_file(dir.file("progress.sav").c_str()), now);
  });
}

// Slot files that do not check out show as state 2 and never load; loading
// one leaves the shared progress as it was.
TEST(Saves, DamagedSlotsRefuseToLoad) {
  const bytes good = appfile::slot_file(progress_at(2, 1, 1, 0x1F02), 1700000000);
  bytes flipped = good, long_one = good, short_one = good;
  flipped[300] ^= 0x10;
  long_one.push_back(0);
  short_one.pop_back();
  const bytes size_692 = appfile::slot_file(progress_at(2, 1, 1, 0x1F02), 1700000000, 692);
  bytes old_magic = progress_at(2, 1, 1, 0x1F02);
  std::memcpy(old_magic.data(), "LUSAVE1\n", 8);
  const bytes old_payload = appfile::slot_file(old_magic, 1700000000);
  const struct {
    const char* what;
    bytes file;
    int state;
  } cases[] = {
      {"flipped byte", flipped, 2},  {"725 bytes", long_one, 2},   {"723 bytes", short_one, 2},
      {"size field 692", size_692, 2}, {"old payload magic", old_payload, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSaveDir dir;
    ASSERT_TRUE(appfile::write_file(dir.file("save_00.sav").c_str(), c.file));
    in_fresh_process([&] {
      bytes before(LU_PROGRESS_SIZE), after(LU_PROGRESS_SIZE);
      lu_progress_blob_get(before.data());
      lu_saves_scan();
      int season = -9;
      EXPECT_EQ(state(0, nullptr, &season), c.state);
      EXPECT_EQ(season, c.state == 1 ? 2 : 0);
      const unsigned gen = lu_progress_gen();
      EXPECT_EQ(lu_saves_load(0), 0);
      lu_progress_blob_get(after.data());
      EXPECT_EQ(after, before);
      EXPECT_EQ(lu_progress_gen(), gen);
    });
  }
}

// Only 0..9 name slots: no file "save_-1.sav" or "save_10.sav" is made or
// read, and nothing is touched.
TEST(Saves, SlotNumbersOutOfRange) {
  AppSaveDir dir;
  ASSERT_TRUE(appfile::write_file(dir.file("save_10.sav").c_str(), appfile::slot_file(progress_at(1, 0, 0, 0x102), 5)));
  in_fresh_process([&] {
    lu_saves_scan();
    for (int slot : {-1, 10, 1 << 30, -2147483647 - 1}) {
      SCOPED_TRACE(slot);
      std::string text;
      EXPECT_EQ(state(slot, &text), 0);
      EXPECT_EQ(text, "");
      EXPECT_EQ(lu_saves_save(slot), 0);
      EXPECT_EQ(lu_saves_load(slot), 0);
      lu_saves_delete(slot);
    }
    EXPECT_EQ(files_in(dir.file("")), std::set<std::string>{"save_10.sav"});
  });
}

// A time the calendar cannot show gives an empty text, the slot stays valid.
TEST(Saves, TimeBeyondTheCalendar) {
  AppSaveDir dir;
  ASSERT_TRUE(appfile::write_file(dir.file("save_09.sav").c_str(),
                                  appfile::slot_file(progress_at(1, 0, 0, 0x102), int64_t(1) << 62)));
  in_fresh_process([] {
    lu_saves_scan();
    std::string text;
    EXPECT_EQ(state(9, &text), 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(lu_saves_load(9), 1);
  });
}

// A save that cannot be written keeps the old slot whole and leaves no
// temporary file; delete removes the file and the slot reads empty.
TEST(Saves, FailedSaveKeepsTheOldSlot) {
  AppSaveDir dir;
  const bytes old = appfile::slot_file(progress_at(1, 0, 0, 0x102), 5);
  ASSERT_TRUE(appfile::write_file(dir.file("save_03.sav").c_str(), old));
  ASSERT_EQ(mkdir(dir.file("save_03.sav.tmp").c_str(), 0755), 0);
  in_fresh_process([&] {
    const std::string err = stderr_of([] { EXPECT_EQ(lu_saves_save(3), 0); });
    EXPECT_NE(err.find("could not save"), std::string::npos);
    EXPECT_EQ(appfile::read_file(dir.file("save_03.sav").c_str()), old);
    EXPECT_EQ(files_in(dir.file("")), (std::set<std::string>{"save_03.sav", "save_03.sav.tmp"}));
    EXPECT_EQ(state(3), 1) << "the save rescanned";
    lu_saves_delete(3);
    EXPECT_EQ(state(3), 0);
    EXPECT_EQ(files_in(dir.file("")), std::set<std::string>{"save_03.sav.tmp"});
  });
}
