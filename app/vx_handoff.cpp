// The race and menus hand-off on game B's thread: the blocking entries of the
// hand-off threads, the per-frame state machine that configures game B's race
// from the request and collects the result, the touch and pad keys, the
// progress merge while the menus are handed, and the test hooks.
#include "app/vx_handoff.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/lu_input.h"
#include "app/lu_option.h"
#include "app/lu_overlay.h"
#include "app/lu_progress.h"
#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "app/vx_rig.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/phase.h"
#include "gameb/net/net.h"
#include "gameb/platform/input.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/render/vxr_present.h"
#include "gameb/render/wide.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/frame.h"
#include "host/host.h"

// Runs a race asked for on one thread inside the frame loop of another. A caller of vx_race_run
// leaves its request under the lock and sleeps, while plat_race_frame, entered on game B's thread,
// moves s_phase from idle through configured and racing to done, then wakes the caller with the
// result. The menus are lent in the same way through s_menus until vx_menus_leave clears it. Both
// waits also end when vx_race_gone marks the thread as ended, and both entries refuse until
// vx_race_serve has run. Keys, taps and quit requests bypass the lock through atomics that the
// next frames consume.
VX_NS_BEGIN

namespace {

// start_race() leaves idle, configured() waits for the race step to begin, racing() waits for it
// to end, and done() goes back to idle once the menus are up.
enum { PHASE_IDLE, PHASE_CONFIGURED, PHASE_RACING, PHASE_DONE };
// Ended is final: vx_race_serve moves only THREAD_NONE to THREAD_RUNS, so a late call cannot
// revive a thread that has gone.
enum { THREAD_NONE, THREAD_RUNS, THREAD_ENDED };

// The lock and condition, made once by whichever side asks first.
struct Lock {
  host_mutex m = host_mutex_new();
  host_cond c = host_cond_new();
};
// C++ guards the first construction of a local static, so two threads arriving together still
// share one pair. Without it no wait could work, hence the exit on a null handle.
Lock& lock() {
  static Lock l;
  if (!l.m || !l.c) {
    std::fprintf(stderr, "handoff: could not make the hand-off lock\n");
    std::exit(1);
  }
  return l;
}
// Releases the lock on every return path. wait() must be called with one of these alive, and none
// should be held across a long step such as start_race().
struct Held {
  Held() { host_mutex_lock(lock().m); }
  ~Held() { host_mutex_unlock(lock().m); }
};
// A broadcast, because the sleepers share one condition but wait for different things: idle() for
// work, vx_race_run for s_done, vx_menus_run for s_menus.
void wake() { host_cond_broadcast(lock().c); }
// Any change wakes every sleeper, so callers loop and test their own condition again.
void wait() { host_cond_wait(lock().c, lock().m, HOST_WAIT_FOREVER); }

// Under the lock.
race_request s_req;
// Filled on game B's thread during the race. The caller reads them only after done() has set
// s_done under the lock, which orders these writes before that read.
race_result s_res, s_res2;
int32_t s_serving, s_pending, s_done, s_thread;
// s_menus is changed under the lock so that sleepers see it, yet it is also read without it in
// each frame, so it is atomic.
std::atomic<int32_t> s_menus, s_phase;

// Game B's thread only.
int32_t s_frames, s_got, s_underway, s_skip;
int32_t s_raced_mode, s_raced_track, s_raced_weather;
// s_key is an index into kKeys, with -1 for no key waiting. It holds one key, so a newer one
// replaces one not yet taken.
std::atomic<int32_t> s_quit_req, s_key{-1}, s_tap, s_tap_menu;
std::atomic<float> s_tap_x, s_tap_y;
int32_t s_held = -1, s_held_count, s_menu_click;
int32_t s_pad_ctx, s_pad_frame;
// s_pad_blocked holds the bits that were already down when the pad's context changed; they are
// ignored until released.
uint32_t s_pad_blocked, s_pad_bits;
int32_t s_own, s_own_frames, s_prev_pause = -1;

// Tests and the autopilot.
int32_t s_test;
std::string s_test_next;
VxAutoWant s_want;
int32_t s_driving, s_auto_paused, s_auto_frames;
// The last twelve different action words, newest first.
int32_t s_finish[12];
const char* s_tap_cursor;
int32_t s_tap_open = -1;

// The progress mirror: generations seen and the season pair written into
// game B's auto-save.
unsigned s_seen_gen, s_seen_ver;
uint8_t s_pair[2][512];

struct Key {
  int32_t vk, scan;
};
// The order matters: pad bit i presses entry i, entries 0 to 3 follow the stick, and entry 4 is
// the one a tap or a skip sends.
const Key kKeys[6] = {{38, 200}, {40, 208}, {37, 203}, {39, 205}, {13, 28}, {27, 1}};

// Only presence counts, so a variable set to "0" or to nothing is still on.
bool env_on(const char* name) { return std::getenv(name) != nullptr; }
bool lu_log() {
  static const bool on = env_on("LU_LOG");
  return on;
}

bool racing_step() { return VxGameStepIs(VxRaceStep) != 0; }
bool menus_up() { return g_nAppState == 4 && g_vxPAA29B8 != nullptr; }
int32_t mode() { return g_vxRaceRules[3]; }
int32_t& replay_view() { return g_vxRaceCtl[VX_RC_REPLAY]; }
int32_t& exit_req() { return g_vxRaceCtl[VX_RC_END]; }
bool autopilot_on() { return s_test || env_on("VX_HANDOFF_AUTOPILOT"); }

// A request whose codes index game B's tables.
bool request_ok(const race_request& q) {
  // Mode and laps are not tested because configure() replaces bad ones: a mode outside 0 to 5
  // becomes 1, and laps below 1 become 3. car2 is checked in vx_race_car2.
  return q.track >= 0 && q.track <= 5 && q.car >= 0 && q.car <= 15 && q.weather >= 0 && q.weather <= 4;
}

void select_profile() {
  // The player uses table 2; the autopilot uses table 0, unless VX_PADFAKE is set. This runs again
  // in each racing frame, so a change of profile made meanwhile is undone.
  const int32_t want = autopilot_on() && !env_on("VX_PADFAKE") ? 0 : 2;
  VxCtrlBind* table = VxCtrlTableFor(&g_VxCtrlCfg, want);
  if (g_VxCtrlCfg.device != want || g_VxCtrlCfg.active != table) {
    g_VxCtrlCfg.device = want;
    g_VxCtrlCfg.active = table;
  }
}

void print_profiles() {
  for (int32_t p = 0; p < 4; ++p) {
    std::fprintf(stderr, "handoff: profile %d:", p);
    for (int32_t a = 0; a < 12; ++a) {
      const VxCtrlBind& b = g_VxCtrlCfg.tables[p][a];
      uint16_t w[3];
      std::memcpy(w, &b, sizeof w);
      std::fprintf(stderr, " %d=%04x/%04x/%04x", a, w[0], w[1], w[2]);
    }
    std::fprintf(stderr, "\n");
  }
}

void configure() {
  const race_request& q = s_req;
  g_vxRaceRules[3] = q.mode >= 0 && q.mode < 6 ? q.mode : 1;
  if (q.mode == 4) g_5bc760 = q.piece;
  // Mirrored tracks follow the six plain ones: track 2 gives 2, and mirrored it gives 8.
  g_Vx0B380C = q.track + (q.mirrored ? 6 : 0);
  g_226e7c = q.car;
  g_226e80 = q.weather;
  g_7b320 = q.handling;
  g_7b324 = q.auto_box;
  g_7b32c = q.tires;
  g_7b328 = q.susp;
  g_CBE8 = q.laps < 1 ? 3 : q.laps;
  // A second player exists only in modes 0 to 3; a request for two in mode 4 or 5 runs with one.
  g_vxRaceNEntrant = q.players == 2 && g_vxRaceRules[3] < 4 ? 2 : 1;
  DAT_100ad768 = lu_option(8) == 1 ? 1 : 0;
  if (env_on("VX_HANDOFF_BINDINGS")) print_profiles();
  select_profile();
}

// One player's result from a car record, the float place and indices
// converted only within range.
void take_result(const VxCar& car, race_result& r) {
  r = race_result{};
  const float* d = car.lapData;
  const float place = d[VX_LAP_PLACE], best_n = d[VX_LAP_BESTN];
  // Converting a float outside the integer's range is undefined in C++. A NaN fails both
  // comparisons and so also gives 0. Places count from 0.
  r.place = place >= 0 && place < 20 ? int32_t(place) : 0;
  r.laps = car.lapsDone >= 0 && car.lapsDone <= 99 ? car.lapsDone : 0;
  r.total = d[VX_LAP_TOTAL];
  r.best = d[VX_LAP_BEST];
  r.best_lap = best_n >= 0 && best_n < 12 ? int32_t(best_n) : 0;
  // There is room for twelve lap times. A race of 15 laps still reports laps as 15, but only the
  // first twelve times are copied.
  const int32_t n = r.laps < 12 ? r.laps : 12;
  for (int32_t i = 0; i < n; ++i) r.lap[i] = d[i];
}

// g_vxRaceNEntrant must still hold the race's player count here, as racing() sets it to 1 straight
// afterwards. With one player the second result is cleared, so none from an earlier race remains.
void take_results() {
  take_result(g_aVxRaceCar[0], s_res);
  if (g_vxRaceNEntrant > 1) take_result(g_aVxRaceCar[1], s_res2);
  else s_res2 = race_result{};
}

void press(int32_t k, int32_t down) { plat_script_key(kKeys[k].vk, kKeys[k].scan, down); }

// ---- test hooks -------------------------------------------------------------------

void race_shots() {
  // The value is a folder, a colon and frame numbers: "out:10,250" writes out/race00010.png and
  // out/race00250.png. The first colon ends the folder, and the 511 limit keeps the full path
  // within its buffer.
  const char* env = std::getenv("VX_HANDOFF_SHOTS");
  const char* colon = env ? std::strchr(env, ':') : nullptr;
  if (!colon || colon - env > 511) return;
  const std::string dir(env, size_t(colon - env));
  for (const char* p = colon + 1; *p;) {
    char* end;
    const long f = std::strtol(p, &end, 10);
    if (end == p) break;
    if (f == s_frames) {
      char path[600];
      std::snprintf(path, sizeof path, "%s/race%05d.png", dir.c_str(), s_frames);
      vxr_shot(path);
      if (lu_log()) std::fprintf(stderr, "handoff: shot race frame %d\n", s_frames);
    }
    p = *end == ',' ? end + 1 : end;
    if (*end != ',') break;
  }
}

void check_taps() {
  const char* env = std::getenv("VX_HANDOFF_TAPS");
  if (!env) return;
  // Entries are "frame:x,y" split by semicolons, with frames counted from the opening of the
  // pause. If it opens at race frame 100, "5:0.5,0.5" taps at frame 105. The cursor advances only
  // when its entry fires, so entries must be in order, and those left over wait for the next
  // pause.
  if (!s_tap_cursor) s_tap_cursor = env;
  if (g_VxX06909B4 == 0) {
    s_tap_open = -1;
    return;
  }
  if (s_tap_open < 0) s_tap_open = s_frames;
  int f;
  float x, y;
  if (*s_tap_cursor && std::sscanf(s_tap_cursor, "%d:%f,%f", &f, &x, &y) == 3 && f == s_frames - s_tap_open) {
    std::fprintf(stderr, "handoff: tap %.4f %.4f\n", x, y);
    vx_race_tap(x, y);
    const char* next = std::strchr(s_tap_cursor, ';');
    s_tap_cursor = next ? next + 1 : s_tap_cursor + std::strlen(s_tap_cursor);
  }
}

// The word of a list of entries "frame:hex" split by sep whose last entry
// with a frame not above now is due (0 before the first).
uint32_t due_word(const char* list, char sep, int32_t now) {
  // Each due entry overwrites the one before, so the list must be in frame order. For
  // "10:1000,20:0", frame 5 gives 0, frame 15 gives 0x1000 and frame 20 gives 0.
  uint32_t v = 0;
  for (const char* p = list; *p;) {
    int f;
    unsigned w;
    if (std::sscanf(p, "%d:%x", &f, &w) != 2) break;
    if (f <= now) v = w;
    const char* next = std::strchr(p, sep);
    if (!next) break;
    p = next + 1;
  }
  return v;
}

// The player's action bits, or the VX_FINISH_ACTS word due.
uint32_t finish_actions() {
  const char* env = std::getenv("VX_FINISH_ACTS");
  return env ? due_word(env, ',', s_frames) : lu_player_actions(0, g_plat_dik, nullptr);
}

void finish_all() {
  // Counts the players who have not finished, then moves the other drivers who have back by that
  // many places, since the players are about to take the front. With two such players, a driver at
  // place 0 goes to place 2.
  int32_t humans = 0;
  const int32_t nd = g_vxRaceNDriver < 20 ? g_vxRaceNDriver : 20;
  const int32_t nh = g_vxRaceNEntrant < 2 ? (g_vxRaceNEntrant < 1 ? 0 : 1) : 2;
  for (int32_t i = 0; i < nh; ++i)
    if (!(g_aVxRaceDriver[i].flags & 2)) ++humans;
  for (int32_t i = nh; i < nd; ++i) {
    VxCar* car = g_aVxRaceDriver[i].car;
    if (car && (g_aVxRaceDriver[i].flags & 2)) car->lapData[VX_LAP_PLACE] += float(humans);
  }
  for (int32_t i = 0; i < nh; ++i) {
    Driver_623E0& d = g_aVxRaceDriver[i];
    if (d.flags & 2) continue;
    d.flags |= 2;
    VxCar* car = d.car ? d.car : &g_aVxRaceCar[i];
    // Gives the player the full lap count, so the record matches that of a completed race.
    car->lapsDone = car->pathLap = g_CBE8;
    car->lapData[VX_LAP_PLACE] = float(i);
    car->msg[0].text = g_vxRaceNet ? "" : g_VxCtrlCfg.player_name;
    car->msg[0].left = 5.0f;
    ++g_vxRaceNFinished;
  }
}

void finish_cheat() {
  // Listed newest first like s_finish, so the input sequence reads from right to left: it starts
  // from 0, then 0x20, and the final 0x10 triggers it while still held.
  static const uint32_t kCombo[12] = {0x10, 0, 0x80, 0, 1, 0, 0x10, 0, 0x20, 0, 0x20, 0};
  const uint32_t a = finish_actions();
  // A held word repeats in every frame; recording only changes makes it one entry however long it
  // is held.
  if (int32_t(a) == s_finish[0]) return;
  std::memmove(s_finish + 1, s_finish, sizeof s_finish - sizeof s_finish[0]);
  s_finish[0] = int32_t(a);
  for (int32_t i = 0; i < 12; ++i)
    if (uint32_t(s_finish[i]) != kCombo[i]) return;
  std::fprintf(stderr, "FINISH!\n");
  std::memset(s_finish, 0, sizeof s_finish);
  finish_all();
}

void autopilot() {
  if (!autopilot_on() || !s_underway || replay_view() != 0 || g_vxRaceLights > 4) return;
  if (g_VxX06909B4) {
    // Lets go of the autopilot's keys once on entering the pause, so they do not act on it.
    // s_auto_frames stands still meanwhile.
    if (!s_auto_paused) plat_script_autopilot_off();
    s_auto_paused = 1;
    return;
  }
  s_auto_paused = 0;
  ++s_auto_frames;
  const VxCar& car = g_aVxRaceCar[0];
  const float speed = car.speed;
  if (const char* rev = std::getenv("VX_HANDOFF_REVERSE_AT")) {
    const int32_t n = std::atoi(rev);
    // From frame n on, the autopilot's keys are released once and entry 1 is pressed in each frame
    // instead. s_driving stays 0, so vx_handoff_autopilot_want returns null.
    if (s_auto_frames >= n) {
      if (s_auto_frames == n) plat_script_autopilot_off();
      press(1, 1);
      if (s_auto_frames < n + 600 && (s_auto_frames - n) % 30 == 0)
        std::fprintf(stderr, "handoff: reverse held %d: along %.0f speed %.1f\n", s_auto_frames - n, car.pathDist,
                     speed);
      return;
    }
  }
  if (!env_on("VX_PADFAKE")) {
    plat_script_autopilot_want(0, &s_want);
    plat_script_autopilot_keys(&s_want);
  }
  s_driving = 1;
  if (s_auto_frames % 300 == 0)
    std::fprintf(stderr, "handoff: frame %d lights %d lap %d along %.0f speed %.1f\n", s_auto_frames, g_vxRaceLights,
                 car.lapsDone, car.pathDist, speed);
}

// ---- per-frame steps ----------------------------------------------------------------

void tick_log() {
  static const bool on = env_on("VX_TICKLOG"), car_on = env_on("VX_TICKLOG_CAR");
  if (!on || !racing_step() || g_vxRaceLights <= 3 || replay_view() != 0) return;
  std::fprintf(stderr, "TICK %u %.4f", s_ticks, g_vxRaceFlyStep);
  const int32_t n = g_VxCarCount < 4 ? g_VxCarCount : 4;
  for (int32_t i = 0; i < n; ++i) {
    const VxCar& c = g_aVxRaceCar[i];
    std::fprintf(stderr, " | %d %.3f %.3f %.3f %.3f %.3f %.3f %.3f", c.lapsDone, c.pathDist, c.mat[12], c.mat[13],
                 c.mat[14], c.velCopy[0], c.velCopy[1], c.velCopy[2]);
  }
  if (car_on && n > 0) {
    const VxCar& c = g_aVxRaceCar[0];
    std::fprintf(stderr, " || g%d rpm %.0f w %d %d %d %d up %.2f rs %d", c.gear, c.rpm, c.wheelContact[0],
                 c.wheelContact[1], c.wheelContact[2], c.wheelContact[3], c.driveReq, c.skipTyres);
    std::fprintf(stderr, " spin %.2f %.2f %.2f %.2f tq %.1f %.1f fe68 %.1f", c.driveSum[0], c.driveSum[1],
                 float(c.slide[0]), float(c.slide[1]), c.torque[0], c.torque[1], c.brakeReq);
    std::fprintf(stderr, " steer %.4f wa %.4f %.4f yaw %.3f", c.steer, c.uprightRef[0], c.uprightRef[1], c.heading);
  }
  std::fprintf(stderr, "\n");
}

void pause_loop() {
  if (s_phase != PHASE_RACING || !racing_step() || !lu_pause_poll(1)) return;
  // Game B's frame is stuck in the loop below while the pause is shown, so its clock is held to
  // keep that time out of the race. Each hold needs the matching release. The sleep stops the loop
  // from spinning when nothing was presented.
  vx_os_clock_hold(1);
  while (lu_pause_frame())
    if (!vxr_overlay_present()) host_sleep_ms(16);
  vx_os_clock_hold(0);
}

void clicks_and_taps() {
  // Counts a menu click down over frames so that game B sees each stage: the pointer moves in the
  // tap's frame with the count at 4, the button goes down two frames later at 3, and up two frames
  // after that at 1.
  if (s_menu_click > 0) {
    if (s_menu_click == 3) plat_mouse_button(1);
    if (s_menu_click == 1) plat_mouse_button(0);
    --s_menu_click;
  }
  // The exchange takes the tap and clears it in one step, so it is handled once. The coordinates
  // were stored before the flag, so they are complete here.
  if (!s_tap.exchange(0)) return;
  const float x = s_tap_x, y = s_tap_y;
  const bool click = s_tap_menu != 0;
  if (s_menus && s_phase == PHASE_IDLE && menus_up()) {
    if (click) return;
    static const float box[4] = {0, 0, 640, 480};
    float gx, gy;
    plat_tap_to_game(box, &gx, &gy, x, y);
    plat_mouse_abs(int32_t(gx), int32_t(gy));
    s_menu_click = 4;
  } else if (g_VxX06909B4 == 1) {
    int32_t activate = 0;
    const int32_t cx = g_aVxView[0].x + g_aVxView[0].w / 2;
    if (lu_pause_tap(cx, g_vxRaceCueBase, &activate, x, y) && activate) s_key = 4;
  } else if (!click) {
    s_key = 4;
  }
}

void inject_keys() {
  // In modes 4 and 5 the key is left in s_key, where racing() reads it as a request to skip.
  if (s_phase == PHASE_RACING && (s_req.mode == 4 || s_req.mode == 5)) return;
  if (s_held >= 0) {
    // A count of 3 releases the key on the third frame after the press. A new key waits in s_key
    // until then, and can go down in the frame of the release.
    if (--s_held_count > 0) return;
    press(s_held, 0);
    s_held = -1;
  }
  const int32_t k = s_key.exchange(-1);
  if (k >= 0 && k < 6) {
    press(k, 1);
    s_held = k;
    s_held_count = 3;
  }
}

void write_autosave() {
  if (!g_aVxRaceCar[0].season) return;
  if (!lu_season_block_ok(s_pair[0]) || !lu_season_block_ok(s_pair[1])) {
    std::fprintf(stderr, "handoff: the shared season is out of range; AutoSave.vxf is not written\n");
    return;
  }
  char name[sizeof g_szVxSeasonFile];
  std::memcpy(name, g_szVxSeasonFile, sizeof name);
  // The save routine works from globals, so the season pointer and file name are swapped for the
  // shared ones around the call. Both must be put back, or later saves would go to the wrong file
  // from the wrong block.
  VxSeasonBlock* keep = g_aVxRaceCar[0].season;
  std::snprintf(g_szVxSeasonFile, sizeof g_szVxSeasonFile, "AutoSave.vxf");
  g_aVxRaceCar[0].season = reinterpret_cast<VxSeasonBlock*>(s_pair[0]);
  VxMenuSub100709A0();
  g_aVxRaceCar[0].season = keep;
  std::memcpy(g_szVxSeasonFile, name, sizeof name);
  if (lu_log()) std::fprintf(stderr, "one save: AutoSave.vxf round %d race %d\n", s_pair[0][4], s_pair[0][5]);
}

void progress_merge() {
  uint8_t* r1 = reinterpret_cast<uint8_t*>(g_aVxRaceCar[0].season);
  uint8_t* r2 = reinterpret_cast<uint8_t*>(g_aVxRaceCar[1].season);
  // A new generation puts the unlock words back to their starting values. This must come before
  // the merge, because the OR below can only add bits and would keep old unlocks forever.
  if (lu_progress_gen() != s_seen_gen) {
    s_seen_gen = lu_progress_gen();
    for (uint8_t* r : {r1, r2}) {
      if (!r) continue;
      const uint16_t w[3] = {0x0102, 0x0004, 1};
      std::memcpy(r + 240, w, sizeof w);
    }
    g_vxFreeCars = g_vxNewSeasonCars = 0x102;
    g_vxFreeTracks = g_vxNewSeasonTracks = 4;
  }
  uint16_t w[3] = {0, 0, 0};
  if (r1) {
    std::memcpy(w, r1 + 240, sizeof w);
    // All three words at 0xFFFF are taken as no unlocks rather than as everything unlocked, so
    // they are not passed on to the shared progress.
    if (w[0] == 0xFFFF && w[1] == 0xFFFF && w[2] == 0xFFFF) w[0] = w[1] = w[2] = 0;
    lu_progress_records_vx(r1);
  }
  lu_progress_vx(&w[0], &w[1], &w[2]);
  for (uint8_t* r : {r1, r2}) {
    if (!r) continue;
    uint16_t v[3];
    std::memcpy(v, r + 240, sizeof v);
    // Both records receive the union: 0x0102 with 0x0008 gives 0x010A. Repeating this in every
    // frame changes nothing once the bits are in.
    for (int32_t i = 0; i < 3; ++i) v[i] = uint16_t(v[i] | w[i]);
    std::memcpy(r + 240, v, sizeof v);
  }
  g_vxFreeCars = uint16_t(g_vxFreeCars | w[0]);
  g_vxNewSeasonCars = uint16_t(g_vxNewSeasonCars | w[0]);
  g_vxFreeTracks = uint16_t(g_vxFreeTracks | w[1]);
  g_vxNewSeasonTracks = uint16_t(g_vxNewSeasonTracks | w[1]);
  const unsigned ver = lu_progress_season_ver();
  // Version 0 means there is no season to fetch. lu_vx_season_saved also sets s_seen_ver, so a
  // season that game B itself has just saved is not written back to it.
  if (ver && ver != s_seen_ver) {
    s_seen_ver = ver;
    std::memset(s_pair, 0, sizeof s_pair);
    lu_progress_season_get_vx(s_pair[0], s_pair[1]);
    write_autosave();
  }
}

void own_race() {
  // A race started from game B's own menus while they are lent, with no request behind it. The
  // pads are switched only when this state changes, not in each frame.
  const int32_t own = racing_step() && mode() != 4;
  if (own != s_own) {
    s_own = own;
    s_own_frames = 0;
    vx_race_pads_on(own);
  }
  if (!own) return;
  select_profile();
  if (++s_own_frames % 300 == 0 && lu_log()) {
    const VxCar& c = g_aVxRaceCar[0];
    const float v = __builtin_sqrtf(c.velCopy[0] * c.velCopy[0] + c.velCopy[1] * c.velCopy[1]);
    std::fprintf(stderr, "handoff: own race frame %d lights %d lap %d along %.0f speed %.1f\n", s_own_frames,
                 g_vxRaceLights, c.lapsDone, c.pathDist, v);
  }
  if (exit_req() == 2) exit_req() = 1;
}

// The LU_MENUPAD button word due at this pad frame.
bool menupad(uint32_t* buttons) {
  // When the variable is set it replaces the real pad entirely, even before its first entry is
  // due, when the word is 0.
  const char* env = std::getenv("LU_MENUPAD");
  if (!env) return false;
  *buttons = due_word(env, ';', s_pad_frame);
  return true;
}

void pad_keys() {
  const bool race = s_phase == PHASE_RACING && racing_step();
  const int32_t m = mode();
  // The contexts are 1 for the menus, 2 for a race, 3 for a paused race, 4 for modes 4 and 5, and
  // 0 for the rest. Only 1 and 3 map the pad to bits, so elsewhere it presses no keys from here.
  const int32_t ctx = s_menus && s_phase == PHASE_IDLE && menus_up() ? 1
                      : race && m != 4 && m != 5          ? (g_VxX06909B4 ? 3 : 2)
                      : race                              ? 4
                                                          : 0;
  host_pad pad{};
  uint32_t fake;
  const bool faked = menupad(&fake);
  ++s_pad_frame;
  bool have = false;
  if (faked) {
    pad.buttons = fake;
    pad.pov = -1;
    have = true;
  } else {
    have = host_pad_read_n(0, &pad) != 0;
  }
  uint16_t buttons;
  int8_t x, y;
  lu_player_menu(0, g_plat_dik, have ? &pad : nullptr, &buttons, &x, &y);
  uint32_t bits = 0;
  if (ctx == 1 || ctx == 3) {
    if (y > 40) bits |= 1;
    if (y < -40) bits |= 2;
    if (x < -40) bits |= 4;
    if (x > 40) bits |= 8;
    if (buttons & 0x8000) bits |= 16;
    if (ctx == 3 && (buttons & 0x5000)) bits |= 64;
  }
  if (ctx != s_pad_ctx) {
    // Whatever is down at the moment of a context change is blocked, so a button still held from
    // the race does not also choose a line in the pause.
    s_pad_blocked = bits;
    s_pad_ctx = ctx;
  }
  // A bit leaves the block as soon as it is released, and its next press counts. Moving to a
  // context without bits makes the old ones read as released, which lets go of menu keys still
  // down.
  s_pad_blocked &= bits;
  const uint32_t changed = (bits ^ s_pad_bits) & ~s_pad_blocked;
  s_pad_bits = bits;
  // The pause takes button words rather than keys, one for each of the first five bits. Bit 5 is
  // not set above, so the loop passes over it.
  static const uint32_t kPause[5] = {0x1000, 0x2000, 1, 2, 0x8000};
  for (int32_t i = 0; i < 7; ++i) {
    const uint32_t bit = 1u << i;
    if (!(changed & bit)) continue;
    const bool down = (bits & bit) != 0;
    if (ctx == 3) {
      if (!down) continue;
      if (i < 5) lu_pause_note(kPause[i]);
      else if (i == 6 && lu_pause_active() && (buttons & 0x4000)) lu_pause_note(0x4000);
      else if (i == 6) g_vxRaceCtl[VX_RC_RESUME] = 1;
    } else if (i < 5) {
      press(i, down);
    }
  }
}

// Parses a test request: mode, track, mirrored, weather, laps, car, piece,
// players, car 2 and its three settings.
bool test_request() {
  const char* text = s_test ? s_test_next.c_str() : std::getenv("VX_HANDOFF_TEST");
  if (!text || !*text) return false;
  // Values left out keep these defaults. The first six are required: "1,2,0,0,3,5" is mode 1,
  // track 2, not mirrored, weather 0, three laps, car 5. A semicolon starts the next race.
  int32_t v[12] = {0, 0, 0, 0, 0, 0, 0, 0, -1, 1, 1, 1};
  int32_t n = 0;
  for (const char* p = text; n < 12 && *p && *p != ';';) {
    char* end;
    const long x = std::strtol(p, &end, 10);
    if (end == p) break;
    v[n++] = int32_t(x);
    if (*end != ',') break;
    p = end + 1;
  }
  const char* semi = std::strchr(text, ';');
  std::string rest = semi ? semi + 1 : "";
  if (n < 6) {
    if (s_test) s_test_next = rest;
    return false;
  }
  race_request q{};
  q.mode = v[0];
  q.track = v[1];
  q.mirrored = v[2];
  q.weather = v[3];
  q.laps = v[4];
  q.car = v[5];
  q.piece = v[6];
  q.players = v[7];
  q.car2 = v[8];
  q.car2_auto = v[9];
  q.car2_tires = v[10];
  q.car2_susp = v[11];
  q.handling = q.auto_box = q.tires = q.susp = 1;
  s_test = 1;
  s_test_next = rest;
  if (!request_ok(q)) {
    std::fprintf(stderr, "handoff: test request %s refused (track, car or weather out of range)\n", text);
    return false;
  }
  Held h;
  s_req = q;
  s_pending = 1;
  return true;
}

void start_race() {
  // Configured on both sides of the phase shutdown, so the race starts from the request even if
  // the shutdown writes the same globals.
  configure();
  if (g_vxPAA29B8) g_vxPAA29B8->active = 0;
  VxPhaseShutdown_10048B20(0);
  configure();
  s_got = 0;
  s_underway = 0;
  s_phase = PHASE_CONFIGURED;
}

void idle() {
  if (!menus_up()) return;
  if (!test_request()) {
    {
      // The inner block ends the lock before start_race(). While serving, game B's thread sleeps
      // here at its menus until a race arrives, the menus are lent or the thread is marked as
      // ended.
      Held h;
      if (!s_serving) return;
      while (!s_pending && !s_menus && s_thread == THREAD_RUNS) wait();
      if (!s_pending) {
        if (s_menus) lu_menuopts_refresh();
        return;
      }
    }
  }
  start_race();
}

void configured() {
  if (!racing_step()) return;
  // Applied again now that the race step is current, in case track, weather or laps changed on the
  // way in.
  if (s_req.mode != 4 && s_req.mode != 5) {
    g_Vx0B380C = s_req.track + (s_req.mirrored ? 6 : 0);
    g_226e80 = s_req.weather;
    g_CBE8 = s_req.laps < 1 ? 3 : s_req.laps;
  }
  s_skip = 0;
  // Drops a quit, and below a key, sent before the race began, which would otherwise end or skip
  // it at once.
  s_quit_req = 0;
  s_frames = 0;
  s_key = -1;
  s_raced_mode = s_req.mode;
  s_raced_track = s_req.track;
  s_raced_weather = s_req.weather;
  g_vxRaceNEntrant = s_req.players == 2 && s_req.mode < 4 ? 2 : 1;
  vx_race_pads_on(s_req.mode != 4 && s_req.mode != 5);
  g_vxRaceTick = 1;
  s_phase = PHASE_RACING;
}

void fade_out() {
  VxFadeSetTargetA(0, 0.2f);
  VxFadeSetTarget(0, 0.2f);
}

void racing() {
  const int32_t m = s_req.mode;
  if (m == 5 && ((g_5bc760 == 2 && mode() == 4) || VxGameStepIs(VxSetMode5))) {
    g_vxRaceRules[3] = 1;
    g_5bc760 = 0;
    VxGameStepSet(VxInit220B20);
  }
  if (!racing_step()) {
    // The race step has ended. In modes 4 and 5 "left" tells whether the piece was skipped. In a
    // race without a result, both players count as having left; if s_got is set, the result taken
    // earlier stands.
    if (m == 4 || m == 5) {
      s_res = race_result{};
      s_res2 = race_result{};
      s_res.left = s_skip;
    } else if (!s_got) {
      s_res = race_result{};
      s_res2 = race_result{};
      s_res.left = s_res2.left = 1;
    }
    s_phase = PHASE_DONE;
    vx_race_pads_on(0);
    return;
  }
  g_vxRaceTick = 1;
  ++s_frames;
  if (m == 4 || m == 5) {
    race_shots();
    if (s_test) {
      const char* skip = std::getenv("VX_HANDOFF_SKIP_AT");
      if (skip && std::atoi(skip) == s_frames) s_key = 4;
    }
    if (s_quit_req.exchange(0)) s_key = 4;
    // While a fade is closing the key stays waiting, and s_skip lets the skip act only once.
    if (s_key >= 0 && !s_skip && !VxFadeIsClosing()) {
      s_key = -1;
      s_skip = 1;
      g_vxRaceBeginMovieDone = 1;
      exit_req() = 1;
      g_vxRaceResults = 0;
      fade_out();
    }
    return;
  }
  s_driving = 0;
  check_taps();
  race_shots();
  if (exit_req() == 2) exit_req() = 1;
  // The quit flag is cleared only when acted on, so one that comes during a closing fade is kept
  // for a later frame.
  if (s_quit_req && !VxFadeIsClosing()) {
    s_quit_req = 0;
    exit_req() = 1;
    g_vxRaceResults = 0;
    fade_out();
  }
  autopilot();
  if (replay_view() == 0 && g_vxRaceLights == 4) {
    s_underway = 1;
    if (!g_VxX06909B4) finish_cheat();
  }
  // The result is taken once, in the first frame with the lights past 4 after they stood at 4.
  // Without s_underway, a value above 4 left from before the start would count as a finish.
  if (s_underway && !s_got && replay_view() == 0 && g_vxRaceLights > 4) {
    take_results();
    s_got = 1;
    g_vxRaceNEntrant = 1;
    if (s_driving) plat_script_autopilot_off();
  }
  // Repeated in every frame after the result, since clearing these once would not undo a later
  // write.
  if (s_got) {
    if (replay_view()) g_vxRaceFinishBeacon = 1;
    g_vxRaceRestart = 0;
    g_vxRaceResults = 0;
  }
}

void report() {
  const race_result& r = s_res;
  std::fprintf(stderr, "handoff: %d frames, mode %d track %d weather %d: %s, place %d, laps %d, total %.2f, best %.2f (lap %d):",
               s_frames, s_raced_mode, s_raced_track, s_raced_weather, r.left ? "left" : "finished", r.place + 1, r.laps,
               r.total, r.best, r.best_lap + 1);
  // Places and lap indices are stored from 0 and printed from 1; the count is held within the
  // twelve stored times.
  const int32_t n = r.laps < 12 ? (r.laps < 0 ? 0 : r.laps) : 12;
  for (int32_t i = 0; i < n; ++i) std::fprintf(stderr, " %.2f", r.lap[i]);
  if (s_req.players == 2)
    std::fprintf(stderr, "; player 2: place %d, laps %d, total %.2f", s_res2.place + 1, s_res2.laps, s_res2.total);
  std::fprintf(stderr, "\n");
}

void done() {
  // The caller is woken only after game B is back at its menus, so it can take another request at
  // once.
  if (!menus_up()) return;
  s_phase = PHASE_IDLE;
  // A test has no sleeping caller, so nobody is woken: the result is printed, and the program ends
  // after the last race of the list.
  if (s_test) {
    report();
    if (s_test_next.empty()) {
      std::fflush(stderr);
      std::exit(0);
    }
    Held h;
    s_pending = 0;
    return;
  }
  Held h;
  s_done = 1;
  // Must be cleared before the next idle(), which would otherwise run the same request again.
  s_pending = 0;
  wake();
}

}  // namespace

// The pointer is to shared storage that the autopilot overwrites in a later frame, so it should
// not be kept.
const VxAutoWant* vx_handoff_autopilot_want(void) { return s_driving ? &s_want : nullptr; }

int32_t vx_race_car2(int32_t deflt) {
  return s_phase == PHASE_RACING && s_req.players == 2 && s_req.car2 >= 0 && s_req.car2 < 16 ? s_req.car2 : deflt;
}

void vx_race_setup2(int32_t* handling, int32_t* automatic, int32_t* tires, int32_t* suspension) {
  // Outside a two-player hand-off the four outputs are left as the caller set them. Handling is
  // shared with player 1; the other three are player 2's own.
  if (s_phase != PHASE_RACING || s_req.players != 2) return;
  *handling = s_req.handling;
  *automatic = s_req.car2_auto;
  *tires = s_req.car2_tires;
  *suspension = s_req.car2_susp;
  if (lu_log())
    std::fprintf(stderr, "handoff: player 2 set-up: handling %d automatic %d tires %d suspension %d\n", *handling,
                 *automatic, *tires, *suspension);
}

int32_t vx_menus_own(void) { return s_menus; }

void lu_vx_season_saved(void) {
  const VxSeasonBlock *a = g_aVxRaceCar[0].season, *b = g_aVxRaceCar[1].season;
  if (!a || !b) return;
  s_seen_ver = lu_progress_season_put_vx(a, b);
}

void plat_race_frame(void) {
  if (racing_step()) ++s_ticks;
  tick_log();
  lu_rumble_frame();
  // Takes no lock; it only makes the pair on first use, so a failure shows here rather than in the
  // middle of a hand-off.
  lock();
  pause_loop();
  clicks_and_taps();
  // Runs after the taps so that a tap's key goes down in the same frame, and before the state
  // machine.
  inject_keys();
  if (s_phase == PHASE_RACING) select_profile();
  if (s_menus && s_phase == PHASE_IDLE) {
    progress_merge();
    own_race();
  }
  if (s_phase == PHASE_RACING && lu_log() && g_VxX06909B4 != s_prev_pause) {
    if (s_prev_pause >= 0) std::fprintf(stderr, "handoff: race frame %d %s\n", s_frames, g_VxX06909B4 ? "paused" : "resumed");
    s_prev_pause = g_VxX06909B4;
  }
  pad_keys();
  switch (s_phase) {
    case PHASE_IDLE: idle(); break;
    case PHASE_CONFIGURED: configured(); break;
    case PHASE_RACING: racing(); break;
    default: done(); break;
  }
}

VX_NS_END

using namespace VX_NS;

extern "C" {

int32_t vx_race_run(const race_request* request, race_result* result) {
  // Blocks until the race is over, so it must not be called on game B's thread, which has to run
  // the race. It returns 1 with the result filled, or 0 when the caller must run the race itself.
  if (!request || !result) return 0;
  if (!request_ok(*request)) {
    std::fprintf(stderr, "handoff: race refused (track %d, car %d, weather %d out of range); game A races it\n",
                 request->track, request->car, request->weather);
    return 0;
  }
  Held h;
  if (s_thread != THREAD_RUNS) {
    std::fprintf(stderr, "handoff: game B is not running; game A races it\n");
    return 0;
  }
  s_serving = 1;
  s_req = *request;
  s_done = 0;
  s_pending = 1;
  wake();
  while (!s_done && s_thread == THREAD_RUNS) wait();
  if (!s_done) {
    // Withdraws the request, as nobody is left to serve it.
    s_pending = 0;
    std::fprintf(stderr, "handoff: game B ended before the race was run; game A races it\n");
    return 0;
  }
  std::memcpy(result, &s_res, sizeof s_res);
  // With two players, result must point to two records in a row.
  if (request->players == 2) std::memcpy(result + 1, &s_res2, sizeof s_res2);
  s_done = 0;
  return 1;
}

int32_t vx_menus_run(void) {
  Held h;
  if (s_thread != THREAD_RUNS) {
    std::fprintf(stderr, "handoff: game B is not running; the menus stay with game A\n");
    return 0;
  }
  s_menus = 1;
  wake();
  while (s_menus && s_thread == THREAD_RUNS) wait();
  // Still set means the wait ended because the thread did, not because vx_menus_leave was called.
  if (s_menus) {
    s_menus = 0;
    std::fprintf(stderr, "handoff: game B ended with the menus; they go back to game A\n");
    return 0;
  }
  return 1;
}

void vx_menus_leave(void) {
  Held h;
  s_menus = 0;
  wake();
}

void vx_race_serve(void) {
  Held h;
  s_serving = 1;
  if (s_thread == THREAD_NONE) s_thread = THREAD_RUNS;
  wake();
}

void vx_race_gone(void) {
  Held h;
  s_thread = THREAD_ENDED;
  wake();
}

int32_t vx_race_driving(void) {
  // Counts both a handed race and one from the lent menus, but not a replay, a pause or the time
  // after the finish.
  const bool handed = s_phase == PHASE_RACING && racing_step();
  const bool own = s_phase == PHASE_IDLE && s_menus && mode() != 4 && racing_step();
  return (handed || own) && replay_view() == 0 && g_VxX06909B4 == 0 && g_vxRaceLights < 5 ? 1 : 0;
}

void vx_race_key(int32_t k) {
  if (k >= 0 && k <= 5) s_key = k;
}

void vx_race_tap(float x, float y) {
  s_tap_x = x;
  s_tap_y = y;
  // Marks a touch, which sends entry 4 when neither menus nor pause take it; a click is ignored
  // there. s_tap is set last because it announces the other values.
  s_tap_menu = 0;
  s_tap = 1;
}

void vx_race_click(float x, float y) {
  s_tap_x = x;
  s_tap_y = y;
  s_tap_menu = 1;
  s_tap = 1;
}

// Acted on in racing(): it ends a race with a fade, and in modes 4 and 5 it becomes a skip.
void vx_race_quit(void) { s_quit_req = 1; }

}  // extern "C"
