// The race and menus hand-off in one process: a thread plays game B's frames
// (the menus, the race step with its lights and car 0's lap data from a
// table, the return to the menus) while a hand-off thread hands it a race or
// the menus. Each case runs in a fresh process, since the hand-off keeps its
// state for the process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "app/lu_progress.h"
#include "app/vx_handoff.h"
#include "app/vx_hooks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/input.h"
#include "gameb/race/car.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/scene/frame.h"
#include "host/host.h"
#include "tests/app/app_host.h"
#include "tests/fixtures/app_saves.h"

using namespace VX_NS;

namespace {

// One car's lap data as game B's race leaves it.
struct Laps {
  int32_t done;
  float lap[3], total, best, best_n, place;
};
const Laps kCar0 = {3, {30.5f, 29.25f, 29.75f}, 89.5f, 29.25f, 1, 0};
const Laps kCar1 = {3, {31.0f, 30.0f, 30.5f}, 91.5f, 30.0f, 1, 1};

void fill(VxCar& car, const Laps& l) {
  car.lapsDone = l.done;
  for (int i = 0; i < 3; ++i) car.lapData[i] = l.lap[i];
  car.lapData[VX_LAP_TOTAL] = l.total;
  car.lapData[VX_LAP_BEST] = l.best;
  car.lapData[VX_LAP_BESTN] = l.best_n;
  car.lapData[VX_LAP_PLACE] = l.place;
}

// Game B as the hand-off sees it: the menus up, a race step installed once
// the menus close, lights counting to 5 (4 held for hold frames), then the
// menus again. leave_at > 0 leaves the race at that race frame.
struct GameB {
  std::atomic<bool> stop{false};
  int hold = 8, leave_at = 0;
  bool demo_waits_for_exit = false;
  int frame = 0, races = 0;
  // Race globals as the race step found them on its first frame.
  int32_t mode = -1, track = -1, car = -1, weather = -1, laps = -1, humans = -1, movie = -1, car2 = -1;
  // Runs after each race frame with the race frame number.
  std::function<void(int)> on_race_frame;
  std::thread thread;

  void menus() {
    g_nAppState = 4;
    g_2908 = g_vxPAA29B8 = vx_phase_new();
  }
  void start() {
    VxPairBufReset();
    menus();
    thread = std::thread([this] {
      while (!stop) {
        plat_race_frame();
        after_frame();
      }
    });
  }
  void end() {
    stop = true;
    vx_race_gone();
    thread.join();
  }
  void after_frame() {
    if (!VxGameStepIs(VxRaceStep)) {
      if (g_vxPAA29B8) return;
      if (frame) {  // back from a race
        frame = 0;
        menus();
        return;
      }
      g_nAppState = 2;
      VxGameStepSet(VxRaceStep);
      frame = 1;
      ++races;
      g_vxRaceLights = 0;
      mode = g_vxRaceRules[3], track = g_Vx0B380C, car = g_226e7c, weather = g_226e80, laps = g_CBE8;
      movie = g_5bc760;
      return;
    }
    if (frame == 2) humans = g_vxRaceNEntrant, car2 = vx_race_car2(-7);
    ++frame;
    g_vxRaceLights = frame < 6 ? frame - 2 : frame < 6 + hold ? 4 : 5;
    if (g_vxRaceLights < 0) g_vxRaceLights = 0;
    if (frame == 6) {
      fill(g_aVxRaceCar[0], kCar0);
      fill(g_aVxRaceCar[1], kCar1);
    }
    if (on_race_frame) on_race_frame(frame);
    const bool leave = leave_at ? frame == leave_at
                                : demo_waits_for_exit ? g_vxRaceCtl[VX_RC_END] == 1 : frame == 10 + hold;
    if (leave) {
      VxGameStepSet(VxInit220B20);
      g_vxRaceCtl[VX_RC_END] = 0;
    }
  }
};

void boot() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host_init(0, nullptr);
}

race_request request(int32_t mode, int32_t track, int32_t weather, int32_t laps, int32_t players = 1) {
  race_request q{};
  q.mode = mode;
  q.track = track;
  q.weather = weather;
  q.laps = laps;
  q.car = 4;
  q.handling = q.auto_box = q.tires = q.susp = 1;
  q.players = players;
  q.car2 = players == 2 ? 7 : -1;
  return q;
}

// Runs one handed race against the scripted game B; the return of
// vx_race_run.
int32_t hand(GameB& b, const race_request& q, race_result res[2]) {
  vx_race_serve();
  b.start();
  const int32_t r = vx_race_run(&q, res);
  b.end();
  return r;
}

}  // namespace

TEST(Handoff, RaceResultComesBack) {
  AppSaveDir dir;
  in_fresh_process([] {
    boot();
    GameB b;
    race_result res[2] = {};
    race_request q = request(1, 2, 1, 3);
    q.mirrored = 1;
    ASSERT_EQ(hand(b, q, res), 1);
    EXPECT_EQ(b.races, 1);
    EXPECT_EQ(b.track, 8) << "mirrored tracks are 6 on";
    EXPECT_EQ(b.car, 4);
    EXPECT_EQ(b.weather, 1);
    EXPECT_EQ(res[0].left, 0);
    EXPECT_EQ(res[0].place, 0);
    EXPECT_EQ(res[0].laps, 3);
    EXPECT_FLOAT_EQ(res[0].total, 89.5f);
    EXPECT_FLOAT_EQ(res[0].best, 29.25f);
    EXPECT_EQ(res[0].best_lap, 1);
    EXPECT_FLOAT_EQ(res[0].lap[2], 29.75f);
    EXPECT_EQ(res[0].lap[3], 0.0f);
    EXPECT_EQ(res[1].laps, 0) << "one player: one record";
  });
}

// The race globals from the request, as the race step finds them, and what
// comes back by mode.
TEST(Handoff, ConfigureAndResultByMode) {
  const struct {
    const char* what;
    race_request q;
    int32_t mode, laps, humans, movie;
    int32_t left;
  } cases[] = {
      {"laps 0 race 3", request(1, 0, 0, 0), 1, 3, 1, -1, 0},
      {"negative laps race 3", request(3, 0, 0, -2), 3, 3, 1, -1, 0},
      {"a mode above 5 is a single race", request(9, 1, 2, 5), 1, 5, 1, -1, 0},
      {"two players in a single race", request(1, 5, 4, 2, 2), 1, 2, 2, -1, 0},
      {"two players in a demo is one human", request(4, 0, 0, 3, 2), 4, 3, 1, 2, 0},
      {"season end watched to its end", request(5, 0, 0, 3, 2), 5, 3, 1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSaveDir dir;
    in_fresh_process([&] {
      boot();
      GameB b;
      race_request q = c.q;
      if (q.mode == 4) q.piece = 2;
      race_result res[2] = {};
      ASSERT_EQ(hand(b, q, res), 1);
      EXPECT_EQ(b.mode, c.mode);
      EXPECT_EQ(b.laps, c.laps);
      EXPECT_EQ(b.humans, c.humans);
      if (c.movie >= 0) {
        EXPECT_EQ(b.movie, c.movie);
      }
      EXPECT_EQ(res[0].left, c.left);
      const bool raced = c.q.mode != 4 && c.q.mode != 5;
      EXPECT_EQ(res[0].laps, raced ? 3 : 0) << "a demo or season end returns no times";
      if (c.humans == 2) {
        EXPECT_EQ(b.car2, 7);
        EXPECT_FLOAT_EQ(res[1].total, 91.5f);
        EXPECT_EQ(res[1].place, 1);
      }
    });
  }
}

// A race left before its result reports left with no times; a demo skipped
// by a key reports left, one watched to its end does not.
TEST(Handoff, LeftBeforeAResult) {
  const struct {
    const char* what;
    int32_t mode;
    bool key;
    int32_t left;
  } cases[] = {{"race left at the lights", 1, false, 1}, {"demo skipped by a key", 4, true, 1},
               {"demo watched", 4, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSaveDir dir;
    in_fresh_process([&] {
      boot();
      GameB b;
      if (c.mode == 1) b.leave_at = 4;
      if (c.key) {
        b.demo_waits_for_exit = true;
        b.hold = 1000;
      }
      race_result res[2] = {};
      vx_race_serve();
      b.start();
      std::thread keys([&] {
        if (!c.key) return;
        while (b.frame < 8) host_sleep_ms(1);
        vx_race_key(4);
      });
      const race_request q = request(c.mode, 0, 0, 3);
      ASSERT_EQ(vx_race_run(&q, res), 1);
      keys.join();
      b.end();
      EXPECT_EQ(res[0].left, c.left);
      EXPECT_EQ(res[0].laps, 0);
      EXPECT_EQ(res[0].total, 0.0f);
    });
  }
}

// The finish combination typed as action bits lets the human finish at once.
TEST(Handoff, FinishCombination) {
  AppSaveDir dir;
  in_fresh_process([] {
    boot();
    setenv("VX_FINISH_ACTS", "8:20,9:0,10:20,11:0,12:10,13:0,14:1,15:0,16:80,17:0,18:10", 1);
    GameB b;
    b.hold = 20;
    g_vxRaceNDriver = 2;
    g_aVxRaceDriver[0].car = &g_aVxRaceCar[0];
    g_aVxRaceDriver[1].car = &g_aVxRaceCar[1];
    race_result res[2] = {};
    race_request q = request(1, 0, 0, 4);
    std::string err = stderr_of([&] { ASSERT_EQ(hand(b, q, res), 1); });
    EXPECT_NE(err.find("FINISH!\n"), std::string::npos) << err;
    EXPECT_EQ(res[0].laps, 4) << "all laps driven";
    EXPECT_EQ(res[0].place, 0);
    EXPECT_NE(g_aVxRaceDriver[0].flags & 2, 0);
  });
}

// No game B thread, a thread that ends while a race or the menus wait, and a
// request whose codes cannot index game B's tables: the entry returns 0 and
// game A keeps the race.
TEST(Handoff, ReturnsZeroWhenGameBCannotServe) {
  AppSaveDir dir;
  in_fresh_process([] {
    race_result res[2] = {};
    const race_request q = request(1, 0, 0, 3);
    EXPECT_EQ(vx_race_run(&q, res), 0) << "never started";
    EXPECT_EQ(vx_menus_run(), 0);
  });
  in_fresh_process([] {
    vx_race_serve();
    race_result res[2] = {};
    for (race_request q : {request(1, 6, 0, 3), request(1, -1, 0, 3), request(1, 0, 5, 3), request(1, 0, 0, 3)}) {
      if (q.track == 0 && q.weather == 0) q.car = 16;
      EXPECT_EQ(vx_race_run(&q, res), 0);
    }
    int32_t r = -1;
    std::thread run([&] {
      const race_request q = request(1, 0, 0, 3);
      r = vx_race_run(&q, res);
    });
    host_sleep_ms(20);
    vx_race_gone();
    run.join();
    EXPECT_EQ(r, 0) << "ended while waiting";
    const race_request q = request(1, 0, 0, 3);
    EXPECT_EQ(vx_race_run(&q, res), 0) << "ended";
  });
  in_fresh_process([] {
    vx_race_serve();
    int32_t r = -1;
    std::thread run([&] { r = vx_menus_run(); });
    host_sleep_ms(20);
    vx_race_gone();
    run.join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(vx_menus_own(), 0);
  });
}

// Handed menus stay with game B until vx_menus_leave; meanwhile the shared
// season is written into game B's auto-save, but only a checked one.
TEST(Handoff, MenusParkedUntilLeaveAndTheAutoSave) {
  for (bool good : {true, false}) {
    SCOPED_TRACE(good ? "a checked season" : "round 9");
    AppSaveDir dir;
    in_fresh_process([&] {
      boot();
      if (good) {
        ASSERT_EQ(lu_progress_blob_put(appfile::progress_record(appfile::season_block(2, 3, 1)).data()), 1);
      } else {
        appfile::bytes a(2 * LU_PLAYER_RECORD, 0);
        a[4] = 9;
        lu_progress_season_put_hlv(a.data());
      }
      GameB b;
      vx_race_serve();
      b.start();
      std::atomic<int32_t> r{-1};
      std::thread menus([&] { r = vx_menus_run(); });
      host_sleep_ms(50);
      EXPECT_EQ(r, -1) << "parked while the menus are handed";
      EXPECT_EQ(vx_menus_own(), 1);
      vx_menus_leave();
      menus.join();
      EXPECT_EQ(r, 1);
      b.end();
      const appfile::bytes f = appfile::read_file(dir.file("autosave.vxf").c_str());
      if (good) {
        ASSERT_GE(f.size(), 14u);
        EXPECT_EQ(f[8 + 4], 3);
        EXPECT_EQ(f[8 + 5], 1);
      } else {
        EXPECT_TRUE(f.empty()) << "no auto-save from a season out of range";
      }
      EXPECT_EQ(b.races, 0);
    });
  }
}

// A test chain from VX_HANDOFF_TEST races each request, reports it and ends
// the program after the last one.
TEST(Handoff, TestChainEndsTheProgram) {
  AppSaveDir dir;
  const std::string log = dir.file("stderr.txt");
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    boot();
    setenv("VX_HANDOFF_TEST", "1,2,0,1,3,4;junk;2,1,1,0,2,5", 1);
    setenv("VX_PADFAKE", "1", 1);
    GameB b;
    b.start();
    b.thread.join();
    _exit(9);  // the chain never ended
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const appfile::bytes out = appfile::read_file(log.c_str());
  const std::string err(out.begin(), out.end());
  EXPECT_NE(err.find("mode 1 track 2 weather 1: finished, place 1, laps 3, total 89.50, best 29.25 (lap 2): 30.50 "
                     "29.25 29.75\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("mode 2 track 1 weather 0: finished, place 1, laps 3"), std::string::npos) << err;
}

// Two keys in quick succession: the second goes down only once the first
// was held three frames.
TEST(Handoff, KeysHeldThreeFrames) {
  AppSaveDir dir;
  in_fresh_process([] {
    boot();
    vx_race_serve();
    std::thread menus([] { vx_menus_run(); });
    while (!vx_menus_own()) host_sleep_ms(1);
    GameB b;
    VxPairBufReset();
    b.menus();
    vx_race_key(2);
    plat_race_frame();
    vx_race_key(3);
    const struct {
      uint8_t left, right;
    } want[] = {{0x80, 0}, {0x80, 0}, {0, 0x80}, {0, 0x80}, {0, 0x80}, {0, 0}};
    for (const auto& w : want) {
      plat_race_frame();
      EXPECT_EQ(g_plat_dik[203], w.left);
      EXPECT_EQ(g_plat_dik[205], w.right);
    }
    vx_menus_leave();
    menus.join();
  });
}

namespace {
uint16_t pad_buttons(int p) {
  const VxPadRec& r = reinterpret_cast<const VxPadRec*>(g_aVxEntRecs)[p];
  return uint16_t(r.buttons[0] | r.buttons[1] << 8);
}
void key(int scan, bool down) { g_plat_dik[scan] = down ? 0x80 : 0; }
}  // namespace

// The race pads during a handed race: the change-view button keeps the bit
// chosen when its press began; a reset is asked once per press while the
// race is driven, never while paused; the second player's autopilot
// replaces its input.
TEST(RacePads, ViewResetAndAutopilot) {
  // Per race frame from the eighth on: the camera the view follows (-1: the
  // view follows no car), the view key, and the C bits expected.
  const struct {
    int cam;
    bool view;
    uint16_t one_player, two_players;
  } view_steps[] = {{0, true, 4, 4}, {2, true, 4, 4}, {2, false, 0, 0}, {2, true, 8, 8},
                    {1, false, 0, 0}, {1, true, 2, 8}, {-1, false, 0, 0}, {-1, true, 8, 8}};
  const int n_views = int(sizeof view_steps / sizeof view_steps[0]);
  for (int players : {1, 2}) {
    SCOPED_TRACE(players);
    AppSaveDir dir;
    in_fresh_process([&] {
      boot();
      setenv("VX_HANDOFF_AUTOPILOT2", "1", 1);
      GameB b;
      b.hold = 40;
      uint16_t view[16] = {};
      int resets[4] = {-1, -1, -1, -1};
      uint16_t p2 = 0;
      VxCar& car = g_aVxRaceCar[0];
      b.on_race_frame = [&](int f) {
        const int k = f - 8;
        if (k < 0 || k > n_views + 4) return;
        if (k < n_views) {
          const auto& st = view_steps[k];
          g_aVxView[0].car = st.cam < 0 ? 16 : 0;
          car.camCur = car.cam[st.cam < 0 ? 0 : st.cam];
          key(0x17, st.view);
        } else {
          const int r = k - n_views;  // reset pressed, held, released and paused, pressed while paused
          key(0x17, false);
          key(0x0E, r == 0 || r == 1 || r == 3);
          g_VxX06909B4 = r == 2 || r == 3 ? 1 : 0;
        }
        vx_race_pads();
        if (k < n_views) view[k] = pad_buttons(0) & 0x000E;
        const int r = k - n_views;
        if (r == 0) {
          resets[0] = vx_race_reset_take(&car);
          resets[1] = vx_race_reset_take(&car);
        }
        if (r == 1) resets[2] = vx_race_reset_take(&car);
        if (r == 3) resets[3] = vx_race_reset_take(&car);
        if (k == 0) p2 = pad_buttons(1);
      };
      race_result res[2] = {};
      ASSERT_EQ(hand(b, request(1, 0, 0, 3, players), res), 1);
      for (int k = 0; k < n_views; ++k)
        EXPECT_EQ(view[k], players == 1 ? view_steps[k].one_player : view_steps[k].two_players) << "step " << k;
      EXPECT_EQ(resets[0], 1);
      EXPECT_EQ(resets[1], 0) << "taken once";
      EXPECT_EQ(resets[2], 0) << "held: no new request";
      EXPECT_EQ(resets[3], 0) << "paused";
      if (players == 2) {
        EXPECT_EQ(p2, 0x8800) << "the second player's autopilot accelerates";
      }
    });
  }
}

// With the hand-off's autopilot driving car 0, its want replaces player 1's
// input once the race is under way.
TEST(RacePads, HandoffAutopilotDrivesCarZero) {
  AppSaveDir dir;
  in_fresh_process([] {
    boot();
    setenv("VX_HANDOFF_AUTOPILOT", "1", 1);
    GameB b;
    uint16_t early = 0xFFFF, driven = 0;
    bool wanted = false;
    b.on_race_frame = [&](int f) {
      key(0x2D, true);  // brake held by the player
      if (f == 3) {
        vx_race_pads();
        early = pad_buttons(0);
      }
      if (f == 10) {
        vx_race_pads();
        driven = pad_buttons(0);
        wanted = vx_handoff_autopilot_want() != nullptr;
      }
    };
    race_result res[2] = {};
    ASSERT_EQ(hand(b, request(1, 0, 0, 3), res), 1);
    EXPECT_EQ(early, 0x4000) << "before the race is under way the player's input stands";
    EXPECT_TRUE(wanted);
    EXPECT_EQ(driven, 0x8800);
  });
}

// A tap in the handed menus moves the pointer at once and presses the button
// two frames later; a mouse click from the event router is left to game B's
// own pointer there.
TEST(Handoff, TapInTheMenus) {
  AppSaveDir dir;
  in_fresh_process([] {
    boot();
    vx_race_serve();
    std::thread menus([] { vx_menus_run(); });
    while (!vx_menus_own()) host_sleep_ms(1);
    GameB b;
    VxPairBufReset();
    b.menus();
    plat_race_frame();
    int32_t seq = plat_pointer_seq;
    vx_race_click(0.5f, 0.5f);
    plat_race_frame();
    EXPECT_EQ(plat_pointer_seq, seq) << "a click is not a tap";
    vx_race_tap(0.5f, 0.5f);
    const int32_t bumps[] = {1, 0, 1, 0, 0};  // placed, -, pressed, -, released
    for (int32_t want : bumps) {
      seq = plat_pointer_seq;
      plat_race_frame();
      EXPECT_EQ(plat_pointer_seq - seq, want);
    }
    vx_menus_leave();
    menus.join();
  });
}
