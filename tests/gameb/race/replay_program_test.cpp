// vexmoor64 on the race disc under the virtual clock, left alone in the main
// menu: after 90 s the front end hands over to the intro movie, which replays
// its ghost file on car 0 until its time limit and returns to the menus; a
// movie whose file fails its checksum returns at once. A time attack run
// loaded from a save slot through the time attack's load screen is raced
// against: its ghost car replays the saved records. A time attack raced to
// its finish saves its ghost through the save screen. The scripts mark the
// frames they reach; a first run finds them, two more dump the release data
// at the frame the replay is seen playing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gameb/net/carstate.h"
#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/replay.h"
#include "host/host.h"
#include "tests/fixtures/gameb_ghost.h"
#include "tests/fixtures/gameb_race_disc.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/race_script.h"
#include "tests/gameb/platform/run.h"
#include "tests/fixtures/file_bytes.h"

using namespace VX_NS;

namespace {

// Release addresses the rig's waits and dumps read.
constexpr uint32_t kBase = 0x10077000u;
constexpr uint32_t kMode = 0x10A1000Cu;      // the race rules' game mode word
constexpr uint32_t kLights = 0x10A1081Cu;    // the start lights' state (4: racing)
constexpr uint32_t kCount1 = 0x10A10824u;    // slot 1's record count
constexpr uint32_t kCursor1 = 0x10A10844u;   // slot 1's playback cursor
constexpr uint32_t kAppState = 0x10A10860u;  // 2: the game step runs, 4: the menus
constexpr uint32_t kCar0 = 0x10A20000u, kCarSize = 11552;
constexpr uint32_t kCarPos = 508, kCarRaceTime = 4468;  // offsets in a car record

constexpr uint32_t kRecords = 600;
constexpr uint32_t kPlaying = 150;  // the cursor the script waits for

// Main-menu texts for the script's waits.
const std::map<int, std::u16string> kTexts = {{1, u"MAIN MENU"}, {2, u"SINGLE PLAYER"}, {3, u"NETWORK"},
                                              {4, u"TIME ATTACK"}, {5, u"SINGLE RACE"}, {6, u"OPTIONS"},
                                              {7, u"CREDITS"}, {8, u"QUIT"}};
// The time attack's screens on the way from the main menu to a loaded run.
const std::map<int, std::u16string> kRunTexts = {
    {1, u"MAIN MENU"}, {2, u"SINGLE PLAYER"}, {3, u"NETWORK"},        {4, u"TIME ATTACK"}, {5, u"SINGLE RACE"},
    {6, u"OPTIONS"},   {7, u"CREDITS"},       {8, u"QUIT"},           {12, u"BACK"},       {19, u"CAR SELECTION"},
    {25, u"START"},    {30, u"CONTINUE"},     {106, u"TA MENU"},      {107, u"NEW RUN"},   {108, u"LOAD RUN"},
    {110, u"LOAD SLOT"}};

VxGhostSpec intro_spec() {
  VxGhostSpec s;
  s.hz = 30;  // the program's tick rate
  s.records = kRecords;
  return s;
}

// The movie's limit as the development image has it, as the bits a wait compares.
uint32_t limit_bits(float* limit) {
  dev_image_lift_once();
  *limit = g_vxRaceLimitMovie;
  uint32_t bits;
  memcpy(&bits, limit, 4);
  return bits;
}

std::string playing_script(uint32_t limit) {
  char s[1024];
  snprintf(s, sizeof s,
           "waittext SINGLE\n"
           "wait 0x%08X == 2 6000\n"  // the idle hand-over started a race
           "mark movie\n"
           "wait 0x%08X == 4 600\n"
           "wait 0x%08X >= %u 600\n"
           "mark playing\n"
           "wait 0x%08X == 4 600\n"  // the set-mode state: the menus again
           "mark menus\n"
           "wait 0x%08X > 0x%08X 1\n"  // car 0's race time is past the limit
           "waittext SINGLE 600\n"
           "mark back\n"
           "end\n",
           kAppState, kLights, kCursor1, kPlaying, kAppState, kCar0 + kCarRaceTime, limit);
  return s;
}

std::string damaged_script() {
  char s[512];
  snprintf(s, sizeof s,
           "waittext SINGLE\n"
           "wait 0x%08X == 2 6000\n"
           "mark movie\n"
           "wait 0x%08X == 4 30\n"
           "mark menus\n"
           "wait 0x%08X == 0 1\n"  // nothing was loaded into slot 1
           "waittext SINGLE 600\n"
           "mark back\n"
           "end\n",
           kAppState, kAppState, kCount1);
  return s;
}

struct MovieRun {
  RunResult result;
  std::map<std::string, unsigned long> marks;  // frame of each "mark NAME"
  std::vector<uint8_t> dump;
};

// Runs the script on the disc in dir at the virtual clock's step vclock;
// dump_at > 0 dumps the release data at that frame.
MovieRun run(const std::string& dir, const std::string& script, unsigned long dump_at,
             const std::vector<std::string>& args = {"gameMode4"}, const char* vclock = "10") {
  const std::string path = dir + "/movie.vxs";
  write_file(path, script.data(), script.size());
  std::vector<std::string> env = {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir + "/save", std::string("VX_VCLOCK=") + vclock,
                                  "VX_SCRIPT=" + path, "VX_SHOTS=" + dir + "/shots"};
  const std::string dump = dir + "/dump.bin";
  if (dump_at) env.push_back("VX_DUMP=" + std::to_string(dump_at) + ":" + dump);
  MovieRun r;
  r.result = run_program(VEXMOOR64, args, env, 240000);
  for (size_t at = 0; (at = r.result.err.find("script: frame ", at)) != std::string::npos; ++at) {
    unsigned long frame = 0;
    char name[32] = {};
    if (sscanf(r.result.err.c_str() + at, "script: frame %lu: mark %31s", &frame, name) == 2) r.marks[name] = frame;
  }
  if (dump_at) {
    r.dump = file_bytes(dump);
    remove(dump.c_str());
  }
  return r;
}

uint32_t word(const std::vector<uint8_t>& d, uint32_t addr) {
  uint32_t v = 0;
  if (addr >= kBase && addr - kBase + 4 <= d.size()) memcpy(&v, d.data() + (addr - kBase), 4);
  return v;
}

float real(const std::vector<uint8_t>& d, uint32_t addr) {
  const uint32_t w = word(d, addr);
  float f;
  memcpy(&f, &w, 4);
  return f;
}

// The state a dump holds of a replay, hashed: the car's body state and race
// time, slot 1's count and cursor, the mode and the lights.
uint64_t replay_hash(const std::vector<uint8_t>& d, uint32_t car) {
  std::vector<uint8_t> s;
  auto take = [&](uint32_t addr, uint32_t n) {
    if (addr < kBase || addr - kBase + n > d.size()) return;
    s.insert(s.end(), d.begin() + (addr - kBase), d.begin() + (addr - kBase + n));
  };
  take(car + kCarPos, 68);
  take(car + kCarRaceTime, 4);
  take(kCount1, 4);
  take(kCursor1, 4);
  take(kMode, 4);
  take(kLights, 4);
  EXPECT_EQ(s.size(), 68u + 5 * 4);
  return vx_fnv1a64(s.data(), uint32_t(s.size()));
}

struct Disc {
  std::string dir = make_temp_dir();
  explicit Disc(const std::map<int, std::u16string>& texts) { write_race_disc(dir, texts); }
  ~Disc() {
    if (!::testing::Test::HasFailure()) remove_tree(dir);
  }
};

}  // namespace

TEST(ReplayProgram, TheIdleMenusPlayTheIntroMovieToItsTimeLimit) {
  Disc disc(kTexts);
  const std::vector<uint8_t> file = vx_ghost_file(intro_spec());
  write_file(disc.dir + "/VarnIntro1.dat", file.data(), file.size());
  float limit = 0.0f;
  const std::string script = playing_script(limit_bits(&limit));
  ASSERT_GT(limit, 1.0f) << "the development image gives the movies a time limit";

  const MovieRun first = run(disc.dir, script, 0);
  ASSERT_EQ(first.result.status, 0) << first.result.err;
  ASSERT_EQ(first.marks.size(), 4u) << first.result.err;
  const unsigned long playing = first.marks.at("playing");
  EXPECT_LE(first.marks.at("back") - first.marks.at("menus"), 10u);

  MovieRun again[2];
  for (MovieRun& r : again) {
    r = run(disc.dir, script, playing);
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.marks, first.marks) << "each run reaches each mark at the same frame";
    ASSERT_EQ(r.dump.size(), size_t(0x118F0000u - kBase));
  }
  const std::vector<uint8_t>& d = again[0].dump;
  EXPECT_EQ(replay_hash(again[1].dump, kCar0), replay_hash(d, kCar0)) << "two runs dump the movie alike";

  // Car 0 stands at the decoded record the last tick applied: the cursor
  // moves on at the end of each tick.
  EXPECT_EQ(word(d, kMode), 4u);
  EXPECT_EQ(word(d, kLights), 4u);
  EXPECT_EQ(word(d, kCount1), kRecords);
  const uint32_t cursor = word(d, kCursor1);
  ASSERT_GE(cursor, kPlaying);
  ASSERT_LT(cursor, kRecords - 1) << "the movie ends by its time, not at its last record";
  VxCarState st;
  VxFixDecodeRecord_10007AA0(&st, reinterpret_cast<const VxReplayRec*>(file.data() + 40 + 24 * (cursor - 1)));
  EXPECT_NEAR(real(d, kCar0 + kCarPos), st.f[4], 0.05f);
  EXPECT_NEAR(real(d, kCar0 + kCarPos + 4), st.f[5], 0.05f);
  const float t = real(d, kCar0 + kCarRaceTime);
  EXPECT_GT(t, 0.0f);
  EXPECT_LT(t, limit) << "still playing";
}

TEST(ReplayProgram, AMovieWhoseFileFailsItsChecksumEndsAtOnce) {
  Disc disc(kTexts);
  std::vector<uint8_t> file = vx_ghost_file(intro_spec());
  file[60] ^= 1;
  write_file(disc.dir + "/VarnIntro1.dat", file.data(), file.size());
  const MovieRun r = run(disc.dir, damaged_script(), 0);
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  EXPECT_EQ(r.marks.size(), 3u) << r.result.err;
}

// A run saved in time attack slot 0 (the ghost builder's file, laid out as
// the ghost writer writes it, driven round the ring of track 0) is chosen on
// the time attack's load screen, whose go row then leads through the car
// selection to the race: the ghost car (car 1) stands at the decoded record
// the last tick applied, alike in two runs.
TEST(ReplayProgram, ARunLoadedFromASlotIsRacedAgainstItsGhost) {
  Disc disc(kRunTexts);
  VxGhostSpec spec;
  spec.hz = 30;
  spec.records = 900;
  spec.begin[0] = 0;
  const std::vector<uint8_t> file = vx_ghost_file(spec);
  mkdir((disc.dir + "/save").c_str(), 0755);
  write_file(disc.dir + "/save/timeattack0.grf", file.data(), file.size());
  // Main menu row 2, the load row, slot 0 (the list's first row), the go row,
  // the car selection's START and the race's start key.
  char script[1024];
  snprintf(script, sizeof script,
           "waittext SINGLE\npress DOWN\nsleep 2\npress DOWN\nsleep 2\npress RETURN\n"
           "waittext TA_MENU\nmouse 200 160\nclick\n"
           "waittext LOAD_SLOT\nsleep 3\nmouse 120 8\nclick\n"
           "wait 0x100ABDE8 == 0 5\nmark loaded\n"  // the run's track
           "mouse 200 298\nclick\nwaittext SELECTION\nmark selection\n"
           "mouse 200 300\nclick\nsleep 60\npress RETURN\n"
           "wait 0x%08X == 4 600\nmark go\n"
           "wait 0x%08X >= 100 600\nmark ghost\n"
           "sleep 10\nend\n",
           kLights, kCursor1);
  const MovieRun first = run(disc.dir, script, 0, {}, "1");
  ASSERT_EQ(first.result.status, 0) << first.result.err;
  ASSERT_EQ(first.marks.size(), 4u) << first.result.err;
  MovieRun again[2];
  for (MovieRun& r : again) {
    r = run(disc.dir, script, first.marks.at("ghost"), {}, "1");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.marks, first.marks);
    ASSERT_EQ(r.dump.size(), size_t(0x118F0000u - kBase));
  }
  const std::vector<uint8_t>& d = again[0].dump;
  const uint32_t car1 = kCar0 + kCarSize;
  EXPECT_EQ(replay_hash(again[1].dump, car1), replay_hash(d, car1)) << "two runs race the ghost alike";
  EXPECT_EQ(word(d, kMode), 2u) << "a time attack";
  EXPECT_EQ(word(d, kCount1), spec.records);
  const uint32_t cursor = word(d, kCursor1);
  ASSERT_GE(cursor, 100u);
  ASSERT_LT(cursor, spec.records);
  VxCarState st;
  VxFixDecodeRecord_10007AA0(&st, reinterpret_cast<const VxReplayRec*>(file.data() + 40 + 24 * (cursor - 1)));
  EXPECT_NEAR(real(d, car1 + kCarPos), st.f[4], 0.05f);
  EXPECT_NEAR(real(d, car1 + kCarPos + 4), st.f[5], 0.05f);
}

// A time attack raced to its finish (the shared script, 1 lap) goes on
// through the save screen: slot 0 (the list's first row) is named and the
// name field's RETURN writes the ghost through the save screen's commit. Two
// runs, and a third at another clock step, write the same records up to car
// 0's time, and the file loads back as the ghost.
TEST(ReplayProgram, ATimeAttackRacedToItsFinishSavesItsGhostFromTheSaveScreen) {
  Disc disc(vx_time_attack_texts());
  const std::vector<uint8_t> cfg = vx_one_lap_config(disc.dir);
  // The race's keys are let go at the finish: UP held would move the save
  // screen's selection. The name is typed as "ace".
  const std::string script = vx_time_attack_script() + [] {
    char s[512];
    snprintf(s, sizeof s,
             "release UP\nrelease LEFT\nwait 0x%08X == 7 900\nwaittext SAVE_RUN 600\nmark save\n"
             "sleep 5\nmouse 120 8\nclick\nsleep 5\n"
             "press A\nsleep 2\npress C\nsleep 2\npress E\nsleep 2\npress RETURN\nsleep 5\nmark saved\nend\n",
             kLights);
    return std::string(s);
  }();
  struct Saved {
    MovieRun run;
    std::vector<uint8_t> file;
  } runs[3];
  const char* const clock[3] = {"1", "1", "3"};
  for (int r = 0; r < 3; ++r) {
    // Each run saves into a folder of its own; the second dumps at the
    // frame the first finished.
    SCOPED_TRACE(r);
    const std::string save = disc.dir + "/save" + std::to_string(r);
    const std::string path = disc.dir + "/ta.vxs";
    write_file(path, script.data(), script.size());
    mkdir(save.c_str(), 0755);
    write_file(save + "/vexmoor.cfg", cfg.data(), cfg.size());
    std::vector<std::string> env = {"VX_CDROOT=" + disc.dir, "VX_SAVEDIR=" + save,
                                    std::string("VX_VCLOCK=") + clock[r], "VX_SCRIPT=" + path};
    const std::string dump = disc.dir + "/finish.dump";
    if (r == 1) env.push_back("VX_DUMP=" + std::to_string(runs[0].run.marks.at("finished")) + ":" + dump);
    MovieRun& m = runs[r].run;
    m.result = run_program(VEXMOOR64, {"cPlayers1"}, env, 600000);
    const std::string& err = m.result.err;
    ASSERT_EQ(m.result.status, 0) << err.substr(err.size() > 6000 ? err.size() - 6000 : 0);
    for (size_t at = 0; (at = err.find("script: frame ", at)) != std::string::npos; ++at) {
      unsigned long frame = 0;
      char name[32] = {};
      if (sscanf(err.c_str() + at, "script: frame %lu: mark %31s", &frame, name) == 2) m.marks[name] = frame;
    }
    ASSERT_EQ(m.marks.size(), 3u) << err.substr(err.size() > 6000 ? err.size() - 6000 : 0);
    if (r == 1) {
      EXPECT_EQ(m.marks, runs[0].run.marks) << "each run reaches each mark at the same frame";
      m.dump = file_bytes(dump);
    }
    runs[r].file = file_bytes(save + "/timeattack0.grf");
    ASSERT_GT(runs[r].file.size(), 40u + 24u + 152u) << "the ghost was saved into slot 0";
  }
  // Car 0's time at its finish, in ticks of the program's 30 Hz.
  const std::vector<uint8_t>& d = runs[1].run.dump;
  ASSERT_EQ(d.size(), size_t(0x118F0000u - kBase));
  EXPECT_EQ(word(d, kCar0 + 4384), 1u) << "laps done";
  const float total = real(d, kCar0 + 4396 + 14 * 4);
  ASSERT_GT(total, 3.0f);
  const uint32_t n = uint32_t(std::lround(total * 30.0f));

  // The file: the writer's layout, as many records as its length says, more
  // than n (recording goes on past the finish); the first n alike in both runs.
  const std::vector<uint8_t>& f = runs[0].file;
  uint32_t length;
  memcpy(&length, f.data() + 8, 4);
  ASSERT_GT(length, 28u);
  const uint32_t count = (length - 28) / 24;
  ASSERT_EQ(length, 28 + 24 * count);
  ASSERT_EQ(f.size(), 40 + size_t(count) * 24 + 152);
  EXPECT_GT(count, n);
  const uint64_t hash = vx_fnv1a64(f.data() + 40, n * 24);
  for (int r = 1; r < 3; ++r) {
    ASSERT_GE(runs[r].file.size(), 40 + size_t(n) * 24) << r;
    EXPECT_EQ(vx_fnv1a64(runs[r].file.data() + 40, n * 24), hash) << (r == 1 ? "two runs alike" : "at clock step 3");
  }
  EXPECT_EQ(f[24], 0) << "track 0";
  EXPECT_EQ(f[31], 0) << "weather 0";
  int32_t laps;
  memcpy(&laps, f.data() + f.size() - 128 - 4, 4);
  EXPECT_EQ(laps, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data() + f.size() - 128), "ace") << "the typed name";

  // The records are car 0's states: on the square, moving.
  dev_image_lift_once();
  const auto* recs = reinterpret_cast<const VxReplayRec*>(f.data() + 40);
  float first[2] = {}, far = 0.0f;
  for (uint32_t k = 0; k < n; k += 30) {
    VxCarState st;
    VxFixDecodeRecord_10007AA0(&st, recs + k);
    EXPECT_TRUE(st.f[4] > 0.0f && st.f[4] < 2048.0f && st.f[5] > 0.0f && st.f[5] < 2048.0f) << k;
    if (k == 0) first[0] = st.f[4], first[1] = st.f[5];
    far = std::max(far, std::hypot(st.f[4] - first[0], st.f[5] - first[1]));
  }
  EXPECT_GT(far, 30.0f) << "the car drove";

  // The ghost reader gives the records back into slot 1.
  setenv("VX_CDROOT", disc.dir.c_str(), 1);
  setenv("VX_SAVEDIR", (disc.dir + "/save0").c_str(), 1);
  host_init(0, nullptr);
  ASSERT_EQ(VxGhostLoad("TimeAttack0.grf", 0), 1);
  ASSERT_EQ(uint32_t(g_VxReplayCount[1]), count);
  EXPECT_EQ(memcmp(VxReplayGetBuf2(), f.data() + 40, size_t(count) * 24), 0);
  EXPECT_EQ(g_aVxRaceBeginRec[0], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(g_aVxRaceCar[0].tail), "ace");
  EXPECT_EQ(g_aVxRaceCar[0].settings[5], 1) << "laps";
}
