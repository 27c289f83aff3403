// A whole time-attack race, headless in check mode on a synthetic data file:
// a test-only front end installs the race mode as car select would, and the
// input script holds accelerate with the stick to one side, so that the car
// circles the ring through the four gates until three laps are done.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_results.h"
#include "tests/fixtures/gamea_first_race.h"
#include "tests/gamea/console/child.h"
#include "tests/gamea/frontend/front_harness.h"
#include "tests/gamea/race/race_run.h"

#define D_8028ADF8 HLV_GLOBAL(HLV_NS::u64, 0x8028ADF8, 0x8028ADF8)  // game clock, console counts

namespace HLV_NS {
namespace {

constexpr s32 kMaxFrames = 3000;

// The car, entity and player records, the result store, the ghost and the clock.
uint64_t race_hash() {
  uint64_t h = kRaceHashBasis;
  h = race_fnv(h, D_8031B760, sizeof(VxVehicle) * VX_CARS);
  h = race_fnv(h, D_803239A0, sizeof(VxEntity) * VX_ENTITIES);
  h = race_fnv(h, D_80324300, sizeof(VxPlayerRecord) * VX_PLAYERS);
  h = race_fnv(h, D_80315D60, 8);
  h = race_fnv(h, D_80315D68, 8);
  h = race_fnv(h, D_80315D78, 40);
  h = race_fnv(h, D_80315DA0, 8);
  h = race_fnv(h, D_80315DA8, 8);
  h = race_fnv(h, &D_80270790, 4);
  const s32 len = D_80270784;
  h = race_fnv(h, &D_80270784, 4);
  if (len > 0 && len <= s32(VX_REC_SIZE)) h = race_fnv(h, hlv_rdram_span(VX_GHOST_STORE, u32(len)), size_t(len));
  h = race_fnv(h, &D_8028ADF8, 8);
  h = race_fnv(h, &D_8028AAD4, 4);
  return h;
}

// The test's front end: a time-attack race on the fixture's course for one
// human with car kind 0, no stored ghost (as the boot leaves it).
void first_race_front(const gamea_first_race& race) {
  VxPlayerRecord& r = D_80324300[0];
  r.steer_setting = 0, r.auto_box = 1, r.tyres = 2, r.suspension = 1, r.control_layout = 0;
  D_8026FF18 = 2;
  D_8026FF08 = 1;
  D_8028B940 = race.course;
  D_80270788 = 0;
  D_802707C8 = 0;
  D_80270784 = 8;
  D_8031B760[0].kind = D_8031B760[0].kind_shown = 0;
  VxModeSet(VxRaceTick);
}

// Runs the race to its mode change and notes what it did:
//   states S beeps B ticks T results R          the script's states in order,
//                                               ticks up to the ghost's store
//   laps L finished F place P best I time T     car 0 at the end
//   lap I P REST                                each lap time and the rest carried
//   store time T laps L best I same S saved V   the result store of player 0
//   ghost N header H pairs K first F            the stored ghost recording
//   hash H
void run_race(const gamea_first_race& race) {
  race_boot_state();
  first_race_front(race);
  std::string states;
  s32 laps = 0, f = 0, ticks = -1;
  for (; f < kMaxFrames && VxModeIs(VxRaceTick); ++f) {
    front_frame(VxModeRun);
    const VxVehicle& c = D_8031B760[0];
    if (states.empty() || states.back() != char('0' + D_80315E78)) states += char('0' + D_80315E78);
    if (ticks < 0 && D_80315E78 > VX_ST_RACING) ticks = f + 1;
    if (c.laps != laps && c.laps > 0 && c.laps <= 5) {
      laps = c.laps;
      front_note("lap %d %.6f %.6f", laps, double(c.lapTimeFinal[laps - 1]), double(c.lap_time));
    }
  }
  const VxVehicle& c = D_8031B760[0];
  const VxEntity& e = D_803239A0[0];
  front_note("states %s beeps %d ticks %d results %d", states.c_str(), D_802F7EF4, ticks, VxModeIs(VxResultsRun));
  front_note("laps %d finished %d place %d best %d time %.6f", c.laps, (e.flags & VX_ENT_DONE) != 0, c.place,
             c.word3996, double(c.race_time));
  const bool same_laps = memcmp(D_80315D78, c.lapTimeFinal, 12) == 0;
  front_note("store time %.6f laps %d best %d same %d saved %d", double(D_80315D68[0]), D_80315DA8[0], D_80315DA0[0],
             same_laps, D_80270790);
  const s32 len = D_80270784;
  const u8* g = static_cast<const u8*>(hlv_rdram_span(VX_GHOST_STORE, VX_REC_SIZE));
  std::string header;
  for (s32 i = 0; i < 8; ++i) header += std::to_string(g[i]) + (i < 7 ? "," : "");
  std::map<std::pair<u8, u8>, s32> pairs;
  for (s32 i = 8; i + 1 < len && len <= s32(VX_REC_SIZE); i += 2) ++pairs[{g[i], g[i + 1]}];
  front_note("ghost %d header %s pairs %zu first %d,%d", len, header.c_str(), pairs.size(), len > 9 ? g[8] : -1,
             len > 9 ? g[9] : -1);
  front_note("hash %016llx", static_cast<unsigned long long>(race_hash()));
}

// The value after key in the n-th line (0-based) starting with word, "" when none.
std::string field(const std::string& out, const std::string& word, const std::string& key, int n = 0) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(word + " ", 0) != 0 || n-- > 0) continue;
    std::istringstream w(line);
    std::string k, v;
    while (w >> k)
      if (k == key && w >> v) return v;
    return "";
  }
  return "";
}

// The lines starting with "lap " of the n-th race.
std::vector<std::pair<double, double>> lap_lines(const std::string& out, int n) {
  std::vector<std::pair<double, double>> laps;
  std::istringstream in(out);
  std::string line;
  int race = 0;
  while (std::getline(in, line)) {
    if (line.rfind("hash ", 0) == 0) ++race;
    double p, rest;
    int i;
    if (race == n && sscanf(line.c_str(), "lap %d %lf %lf", &i, &p, &rest) == 3) laps.push_back({p, rest});
  }
  return laps;
}

// Two races in a forked child of this process writing the trace file.
child_run two_races(const std::string& trace) {
  const gamea_first_race race;
  hlv_romdata_image img;
  race.write(img);
  return front_run(img, "0 A 40\n", [&] {
    run_race(race);
    run_race(race);
  }, trace);
}

constexpr const char* kTest = "VxFirstRace.TimeAttackRunsThreeLapsAndRunsAlike";
constexpr const char* kExecTrace = "HLV_FIRST_RACE_TRACE";

// The same two races in a separately started program: this test binary run
// again with only this test, which then runs them alone and prints the notes.
child_run two_races_exec(const std::string& trace) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {-1, "readlink /proc/self/exe failed"};
  self[n] = 0;
  return run_program({self, std::string("--gtest_filter=") + kTest}, {std::string(kExecTrace) + "=" + trace}, 120);
}

constexpr u32 kDemoRom = HLV_BY_BUILD(0xAD400u, 0xADB30u);  // the first demo's recording

// A recording of n bytes: the header (course, car kind, the five settings)
// and the stick and accelerate pair of each tick.
std::vector<u8> recording(u32 n, u8 course, u8 kind) {
  std::vector<u8> r(n, 0);
  const u8 head[8] = {course, kind, 2, 1, 2, 1, 0, 0};
  memcpy(r.data(), head, n < 8 ? n : 8);
  for (u32 i = 8; i + 1 < n; i += 2) r[i] = 40, r[i + 1] = 1;
  return r;
}

}  // namespace

// Start lights with four beeps, three laps through the four gates, the
// result state and the fade-out into the results; lap times cut to
// hundredths with the rest carried into the next lap; the ghost recording of
// 8 header bytes and one pair per tick kept as the new record. Two races in
// one process and the same two in a separately started program (its own
// address-space layout) hash alike, and the two write the same trace.
TEST(VxFirstRace, TimeAttackRunsThreeLapsAndRunsAlike) {
  if (const char* trace = getenv(kExecTrace)) {
    const child_run r = two_races(trace);
    fputs(r.out.c_str(), stdout);
    ASSERT_TRUE(r.exited(0));
    return;
  }
  temp_folder dir;
  child_run runs[2];
  std::string traces[2];
  for (int i = 0; i < 2; ++i) {
    const std::string trace = dir.path + "/trace" + std::to_string(i) + ".txt";
    runs[i] = i == 0 ? two_races(trace) : two_races_exec(trace);
    ASSERT_TRUE(runs[i].exited(0)) << runs[i].out;
    traces[i] = file_text(trace);
  }
  const std::string& out = runs[0].out;
  EXPECT_EQ(field(out, "states", "states"), "01234567") << out;
  EXPECT_EQ(field(out, "states", "beeps"), "4");
  EXPECT_EQ(field(out, "states", "results"), "1") << "the results follow a saved time attack";
  EXPECT_EQ(field(out, "laps", "laps"), "3");
  EXPECT_EQ(field(out, "laps", "finished"), "1");
  EXPECT_EQ(field(out, "laps", "place"), "0");

  const auto laps = lap_lines(out, 0);
  ASSERT_EQ(laps.size(), 3u) << out;
  double sum = 0, best = 1e9;
  int best_i = -1;
  for (size_t i = 0; i < laps.size(); ++i) {
    const double p = laps[i].first, rest = laps[i].second;
    EXPECT_GT(p, 5.0) << "a lap of the ring takes seconds";
    EXPECT_NEAR(p * 100, std::round(p * 100), 1e-3) << "lap " << i << " in hundredths";
    EXPECT_GE(rest, 0.0) << i;
    EXPECT_LT(rest, 0.01) << i;
    sum += p;
    if (p < best) best = p, best_i = int(i);
  }
  EXPECT_EQ(laps[2].second, 0.0) << "the finish ends the lap clock";
  EXPECT_NEAR(std::stod(field(out, "laps", "time")), sum, 2e-3) << "the race time is the laps' sum";
  EXPECT_EQ(field(out, "laps", "best"), std::to_string(best_i));
  EXPECT_EQ(field(out, "store", "time"), field(out, "laps", "time")) << "the result store holds the race";
  EXPECT_EQ(field(out, "store", "laps"), "3");
  EXPECT_EQ(field(out, "store", "best"), std::to_string(best_i));
  EXPECT_EQ(field(out, "store", "same"), "1") << "and its lap times";
  EXPECT_EQ(field(out, "store", "saved"), "1");

  const int ticks = std::stoi(field(out, "states", "ticks"));
  EXPECT_EQ(std::stoi(field(out, "ghost", "ghost")), 8 + 2 * ticks) << out;
  EXPECT_EQ(field(out, "ghost", "header"), "4,0,0,1,2,1,0,0") << "course, car kind and the settings";
  EXPECT_EQ(field(out, "ghost", "first"), "40,1") << "the stick and the accelerate bit";
  EXPECT_EQ(field(out, "ghost", "pairs"), "1") << "held alike on every tick";

  const std::string hash = field(out, "hash", "hash");
  EXPECT_EQ(hash.size(), 16u);
  EXPECT_EQ(field(out, "hash", "hash", 1), hash) << "the second race of the process";
  EXPECT_EQ(field(runs[1].out, "hash", "hash"), hash) << "the other program";
  EXPECT_EQ(field(runs[1].out, "hash", "hash", 1), hash);
  EXPECT_NE(traces[0].find(" gfx "), std::string::npos) << "each frame's display list leaves its fingerprint";
  EXPECT_TRUE(traces[0] == traces[1]) << "the two processes' traces differ";
}

}  // namespace HLV_NS

namespace HLV_NS {

// The race set-up takes a recording to play only when it fits its 61,440-byte
// buffer and names a course and car kind of the tables: the first demo from
// the cartridge (which also sets the course), and the stored ghost of a time
// attack, which must also be of this course. One of another course or
// kind plays nothing and says "WRONG TRACK".
TEST(VxFirstRace, RecordingsThatDoNotFitOrNameNoCourseAreNotPlayed) {
  struct Case {
    const char* what;
    bool demo;
    u32 size;
    u8 course, kind;
    bool played;
  } cases[] = {
      {"demo", true, 108, 4, 0, true},
      {"demo filling the buffer", true, VX_REC_SIZE, 4, 0, true},
      {"demo one byte too large", true, VX_REC_SIZE + 1, 4, 0, false},
      {"demo of course 10", true, 108, 10, 0, false},
      {"demo of a kind past the table", true, 108, 4, VX_KINDS, false},
      {"ghost", false, 108, 4, 0, true},
      {"ghost filling the buffer", false, VX_REC_SIZE, 4, 0, true},
      {"ghost one byte too large", false, VX_REC_SIZE + 1, 4, 0, false},
      {"ghost of course 10", false, 108, 10, 0, false},
      {"ghost of a kind past the table", false, 108, 4, VX_KINDS, false},
      {"ghost of another course", false, 108, 5, 0, false},
  };
  const gamea_first_race race;
  for (const Case& c : cases) {
    hlv_romdata_image img;
    race.write(img);
    const std::vector<u8> rec = recording(c.size, c.course, c.kind);
    if (c.demo) img.packed(kDemoRom, rec);
    const child_run r = front_run(img, "0 A 40\n", [&] {
      race_boot_state();
      first_race_front(race);
      if (c.demo) {
        D_8026FF18 = 4, D_8026FF1C = 0;
        D_8028B940 = c.played ? 0 : race.course;  // a played demo sets the course
      } else {
        memcpy(hlv_rdram_span(VX_GHOST_STORE, VX_REC_SIZE), rec.data(), c.size < VX_REC_SIZE ? c.size : VX_REC_SIZE);
        D_80270784 = s32(c.size);
      }
      setenv("HLV_LOG", "1", 1);
      front_frame(VxModeRun);
      unsetenv("HLV_LOG");
      const VxVehicle& car = D_8031B760[c.demo ? 0 : 1];
      const auto* pad = static_cast<const VxPadState*>(hlv_rdram_span(car.pad, sizeof(VxPadState)));
      front_note("play %u end %d course %d", pad ? pad->play_buf : 1u, pad ? pad->play_end : -1, D_8028B940);
    });
    ASSERT_TRUE(r.exited(0)) << c.what << "\n" << r.out;
    EXPECT_EQ(field(r.out, "play", "play"), c.played ? std::to_string(u32(VX_GHOST_BUF)) : "0") << c.what << "\n" << r.out;
    if (c.played) {
      EXPECT_EQ(field(r.out, "play", "end"), std::to_string(c.size)) << c.what;
    }
    EXPECT_EQ(field(r.out, "play", "course"), std::to_string(race.course)) << c.what;
    const bool wrong = r.out.find("WRONG TRACK") != std::string::npos;
    if (c.played) {
      EXPECT_FALSE(wrong) << c.what << "\n" << r.out;
    }
    if (c.course != race.course || c.kind >= VX_KINDS) {
      EXPECT_TRUE(wrong) << c.what << "\n" << r.out;
    }
  }
}

}  // namespace HLV_NS
