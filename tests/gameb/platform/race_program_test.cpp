// vexmoor64 races: a time attack on the race disc's ring track reached
// through the menus by a script, driven through the keyboard bindings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/race/race.h"
#include "tests/fixtures/gameb_race_disc.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/race_script.h"
#include "tests/gameb/platform/run.h"
#include "tests/fixtures/file_bytes.h"

namespace {

// Release addresses of the race state (the lift manifest's rows).
constexpr uint32_t kFinished = 0x10A10818u, kLights = 0x10A1081Cu, kCars = 0x10A20000u;
constexpr uint32_t kBeginRec = 0x10A10870u, kBeginLen = 0x10A10880u, kCtl = 0x10A10890u;
// Frames between the dumps of a run that dumps every so often.
constexpr int kEvery = 100;
constexpr uint32_t kDumpBase = 0x10077000u;
// Car 0's fields: the body's state, previous and integrated states (the
// body's other words hold pointers), lap data (12 lap times, best, its lap,
// total, bonus, distance, place), race time, path distance.
constexpr uint32_t kBodyState = 508, kBodyPrev = 664, kBodyInteg = 732, kStateSize = 68;
constexpr uint32_t kLapData = 4396, kRaceTime = 4468, kPathDist = 4476;

// The time attack raced to its finish; then the race runs out its lights
// and leaves for the menus.
std::string race_script(bool late = false) {
  char s[256];
  snprintf(s, sizeof s, "sleep %d\nwait 0x%08X == 7 900\nwaittext BACK 600\nmark menus\nend\n", kEvery, kLights);
  return vx_time_attack_script(late) + s;
}

struct Race {
  std::string dir = make_temp_dir();
  int runs = 0;
  // Each run saves into a folder of its own (a saved configuration would
  // change the next run's menus).
  // dump: "VX_DUMP=F:path" or "VX_DUMP_EVERY=N:folder".
  RunResult run(const std::string& script, const std::string& dump, int vclock = 1) {
    write_file(dir + "/race.vxs", script.data(), script.size());
    const std::string save = dir + "/save" + std::to_string(runs++);
    mkdir(save.c_str(), 0755);
    write_file(save + "/vexmoor.cfg", cfg.data(), cfg.size());
    const std::vector<std::string> env = {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + save,
                                          "VX_VCLOCK=" + std::to_string(vclock), "VX_LOG=1",
                                          "VX_SCRIPT=" + dir + "/race.vxs", dump};
    return run_program(VEXMOOR64, {"cPlayers1"}, env, 600000);
  }
  // The player's saved configuration: the defaults with 1 lap chosen last
  // (a new time attack takes its laps from it).
  std::vector<uint8_t> cfg;
  // The race disc with the texts of the screens on the way.
  Race() {
    cfg = vx_one_lap_config(dir);
    write_race_disc(dir, vx_time_attack_texts());
  }
  ~Race() {
    if (!::testing::Test::HasFailure()) remove_tree(dir);
  }
};

// The script frame a command ran at ("script: frame N: name").
long frame_of(const std::string& err, const std::string& name) {
  const std::string tail = ": " + name + "\n";
  const size_t at = err.find(tail);
  if (at == std::string::npos) return -1;
  const size_t from = err.rfind("script: frame ", at);
  return from == std::string::npos ? -1 : strtol(err.c_str() + from + 14, nullptr, 10);
}

// Car 0's race state in a dump: lap data, race time, body states, path distance,
// the finished count and the lights.
std::vector<uint8_t> race_state(const std::vector<uint8_t>& dump) {
  std::vector<uint8_t> s;
  const auto take = [&](uint32_t addr, uint32_t n) {
    const uint32_t at = addr - kDumpBase;
    if (uint64_t(at) + n <= dump.size()) s.insert(s.end(), dump.begin() + at, dump.begin() + at + n);
  };
  take(kCars + kLapData, 18 * 4);
  take(kCars + kRaceTime, 4);
  for (uint32_t at : {kBodyState, kBodyPrev, kBodyInteg}) take(kCars + at, kStateSize);
  take(kCars + kPathDist, 4);
  take(kFinished, 4);
  take(kLights, 4);
  return s;
}

float f32_at(const std::vector<uint8_t>& dump, uint32_t addr) {
  float v = 0.0f;
  if (addr - kDumpBase + 4u <= dump.size()) memcpy(&v, dump.data() + (addr - kDumpBase), 4);
  return v;
}

int32_t i32_at(const std::vector<uint8_t>& dump, uint32_t addr) {
  int32_t v = 0;
  if (addr - kDumpBase + 4u <= dump.size()) memcpy(&v, dump.data() + (addr - kDumpBase), 4);
  return v;
}

// What the finish freezes in a dump: car 0's lap data and the finished count.
uint64_t frozen(const std::vector<uint8_t>& dump) {
  const std::vector<uint8_t> s = race_state(dump);
  std::vector<uint8_t> f(s.begin(), s.begin() + 18 * 4);
  f.insert(f.end(), s.end() - 8, s.end() - 4);
  return VX_NS::vx_fnv1a64(f.data(), uint32_t(f.size()));
}

// A run that dumps every kEvery frames into its own folder: its finish frame
// and what the finish froze, from the first dump at or after that frame.
struct Frozen {
  long finished = -1;
  uint64_t hash = 0;
  int32_t clock = 0;  // the virtual clock at the race's last tick
};
Frozen frozen_run(Race& race, const std::string& script, int vclock) {
  const std::string dumps = race.dir + "/every" + std::to_string(race.runs);
  mkdir(dumps.c_str(), 0755);
  const RunResult run = race.run(script, "VX_DUMP_EVERY=" + std::to_string(kEvery) + ":" + dumps, vclock);
  Frozen r;
  EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 6000 ? run.err.size() - 6000 : 0);
  r.finished = frame_of(run.err, "mark finished");
  if (r.finished <= 0) return r;
  char name[32];
  snprintf(name, sizeof name, "/%06ld.bin", (r.finished + kEvery - 1) / kEvery * kEvery);
  const std::vector<uint8_t> dump = file_bytes(dumps + name);
  EXPECT_FALSE(dump.empty()) << name;
  EXPECT_EQ(i32_at(dump, kFinished), 1) << "still the finished race";
  r.hash = frozen(dump);
  r.clock = i32_at(dump, kCtl + 4 * 10);
  remove_tree(dumps);
  return r;
}

}  // namespace

// Car 0, held at full left lock with UP, circles through the gates, races
// its lap and finishes first with its lap time and the ghost record; the
// race then runs out its lights and leaves. Two runs dumped at the script
// frame the finish wait ended hold the same race state. With the clock
// moving 3 ms a read the race, counted in ticks, is the same (a frame is one
// race step, so the finish comes at the same frame): what the finish froze
// is equal; UP held late changes it.
TEST(Vexmoor64Race, ATimeAttackDrivenThroughTheBindingsFinishesTheSameEachRun) {
  Race race;
  const std::string script = race_script();
  const Frozen first = frozen_run(race, script, 1);
  ASSERT_GT(first.finished, 0);
  const long finished = first.finished;

  std::vector<uint8_t> states[2];
  for (int r = 0; r < 2; ++r) {
    const std::string path = race.dir + "/finish" + std::to_string(r) + ".dump";
    const RunResult run = race.run(script, "VX_DUMP=" + std::to_string(finished) + ":" + path);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(frame_of(run.err, "mark finished"), finished) << "the same frames each run";
    const std::vector<uint8_t> dump = file_bytes(path);
    ASSERT_FALSE(dump.empty());
    states[r] = race_state(dump);
    ASSERT_EQ(states[r].size(), 18u * 4 + 4 + 3 * kStateSize + 4 + 4 + 4);
    EXPECT_EQ(frozen(dump), first.hash) << "frozen at the finish";
    if (r) continue;
    EXPECT_NE(run.err.find("fopen(track0.trk, rb)"), std::string::npos);
    EXPECT_GT(frame_of(run.err, "mark menus"), finished) << "the race left for the menus";
    // Finished first on its lap, and the lights moved on past their one-tick
    // state 5 (every player finished): the lap time in hundredths, noted as
    // the best and the total.
    const auto lap = [&](int k) { return f32_at(dump, kCars + kLapData + 4 * k); };
    EXPECT_EQ(i32_at(dump, kFinished), 1);
    EXPECT_EQ(i32_at(dump, kLights), 6);
    EXPECT_EQ(i32_at(dump, kCars + 4384), 1) << "laps done";
    EXPECT_EQ(lap(17), 0.0f) << "first place";
    EXPECT_GT(lap(0), 3.0f);
    EXPECT_NEAR(lap(0) * 100.0f, std::round(lap(0) * 100.0f), 0.01f);
    EXPECT_EQ(lap(1), 0.0f);
    EXPECT_EQ(lap(12), lap(0));
    EXPECT_NEAR(lap(14), lap(0), 0.05f);
    EXPECT_NEAR(f32_at(dump, kCars + kRaceTime), lap(14), 0.05f);
    // The result is the next time attack's ghost record: the recorder's
    // 8-byte header (track 0, weather 0) and 8 zeros.
    const uint8_t* rec = dump.data() + (kBeginRec - kDumpBase);
    EXPECT_EQ(i32_at(dump, kBeginLen), 16);
    EXPECT_EQ(rec[0], 0) << "track";
    EXPECT_EQ(rec[7], 0) << "weather";
    for (int k = 8; k < 16; ++k) EXPECT_EQ(rec[k], 0) << k;
  }
  EXPECT_EQ(VX_NS::vx_fnv1a64(states[0].data(), uint32_t(states[0].size())),
            VX_NS::vx_fnv1a64(states[1].data(), uint32_t(states[1].size())));

  const Frozen vclock3 = frozen_run(race, script, 3);
  ASSERT_GT(vclock3.finished, 0);
  EXPECT_NE(vclock3.clock, first.clock) << "another clock";
  EXPECT_EQ(vclock3.hash, first.hash) << "the same race in ticks";
  const Frozen late = frozen_run(race, race_script(true), 1);
  ASSERT_GT(late.finished, 0);
  EXPECT_NE(late.hash, first.hash) << "UP held 15 frames late";
}


