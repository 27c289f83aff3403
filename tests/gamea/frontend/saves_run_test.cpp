// Save, quit, start again and load: whole runs of the desktop program,
// headless and in check mode, on the time-attack data (the ring as course 2)
// with the controller pak of the script's "pak" line in a file of the test's
// folder. A time attack's ghost and the season are saved on DATA LOAD/SAVE;
// later runs load them back from that file, and a damaged file is set aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamea/frontend/vx_pak.h"
#include "gamea/frontend/vx_saves.h"
#include "gamea/race/vx_records.h"
#include "tests/fixtures/gamea_pak.h"
#include "tests/fixtures/gamea_time_attack.h"
#include "tests/gamea/console/child.h"

namespace HLV_NS {
namespace {

struct press {
  u32 at;
  const char* buttons;  // with the stick, as a script line has them
  u32 held = 4;
};
typedef std::vector<press> presses;

// A script: the pak, then each press held for its retraces.
std::string script(u32 frames, const presses& keys) {
  std::string s = "frames " + std::to_string(frames) + "\npak\n";
  for (const press& p : keys)
    s += std::to_string(p.at) + " " + p.buttons + "\n" + std::to_string(p.at + p.held) + " -\n";
  return s;
}

// From the title to DATA LOAD/SAVE, the main menu on its first row (two
// steps left, over Options to Data), the screen's list ready at 340.
const presses kToSaves = {{10, "A"}, {200, "DL"}, {240, "DL"}, {290, "A"}};

presses with(presses keys, const presses& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// A time attack as the time-attack run plays it (three laps of the ring with
// accelerate and the stick held), then three steps right from its row to
// Data; on the screen down to SAVE GHOST CAR DATA, A, A on its panel, up to
// SAVE SEASON DATA, A, A.
const std::string kSaveScript = script(
    4100, {{10, "A"},    {200, "DR"},  {250, "DR"},  {300, "A"},   {360, "A"},   {420, "START"}, {480, "A 40", 2820},
           {3320, "A"},  {3360, "DR"}, {3400, "DR"}, {3440, "DR"}, {3490, "A"},  {3560, "DD"},  {3580, "DD"},
           {3600, "DD"}, {3620, "A"},  {3760, "A"},  {3820, "DU"}, {3840, "DU"}, {3860, "A"},   {4000, "A"}});
// LOAD SEASON DATA.
const std::string kLoadSeason = script(460, with(kToSaves, {{340, "A"}}));
// LOAD GHOST CAR DATA, then A on the course select and START on car select.
const std::string kLoadGhost = script(600, with(kToSaves, {{340, "DD"}, {360, "DD"}, {380, "A"}, {500, "A"}, {560, "START"}}));
// LOAD SEASON DATA, A on its panel, down to SAVE SEASON DATA, A.
const std::string kDamaged = script(600, with(kToSaves, {{340, "A"}, {440, "A"}, {480, "DD"}, {500, "A"}}));

struct run_result {
  child_run r;
  std::string trace;
};

struct saves_run {
  temp_folder dir;
  std::string data = dir.path + "/romdata.bin";
  std::string pak = dir.path + "/pak.bin";
  s32 n = 0;
  saves_run() { EXPECT_TRUE(gamea_time_attack_image().write(data)); }

  run_result run(const std::string& text) {
    const std::string input = dir.path + "/input" + std::to_string(n) + ".txt";
    const std::string trace = dir.path + "/trace" + std::to_string(n++) + ".txt";
    std::ofstream(input) << text;
    run_result out{run_program({HLV_PROG_USA, "--headless", "--script", input, "--trace", trace},
                               {"HLV_ROMDATA=" + data, "HLV_CHECK=1", "HLV_LOG=1", "VX_SAVEDIR=" + dir.path,
                                "HLV_PAK_FILE=" + pak},
                               120),
                   ""};
    out.trace = file_text(trace);
    return out;
  }
};

// The texts a trace prints from retrace from on, one a line, each run of
// frames that prints the same text once.
std::string texts(const std::string& trace, long from = 0) {
  std::istringstream in(trace);
  std::string line, out, last;
  while (std::getline(in, line)) {
    const size_t sp = line.find(' ');
    if (sp == std::string::npos || line.compare(sp, 6, " text ") != 0 || std::stol(line.substr(0, sp)) < from) continue;
    const std::string t = line.substr(sp + 6);
    if (out.find(t + "\n") == std::string::npos) out += t + "\n";
  }
  return out;
}

// Whether the texts follow one another in a trace's texts.
bool in_order(const std::string& printed, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& l : lines) {
    at = printed.find(l + "\n", at);
    if (at == std::string::npos) return false;
    at += l.size();
  }
  return true;
}

// The ghost's length the race recorded: its row count, two bytes a row after
// the 8-byte header.
long ghost_length(const std::string& out) {
  const size_t at = out.find("# Format SB BitSize 24 Rows ");
  return at == std::string::npos ? -1 : std::stol(out.substr(at + 28)) * 2 + 8;
}

std::vector<u8> bytes_of(const std::string& path) {
  const std::string t = file_text(path);
  return std::vector<u8>(t.begin(), t.end());
}
bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const gamea_pak_note* note_named(const std::vector<gamea_pak_note>& notes, const u8* name) {
  for (const gamea_pak_note& n : notes)
    if (std::equal(n.name.begin(), n.name.end(), name)) return &n;
  return nullptr;
}

// One story, so that the long first run is played no more than the two
// times its repeat needs.
TEST(VxSavesRun, SavedAfterATimeAttackAlikeTwiceLoadedBackAfterARestartAndSetAsideWhenDamaged) {
  saves_run a, b;
  const run_result one = a.run(kSaveScript), two = b.run(kSaveScript);
  ASSERT_TRUE(one.r.exited(0)) << one.r.out;
  const std::string printed = texts(one.trace);
  EXPECT_TRUE(in_order(printed, {"%ry1 Place", "%ryDATA LOAD/SAVE", "SAVE GHOST CAR DATA", "%ywGHOST CAR DATA",
                                 "%ywSAVED OK!"}))
      << printed;
  const long season = one.trace.find(" text %ywSEASON DATA\n");
  ASSERT_NE(season, long(std::string::npos)) << printed;
  EXPECT_NE(one.trace.find(" text %ywSAVED OK!\n", size_t(season)), std::string::npos) << "the season saved too";
  EXPECT_EQ(printed.find("HAS BEEN DETECTED"), std::string::npos) << printed;

  const std::vector<u8> file = bytes_of(a.pak);
  EXPECT_EQ(file.size(), 15436u) << "the file's head, two note heads, the ghost's 58 pages and the season's two";
  std::vector<gamea_pak_note> notes;
  ASSERT_TRUE(gamea_pak_parse(file, &notes));
  const gamea_pak_note* ghost = note_named(notes, VxGhostNoteName);
  const gamea_pak_note* record = note_named(notes, VxSeasonNoteName);
  ASSERT_TRUE(ghost && record);
  EXPECT_EQ(ghost->data.size(), size_t(VX_GHOST_NOTE));
  EXPECT_EQ(record->data.size(), size_t(VX_SEASON_NOTE));
  std::vector<u8> unpacked;
  ASSERT_TRUE(gamea_ghost_unpack(ghost->data, &unpacked));
  EXPECT_EQ(long(unpacked.size()), ghost_length(one.r.out)) << one.r.out;
  ASSERT_GE(unpacked.size(), 8u);
  EXPECT_EQ(unpacked[0], 2) << "the ghost's course";

  EXPECT_TRUE(one.trace == two.trace) << "the two runs' traces differ";
  EXPECT_TRUE(bytes_of(b.pak) == file) << "the two runs' pak files differ";

  // Started again on the first run's file.
  saves_run& s = a;
  const long length = ghost_length(one.r.out);

  // The season: the championship starts from the screen, no panel between.
  const run_result loaded = s.run(kLoadSeason);
  ASSERT_TRUE(loaded.r.exited(0)) << loaded.r.out;
  std::string shown = texts(loaded.trace, 340);
  EXPECT_TRUE(in_order(shown, {"%ryDATA LOAD/SAVE", "%ryFirst Season", "This Season:"})) << shown;
  EXPECT_EQ(shown.find("SAVED DATA NOT FOUND"), std::string::npos) << shown;

  // The ghost: time attack on the ghost's course, which plays it back whole.
  const run_result replay = s.run(kLoadGhost);
  ASSERT_TRUE(replay.r.exited(0)) << replay.r.out;
  shown = texts(replay.trace, 340);
  EXPECT_TRUE(in_order(shown, {"%ryTRACK SELECT", "%ryRing", "%ryCar Select"})) << shown;
  EXPECT_TRUE(has(replay.r.out, "Loading track 2 ")) << replay.r.out;
  EXPECT_TRUE(has(replay.r.out, "TRACK=2\nPLAYLIMIT=" + std::to_string(length) + "\n")) << replay.r.out;
  EXPECT_TRUE(bytes_of(s.pak) == file) << "loads leave the file as it was";

  // The magic damaged: the file is kept aside as it was, the season is not
  // found, and saving it writes a fresh file with the one note.
  std::vector<u8> damaged = file;
  damaged[0] ^= 0x20;
  std::ofstream(s.pak, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), long(damaged.size()));
  const run_result bad = s.run(kDamaged);
  ASSERT_TRUE(bad.r.exited(0)) << bad.r.out;
  EXPECT_TRUE(has(bad.r.out, "hlv: " + s.pak + " is damaged (no pak magic); kept as " + s.pak + ".bad\n"))
      << bad.r.out;
  EXPECT_TRUE(bytes_of(s.pak + ".bad") == damaged);
  shown = texts(bad.trace, 340);
  EXPECT_TRUE(in_order(shown, {"SAVED DATA NOT FOUND", "IN CONTROLLER PAK.", "%ywSEASON DATA", "%ywSAVED OK!"}))
      << shown;
  const std::vector<u8> fresh = bytes_of(s.pak);
  EXPECT_EQ(fresh.size(), 556u);
  ASSERT_TRUE(gamea_pak_parse(fresh, &notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(note_named(notes, VxSeasonNoteName));
}

}  // namespace
}  // namespace HLV_NS
