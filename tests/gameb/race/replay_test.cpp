// Replay buffers and ghost files: recording into the slot's next record, the
// counts and cursors at both tick rates with the half-record blend, seeking,
// full and empty slots, cars beyond the eight slots; ghost files written by
// the ghost writer and by the builder, at both rates and in the old layout,
// and the damaged files that must change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/frontend/frontend.h"
#include "gameb/net/carstate.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/season.h"
#include "gameb/race/car.h"
#include "gameb/race/racestep.h"
#include "gameb/race/replay.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_ghost.h"
#include "tests/gameb/platform/files_fixture.h"
#include "tests/gameb/race/race_fixture.h"

using namespace VX_NS;

namespace {

// Records reach the numbered slots in two ways: fill() copies built ones in, and VxReplayRecord
// writes a car's own. VxReplayAdvance then moves the counts and cursors by one tick, and
// VxReplayApply or VxReplayApplyCar puts the record under the cursor into a car's body. All of
// this state is global, so SetUp resets the tick rate, mode, pause, counts and cursors before each
// test. The ghost tests further down put a file in a test folder, load it and look at slot 1 and
// the race globals it sets.
struct Replay : RaceTest {
  uint32_t saved_hz = 0;
  void SetUp() override {
    RaceTest::SetUp();
    vx_test_codec_tuning();
    saved_hz = s_tick_hz;
    s_tick_hz = 30;
    g_vxRaceRules[3] = 1;
    g_VxX06909B4 = 0;
    g_vxRaceCtl[VX_RC_REPLAY] = 0;
    g_VxX18ABAD0 = 0;
    // A rate of 0 means that the slot runs at the tick rate, one record a tick; lu_replay_slot_hz
    // stores a rate only when it differs.
    for (int32_t k = 0; k < VX_REPLAY_SLOTS; ++k) g_VxReplayCount[k] = 0, g_aVxReplayHz[k] = 0;
    VxReplayRewind();
    g_VxReplayOn = 0;
    for (int k = 0; k < 16; ++k) {
      memset(&g_aVxRaceCar[k], 0, sizeof(VxCar));
      g_aVxRaceCar[k].index = k;
      // The clear above leaves an all-zero quaternion, which is no rotation; a real part of 1
      // makes it the identity.
      g_aVxRaceCar[k].body.state.q[0] = 1.0f;
    }
  }
  void TearDown() override { s_tick_hz = saved_hz; }

  // Slot k holds the builder's records of spec s.
  static void fill(int32_t k, const VxGhostSpec& s) {
    // Sets no rate, so a test that wants one calls lu_replay_slot_hz itself. The copy has no bound
    // of its own: s.records must not exceed VX_REPLAY_RECS.
    const std::vector<uint8_t> r = vx_ghost_records(s);
    memcpy(vx_replay_slot(k), r.data(), r.size());
    g_VxReplayCount[k] = int32_t(s.records);
  }
  // Expected values go through the codec as well, so they carry the same rounding as the played
  // ones and can be compared closely. In the decoded state f[4] is the x position.
  static VxCarState decoded(int32_t k, int32_t i) {
    VxCarState s;
    VxFixDecodeRecord_10007AA0(&s, vx_replay_slot(k) + i);
    return s;
  }
  static const float* pos(int k) { return g_aVxRaceCar[k].body.state.pos; }
};

TEST_F(Replay, ThirtyHertzSlotOnASixtyHertzTickStepsHalfARecordAndBlends) {
  s_tick_hz = 60;
  // In this mode a single advance both counts a new record in slot 0 and moves the playback cursor
  // of slot 1.
  g_vxRaceRules[3] = 2;
  VxGhostSpec s;
  s.records = 3000;
  fill(1, s);
  lu_replay_slot_hz(1, 30);
  EXPECT_EQ(g_aVxReplayHz[1], 30);
  VxSet_1006AA90();
  // Pairs of cursor and half flag after each tick. 30 records a second at 60 ticks is half a
  // record a tick, so the first advance stays on record 0 and only sets the half flag.
  const int32_t want[4][2] = {{0, 1}, {1, 0}, {1, 1}, {2, 0}};
  float vel[4];
  for (int t = 0; t < 4; ++t) {
    VxReplayAdvance();
    ASSERT_EQ(g_aVxReplayCursor[1], want[t][0]) << "tick " << t;
    ASSERT_EQ(g_aVxReplayHalf[1], want[t][1]) << "tick " << t;
    VxReplayApply(&g_aVxRaceCar[1], 1);
    const VxCarState a = decoded(1, want[t][0]), b = decoded(1, want[t][0] + 1);
    // On a half step the position lies midway between the record under the cursor and the next
    // one; on a whole step the next record plays no part.
    const float x = want[t][1] ? a.f[4] + 0.5f * (b.f[4] - a.f[4]) : a.f[4];
    EXPECT_FLOAT_EQ(pos(1)[0], x) << "tick " << t;
    const float* v = g_aVxRaceCar[1].body.state.vel;
    vel[t] = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  }
  // Whole and half steps give the same speed: the rate doubles with the blend.
  for (int t = 1; t < 4; ++t) EXPECT_NEAR(vel[t], vel[0], 0.02f * vel[0]) << "tick " << t;
  // The formula spreads a path of 2 * pi * 300 over 3000 records, about 0.628 a record; at 30
  // records a second that is about 18.85. Taking the 60 Hz tick for the record rate would double
  // it.
  EXPECT_NEAR(vel[0], 2.0f * 3.14159f * 300.0f / 3000.0f * 30.0f, 1.0f);
  // Slot 0 counts the player's records meanwhile; the others do not move.
  EXPECT_EQ(g_VxReplayCount[0], 4);
  EXPECT_EQ(g_VxReplayCount[2], 0);
}

TEST_F(Replay, AGhostAtTheTickRatePlaysOneRecordPerTickAndStopsAtItsLast) {
  g_vxRaceRules[3] = 4;
  VxGhostSpec s;
  s.records = 3;
  fill(1, s);
  lu_replay_slot_hz(1, 30);
  // The slot's rate equals the tick rate, so 0 is stored and not 30.
  EXPECT_EQ(g_aVxReplayHz[1], 0);
  VxSet_1006AA90();
  for (int t = 1; t <= 4; ++t) {
    VxReplayAdvance();
    // Three records end at index 2, so the cursor reads 1, 2, 2, 2 over the four ticks: it neither
    // wraps nor passes the last record.
    EXPECT_EQ(g_aVxReplayCursor[1], t < 2 ? t : 2) << t;
    EXPECT_EQ(g_aVxReplayHalf[1], 0);
  }
  // A paused race advances nothing.
  g_VxX06909B4 = 1;
  // The fifth advance comes with the pause flag set, so the player's count stays at the 4 of the
  // loop.
  VxReplayAdvance();
  EXPECT_EQ(g_VxReplayCount[0], 4);
}

// The rows form one running sequence, each starting from the cursors the row before left, so a row
// can't be moved or dropped alone. Slot 0 steps whole records and slot 1 half records: +10 moves
// them by 10 and by 5. At the end slot 1 goes from 26.5 towards 31.5, is held at record 29 and
// keeps its half flag, which is why the next -10 lands on 24 and a half.
TEST_F(Replay, SeekingStepsEveryCursorAndStopsAtTheEnds) {
  VxGhostSpec s;
  s.records = 30;
  fill(0, s);
  fill(1, s);
  s_tick_hz = 60;
  lu_replay_slot_hz(1, 30);  // half a record per tick
  g_vxRaceCtl[VX_RC_REPLAY] = 2;
  struct Step {
    uint32_t press;
    int32_t view, cursor0, cursor1, half1;
  } steps[] = {
      {0x400000u, 3, 0, 0, 0},    // -1 at the start stays at 0
      {0x1000000u, 3, 0, 0, 0},   // -10 too
      {0x800000u, 3, 10, 5, 0},   // +10
      {0x200000u, 3, 11, 5, 1},   // +1
      {0, 2, 11, 5, 1},           // no press: seeking falls back to paused
      {0x100000u, 1, 12, 6, 0},   // play
      {0, 1, 13, 6, 1},           // playing keeps stepping
      {0x800000u, 3, 23, 11, 1},
      {0x800000u, 3, 29, 16, 1},  // slot 0 stops at its last record
      {0x800000u, 3, 29, 21, 1},
      {0x800000u, 3, 29, 26, 1},
      {0x800000u, 3, 29, 29, 1},  // and slot 1 at its own
      {0x1000000u, 3, 19, 24, 1},
      {0x600000u, 3, 18, 24, 0},  // +1 and -1 together: the later test wins
  };
  int n = 0;
  for (const Step& st : steps) {
    // The press word is set anew for each row, and a row with 0 tests what happens with no key: a
    // seek drops to paused, while play goes on stepping.
    g_VxX18ABAD0 = st.press;
    VxReplaySeek();
    EXPECT_EQ(g_vxRaceCtl[VX_RC_REPLAY], st.view) << "step " << n;
    EXPECT_EQ(g_aVxReplayCursor[0], st.cursor0) << "step " << n;
    EXPECT_EQ(g_aVxReplayCursor[1], st.cursor1) << "step " << n;
    EXPECT_EQ(g_aVxReplayHalf[1], st.half1) << "step " << n;
    EXPECT_EQ(g_aVxReplayCursor[2], 0) << "an empty slot's cursor stays at 0";
    ++n;
  }
}

TEST_F(Replay, AnEmptySlotIsNeverApplied) {
  g_vxRaceCtl[VX_RC_REPLAY] = 1;
  VxCar& c = g_aVxRaceCar[2];
  c.body.state.pos[0] = 77.0f;
  // A stale cursor on a slot with no records. Apply must look at the count first, since holding
  // the cursor to count - 1 would give index -1.
  g_aVxReplayCursor[2] = 5;
  VxReplayApplyCar(&c);
  EXPECT_EQ(c.body.state.pos[0], 77.0f);
  g_VxX18ABAD0 = 0x1000000u;
  VxReplaySeek();
  EXPECT_EQ(g_aVxReplayCursor[2], 0);
  // The same rule for the advance: in a mode that plays slot 1, its cursor stays at 0 while the
  // slot is empty.
  g_vxRaceRules[3] = 2;
  g_VxReplayOn = 1;
  VxReplayAdvance();
  EXPECT_EQ(g_aVxReplayCursor[1], 0);
}

TEST_F(Replay, RecordingFillsTheNextRecordAndTheAdvanceCountsIt) {
  VxCar& c = g_aVxRaceCar[0];
  c.mat[0] = c.mat[5] = c.mat[10] = 1.0f;
  c.mat[12] = 100.0f, c.mat[13] = 200.0f, c.mat[14] = 3.0f;
  VxReplayRecord(&c);  // recording off: nothing
  EXPECT_EQ(vx_replay_slot(0)->b[8], 0);
  VxSet_1006AA90();
  EXPECT_TRUE(VxReplayIsOn());
  VxReplayRecord(&c);
  // Recording writes at index count but leaves the count alone; the advance raises it. All cars of
  // a tick must therefore be recorded before the advance, and a second record in the same tick
  // would overwrite the first.
  EXPECT_EQ(g_VxReplayCount[0], 0);
  VxCarState want;
  VxCarRecordToState(&want, &c);
  VxReplayRec rec;
  VxCarStatePack(&rec, &want);
  // The expected record is built from the same car by the same two steps, state and then pack.
  // Only the first 22 of the record's 24 bytes are compared.
  EXPECT_EQ(memcmp(vx_replay_slot(0)->b, rec.b, 22), 0);
  VxReplayAdvance();
  EXPECT_EQ(g_VxReplayCount[0], 1);
  // One counted record of 24 bytes.
  EXPECT_EQ(VxReplayGetSize(), 24u);
  c.mat[12] = 110.0f;
  VxReplayRecord(&c);
  // Record 1 is already in the buffer though not yet counted, so decoded() can read it before the
  // next advance.
  EXPECT_FLOAT_EQ(decoded(0, 1).f[4], 110.0f);
  EXPECT_FLOAT_EQ(decoded(0, 0).f[4], 100.0f);
  // A paused race records nothing.
  g_VxX06909B4 = 1;
  c.mat[12] = 120.0f;
  VxReplayRecord(&c);
  EXPECT_FLOAT_EQ(decoded(0, 1).f[4], 110.0f);
  // The reset empties the slots and stops recording.
  VxReplayReset();
  EXPECT_EQ(g_VxReplayCount[0], 0);
  EXPECT_FALSE(VxReplayIsOn());
}

TEST_F(Replay, AFullSlotStopsRecordingSilently) {
  VxCar& c = g_aVxRaceCar[3];
  c.mat[12] = 50.0f;
  // Leaves room for exactly one more record. VxSet_1006AA90 turns recording on without clearing
  // the counts, so setting the count first works.
  g_VxReplayCount[3] = VX_REPLAY_RECS - 1;
  VxSet_1006AA90();
  VxReplayRecord(&c);
  VxReplayAdvance();
  EXPECT_EQ(g_VxReplayCount[3], VX_REPLAY_RECS);
  EXPECT_FLOAT_EQ(decoded(3, VX_REPLAY_RECS - 1).f[4], 50.0f);
  // A new position makes a wrong write visible: 60 in the last record would mean that the full
  // slot had been overwritten.
  c.mat[12] = 60.0f;
  VxReplayRecord(&c);
  VxReplayAdvance();
  EXPECT_EQ(g_VxReplayCount[3], VX_REPLAY_RECS);
  EXPECT_FLOAT_EQ(decoded(3, VX_REPLAY_RECS - 1).f[4], 50.0f);
  // Playback clamps to the last record.
  g_aVxReplayCursor[3] = VX_REPLAY_RECS + 40;
  VxReplayApplyCar(&c);
  EXPECT_FLOAT_EQ(pos(3)[0], 50.0f);
  g_VxReplayCount[3] = 0;
}

// The last lap of a player car starts recording once, opens each player's
// recorder of that car in model slot 15 - car and saves the race variables
// after the two recorders.
TEST_F(Replay, TheLastLapStartsRecordingAndOpensTheRecorders) {
  // Static because globals are pointed at this storage. Sixteen model slots are needed, as car 0
  // uses slot 15 and car 1 slot 14.
  static std::vector<uint8_t> table(16 * size_t(VX_CAR_SLOT));
  static VxCarCtl ctl[2];
  static int32_t race_var;
  struct Case {
    const char* what;
    int32_t mode, view, laps, done, car, players, on_before;
    bool starts;
  } cases[] = {
      {"last of three laps", 1, 0, 3, 2, 0, 1, 0, true},
      {"second of three laps", 1, 0, 3, 1, 0, 1, 0, false},
      {"a one-lap race", 1, 0, 1, 0, 0, 1, 0, true},
      {"car 1 of two players", 1, 0, 3, 2, 1, 2, 0, true},
      {"car 1 is no player's", 1, 0, 3, 2, 1, 1, 0, false},
      {"recording already on", 1, 0, 3, 2, 0, 1, 1, false},
      {"replay view", 1, 1, 3, 2, 0, 1, 0, false},
      {"time attack", 2, 0, 3, 2, 0, 1, 0, false},
      {"movie", 4, 0, 3, 2, 0, 1, 0, false},
  };
  uint8_t* const saved_table = g_pVxCarModelTable;
  g_pVxCarModelTable = table.data();
  g_aVxVarsLastLap[0] = VxVarEntry{&race_var, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_vxRaceRules[3] = c.mode;
    g_vxRaceCtl[VX_RC_REPLAY] = c.view;
    g_CBE8 = c.laps;
    g_vxRaceNEntrant = c.players;
    g_VxReplayOn = c.on_before;
    memset(ctl, 0, sizeof ctl);
    for (int i = 0; i < 2; ++i) g_aVxRaceCar[i].ctl = &ctl[i];
    VxCar& car = g_aVxRaceCar[c.car];
    car.lapsDone = c.done;
    // Differs by car and is never 0, so a 0 read back from the cleared table proves that nothing
    // was saved.
    race_var = 0x5EED0000 + c.car;
    std::fill(table.begin(), table.end(), uint8_t(0));
    VxRaceSaveLastLapInfo(&car);
    EXPECT_EQ(g_VxReplayOn, c.starts || c.on_before ? 1 : 0);
    uint8_t* area = table.data() + size_t(15 - c.car) * VX_CAR_SLOT;
    int32_t at28800 = 0;
    memcpy(&at28800, area + 28800, 4);
    EXPECT_EQ(at28800, c.starts ? race_var : 0);
    for (int i = 0; i < 2; ++i) {
      const bool opened = c.starts && i < c.players;
      // The recorded car picks the field and the player picks the buffer. For car 1 of two
      // players, both players' effectB point into slot 14, the second one VX_LAP_RECORDER bytes
      // after the first.
      uint8_t* const buf = c.car == 0 ? ctl[i].effectA : ctl[i].effectB;
      EXPECT_EQ(buf, opened ? area + size_t(i) * VX_LAP_RECORDER : nullptr) << "player " << i;
      EXPECT_EQ(c.car == 0 ? ctl[i].limitA : ctl[i].limitB, opened ? VX_LAP_RECORDER : 0);
    }
  }
  // Without a model table recording still starts.
  g_pVxCarModelTable = nullptr;
  g_vxRaceRules[3] = 1, g_vxRaceCtl[VX_RC_REPLAY] = 0, g_CBE8 = 1, g_VxReplayOn = 0, g_vxRaceNEntrant = 1;
  VxRaceSaveLastLapInfo(&g_aVxRaceCar[0]);
  EXPECT_EQ(g_VxReplayOn, 1);
  g_aVxVarsLastLap[0] = VxVarEntry{};
  g_pVxCarModelTable = saved_table;
  g_aVxRaceCar[0].ctl = g_aVxRaceCar[1].ctl = nullptr;
  g_vxRaceNEntrant = 0;
}

TEST_F(Replay, TenNetworkCarsUseOnlyTheEightSlots) {
  g_vxRaceRules[3] = 6;
  VxSet_1006AA90();
  for (int k = 0; k < 10; ++k) {
    // Car k gets x = 10 * (k + 1), so each slot shows which car wrote it: slot 7 must hold 80.
    g_aVxRaceCar[k].mat[12] = 10.0f * float(k + 1);
    VxReplayRecord(&g_aVxRaceCar[k]);
  }
  VxReplayAdvance();
  for (int k = 0; k < VX_REPLAY_SLOTS; ++k) {
    EXPECT_EQ(g_VxReplayCount[k], 1);
    EXPECT_FLOAT_EQ(decoded(k, 0).f[4], 10.0f * float(k + 1)) << k;
  }
  g_vxRaceCtl[VX_RC_REPLAY] = 1;
  for (int k = 0; k < 10; ++k) {
    // A marker no record holds; cars 8 and 9 have no slot and must keep it.
    g_aVxRaceCar[k].body.state.pos[0] = -1.0f;
    VxReplayApplyCar(&g_aVxRaceCar[k]);
  }
  EXPECT_FLOAT_EQ(pos(7)[0], 80.0f);
  EXPECT_EQ(pos(8)[0], -1.0f);
  EXPECT_EQ(pos(9)[0], -1.0f);
  // Slot number 9 is out of range even for a car that has a slot, so car 0 keeps the 10 it was
  // given above.
  VxReplayApply(&g_aVxRaceCar[0], 9);
  EXPECT_FLOAT_EQ(pos(0)[0], 10.0f);
}

// ---- ghost files ----------------------------------------------------------------

struct Ghost : VxFolders {
  VxSeasonBlock block[2];
  uint32_t saved_hz = 0;
  void SetUp() override {
    VxFolders::SetUp();
    vx_test_codec_tuning();
    saved_hz = s_tick_hz;
    s_tick_hz = 30;
    memset(block, 0, sizeof block);
    for (int k = 0; k < 2; ++k) memset(&g_aVxRaceCar[k], 0, sizeof(VxCar));
    g_aVxRaceCar[0].season = &block[0];
    g_aVxRaceCar[1].season = &block[1];
    snprintf(g_szVxGhostFile, sizeof g_szVxGhostFile, "%s", "C:\\VEXMOOR\\Ghosts\\Track02.vxg");
    g_VxReplayCount[1] = 7;  // what a failed load must leave
    // Like the 7 above, 45 is a marker: no load in these tests yields it, so finding it again
    // shows that the slot was not touched.
    g_aVxReplayHz[1] = 45;
    g_vxRace5BC8D8 = 0;
  }
  void TearDown() override {
    s_tick_hz = saved_hz;
    VxFolders::TearDown();
  }
  // Where the game's path ends up in the test's save folder: drive and top folder dropped, the
  // separator turned into an underscore, all in lower case.
  std::filesystem::path file() { return save / "ghosts_track02.vxg"; }
  int32_t load(const Bytes& b, int32_t fail = 0) {
    put(file(), b);
    return VxGhostLoad(g_szVxGhostFile, fail);
  }
};

TEST_F(Ghost, RoundTripThroughTheGhostWriter) {
  VxGhostSpec s;
  s.records = 400;
  const std::vector<uint8_t> recs = vx_ghost_records(s);
  memcpy(VxReplayGetBuf(), recs.data(), recs.size());
  g_VxReplayCount[0] = int32_t(s.records);
  memcpy(g_aVxRaceBeginRec, s.begin, 16);
  g_vxTime5C24 = 1111, g_vxTime5C20 = 2222;
  // Six different numbers, so that a swapped pair would show; they must come back in this order in
  // the first car's settings.
  DAT_10ac5d60 = 21, g_vxRaceSel.tyre = 22, g_vxRaceSel.suspension = 23, g_vxRaceSel.car = 24;
  g_vxRaceSel.handling = 25, g_vxRaceSel.laps = 26;
  for (int i = 0; i < 128; ++i) g_aVxRaceCar[0].tail[i] = uint8_t(i ^ 0x33);
  uint8_t tail[128];
  memcpy(tail, g_aVxRaceCar[0].tail, sizeof tail);
  ASSERT_EQ(VxGhostSave(), 1);

  // Wipes what was saved, so that the matches below can only come from the file.
  memset(VxReplayGetBuf2(), 0, recs.size());
  memset(g_aVxRaceBeginRec, 0, 16);
  memset(g_aVxRaceCar[0].tail, 0, 128);
  g_vxTime5C24 = g_vxTime5C20 = 0;
  ASSERT_EQ(VxGhostLoad(g_szVxGhostFile, 0), 1);
  EXPECT_EQ(g_VxReplayCount[1], 400);
  EXPECT_EQ(memcmp(VxReplayGetBuf2(), recs.data(), recs.size()), 0);
  EXPECT_EQ(memcmp(g_aVxRaceBeginRec, s.begin, 16), 0);
  EXPECT_EQ(g_vxRace5BC8D8, 16);
  EXPECT_EQ(g_vxTime5C24, 1111u);
  EXPECT_EQ(g_vxTime5C20, 2222u);
  EXPECT_EQ(g_aVxReplayHz[1], 0);
  const int32_t words[6] = {21, 22, 23, 24, 25, 26};
  EXPECT_EQ(memcmp(g_aVxRaceCar[0].settings, words, sizeof words), 0);
  EXPECT_EQ(memcmp(g_aVxRaceCar[0].tail, tail, 128), 0);
  // The saved tail belongs to car 0, but the load gives it to both cars.
  EXPECT_EQ(memcmp(g_aVxRaceCar[1].tail, tail, 128), 0);
  // Track 2 and car 3 are marked in the first player's masks.
  EXPECT_EQ(block[0].ghost_a, 1u << 2);
  EXPECT_EQ(block[0].ghost_b, 1u << 3);
  EXPECT_EQ(block[1].ghost_a, 0u);
}

TEST_F(Ghost, RatesAgainstTheTickAndTheOldLayout) {
  struct Case {
    int file_hz;
    uint32_t tick;
    bool old;
    int32_t rate;
  } cases[] = {{30, 30, false, 0}, {30, 60, false, 30}, {60, 60, false, 0}, {60, 30, false, 60}, {30, 30, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file_hz << " Hz file, " << c.tick << " Hz tick, old " << c.old);
    s_tick_hz = c.tick;
    VxGhostSpec s;
    s.hz = c.file_hz;
    s.old_layout = c.old;
    ASSERT_EQ(load(vx_ghost_file(s)), 1);
    EXPECT_EQ(g_aVxReplayHz[1], c.rate);
    EXPECT_EQ(g_VxReplayCount[1], 300);
    EXPECT_EQ(g_vxTime5C24, c.old ? 0u : 1234u);
    // The old layout stores no times, so this one is derived from the length: 33 * (300 - 204) =
    // 3168.
    EXPECT_EQ(g_vxTime5C20, c.old ? uint32_t(33 * (300 - 204)) : 98765u);
    EXPECT_EQ(memcmp(VxReplayGetBuf2(), vx_ghost_records(s).data(), 300 * 24), 0);
  }
  // An old file of fewer than 204 records takes no negative time.
  VxGhostSpec s;
  s.old_layout = true;
  s.records = 100;
  ASSERT_EQ(load(vx_ghost_file(s)), 1);
  // The time is unsigned, so 100 - 204 must be caught before it is stored; it would otherwise wrap
  // to a huge value.
  EXPECT_EQ(g_vxTime5C20, 0u);
}

TEST_F(Ghost, DamagedFilesFailAndChangeNothing) {
  VxGhostSpec s;
  const Bytes good = vx_ghost_file(s);
  // Each edit works on a fresh copy of the good file, so a case has one kind of damage only. The
  // lengths at offset 8 count 12 + 16 + 24 a record: 27 is one short of the fixed 28, and 400
  // records need 2400 bytes more than the 300 present, far beyond the 152-byte trailer.
  auto with = [&](auto edit) {
    Bytes b = good;
    edit(b);
    return b;
  };
  VxGhostSpec track = s;
  // The range cases come from the builder and not from a byte edit, since a changed byte alone
  // fails earlier, without setting g_vxGhostRefused.
  track.begin[0] = 200;
  VxGhostSpec car = s;
  car.begin[1] = 16;
  VxGhostSpec weather = s;
  weather.begin[7] = 5;
  VxGhostSpec none = s;
  none.records = 0;
  const Bytes empty = vx_ghost_file(none);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"version 5", with([](Bytes& b) { put32(b, 4, 5); })},
      {"a bad magic", with([](Bytes& b) { b[0] = 'X'; })},
      {"a short file", Bytes(good.begin(), good.begin() + 30)},
      {"65,537 records", with([&](Bytes& b) { put32(b, 8, 12 + 16 + 65537 * 24); })},
      {"a length below the fixed parts", with([](Bytes& b) { put32(b, 8, 27); })},
      {"a length past the file", with([](Bytes& b) { put32(b, 8, 12 + 16 + 400 * 24); })},
      {"a flipped byte", with([](Bytes& b) { b[100] ^= 0x10; })},
      {"a track byte of 200", vx_ghost_file(track)},
      {"a car outside the model table", vx_ghost_file(car)},
      {"weather 5", vx_ghost_file(weather)},
      {"a file cut before its trailer", Bytes(good.begin(), good.end() - 152)},
      {"a file cut inside its trailer", Bytes(good.begin(), good.end() - 10)},
      {"an old layout cut short", with([](Bytes& b) { put32(b, 4, 4 + 16 + 300 * 24 + 8); })},
      {"an empty file with no trailer", Bytes(empty.begin(), empty.end() - 152)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result of a failed load follows the low byte of this argument, so 0x100 returns 0 just
    // as 0 does.
    for (int32_t fail : {0, 1, 0x100}) {
      g_vxTime5C24 = g_vxTime5C20 = 5;
      memset(g_aVxRaceBeginRec, 1, 16);
      g_aVxRaceCar[0].settings[0] = -3;
      EXPECT_EQ(load(c.file, fail), (fail & 0xFF) ? 1 : 0);
      // Picks the range cases by the start of their names, so renaming one of them changes what is
      // expected of it.
      const bool range = strncmp(c.name, "a track", 7) == 0 || strncmp(c.name, "a car", 5) == 0 ||
                         strncmp(c.name, "weather", 7) == 0;
      EXPECT_EQ(g_vxGhostRefused, range ? 1 : 0) << "only a whole file out of range is damaged data";
      // A failed load does write here: the begin record is filled with 0xFF and both times go to
      // 0. The slot, its rate, the masks and the settings keep their values.
      for (uint8_t b : g_aVxRaceBeginRec) EXPECT_EQ(b, 0xFF);
      EXPECT_EQ(g_vxTime5C24, 0u);
      EXPECT_EQ(g_vxTime5C20, 0u);
      EXPECT_EQ(g_VxReplayCount[1], 7);
      EXPECT_EQ(g_aVxReplayHz[1], 45);
      EXPECT_EQ(g_vxRace5BC8D8, 0);
      EXPECT_EQ(block[0].ghost_a | block[0].ghost_b, 0);
      EXPECT_EQ(g_aVxRaceCar[0].settings[0], -3);
    }
  }
  // A missing file follows the same return rule as a damaged one.
  std::filesystem::remove(file());
  EXPECT_EQ(VxGhostLoad(g_szVxGhostFile, 0), 0);
  EXPECT_EQ(VxGhostLoad(g_szVxGhostFile, 1), 1);
}

}  // namespace
