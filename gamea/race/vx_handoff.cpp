// Race and menus hand-off: the registered hooks, the request and result, the
// hook threads with the console's wait on a one-slot queue, and the test
// engine.
#include "gamea/race/vx_handoff.h"

#include "app/lu_option.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_view.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_music.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_results.h"
#include "gamea/race/vx_tyre.h"
#include "host/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A registered engine can take over a whole race or the front menus. VxRaceHandoff builds a
// request from the game's globals, runs the engine through run_hook, then books the results into
// the cars and records and picks the next mode. The menu hooks go the same way through menus_wait,
// with no result to bring back. The hook thread and the console thread share plain statics without
// a lock, so the order matters: the inputs are written before the hook starts and the results read
// after its message arrives.
HLV_BEGIN

namespace {

hlv_race_engine_fn s_engine;
hlv_menus_engine_fn s_menus;
hlv_other_engine_fn s_other;
s32 s_other_menus;
s32 s_boot_to_menu;
s32 s_menus_boot;

// Static because the thread entries get a null argument and find their data here. The console
// thread fills req before the hook starts and reads res and ret after the queue receive.
struct {
  race_request req;
  race_result res[2];
  s32 ret;
} s_job;

hlv_mq s_done, s_menus_done;
u32 s_done_msg[1], s_menus_done_msg[1];

void* race_thread(void*) {
  s_job.ret = s_engine(&s_job.req, s_job.res);
  hlv_post_mesg(&s_done, 0);
  return nullptr;
}
void* menus_thread(void*) {
  s_menus();
  hlv_post_mesg(&s_menus_done, 0);
  return nullptr;
}
void* other_thread(void*) {
  s_other(s_other_menus);
  hlv_post_mesg(&s_menus_done, 0);
  return nullptr;
}

// Runs fn on its own host thread while the console thread waits on q. In
// check mode the hook runs on the console thread, so that runs repeat. 0
// when the thread could not start (fn has not run).
s32 run_hook(host_thread_fn fn, hlv_mq* q, u32* slot) {
  // The queue must be ready before the hook starts, since a short hook may post at once. In check
  // mode the post even comes before the receive, and the one slot holds it until then.
  hlv_mq_init(q, slot, 1);
  if (hlv_os_checking()) {
    fn(nullptr);
  } else if (!host_thread_start(fn, nullptr)) {
    return 0;
  }
  hlv_mq_recv(q, nullptr, 1);
  hlv_clock_resume();
  return 1;
}

void menus_wait(host_thread_fn fn) {
  if (!run_hook(fn, &s_menus_done, s_menus_done_msg)) return;
  if (const char* shots = getenv("HLV_MENUS_SHOTS")) hlv_shots_from_now(shots);
}

void music_up() {
  D_8028B760 = 1.0f;
  D_8028B768 = 1.0f;
  D_802A49C8 = 255;
}

void fill_request(race_request& q) {
  const s32 k = s32(D_8026FF18), course = D_8028B940, humans = k <= 3 ? s32(D_8026FF08) : 1;
  const VxPlayerRecord* p = D_80324300;
  q = {};
  q.mode = k;
  // Courses 5 to 9 are the mirrored forms of 0 to 4, so course 8 is sent as track 3 with mirrored
  // set.
  q.track = course % 5;
  q.mirrored = course >= 5 ? 1 : 0;
  // Time attack: the weather the race's own set-up gives the course.
  q.weather = k == 2 ? (course == 3 || course == 8 ? 1 : 0) : s32(D_8028C800);
  q.laps = k == 1 ? s32(D_8028B304) : 3;
  q.car = lu_car_vx_code(0, D_8031B760[0].kind);
  q.handling = 1;
  q.auto_box = p[0].auto_box;
  q.tires = p[0].tyres;
  q.susp = p[0].suspension;
  q.piece = s32(D_8026FF1C);
  q.players = humans;
  q.car2 = humans == 2 ? lu_car_vx_code(1, D_8031B760[1].kind) : -1;
  if (humans == 2) {
    q.car2_auto = p[1].auto_box;
    q.car2_tires = p[1].tyres;
    q.car2_susp = p[1].suspension;
  }
}

// Writes a player's handed-back result into its car and its own record.
void book(const race_result& r, VxVehicle& car, VxPlayerRecord& rec, s32 race_laps) {
  const s32 n = std::clamp(r.laps, 0, 12);
  // The record keeps five lap times while the lap count may go up to 12: a seven-lap race books
  // laps = 7 but only its first five times, and unused slots are zeroed.
  for (s32 i = 0; i < 5; ++i) car.lapTimeFinal[i] = i < n ? r.lap[i] : 0.0f;
  car.laps = n;
  car.race_time = r.total;
  car.best_lap = r.best;
  // Keeps the index on a stored lap time: three laps allow 0 to 2, twelve laps allow 0 to 4, and
  // no laps give 0.
  car.word3996 = std::clamp(r.best_lap, 0, std::max(0, std::min(n, 5) - 1));
  car.place = std::clamp(r.place, 0, 19);
  const u32 course = u32(D_8028B940);
  // The unsigned copy turns a negative course into a large number, so this one test covers both
  // ends.
  if (course >= 16) return;
  // Zero stands for no record yet, so the first positive time is taken and later ones only when
  // shorter.
  if (r.best > 0 && (rec.best_lap[course] == 0 || rec.best_lap[course] > r.best)) rec.best_lap[course] = r.best;
  if (race_laps == 3 && n >= 3 && r.total > 0 &&
      (rec.best_total[course] == 0 || rec.best_total[course] > r.total))
    rec.best_total[course] = r.total;
}

}  // namespace

s32 hlv_race_handoff_on() { return s_engine && HLV_ENTRY(flag)(1) ? 1 : 0; }

s32 VxRaceHandoff() {
  if (getenv("HLV_HANDOFF_FAKE")) s_engine = fake_engine;
  else if (!s_engine) return 0;
  const s32 k = s32(D_8026FF18);
  // VxRaceTick calls this on each tick. A nonzero D_802707C8 means setup() has already run, and
  // D_80270788 marks a replay, so the hand-over can happen only at the start of a live race.
  if (!HLV_ENTRY(flag)(1) || D_802707C8 || D_80270788 || k < 0 || k > 5) return 0;
  if (k <= 3 && ((D_8026FF08 != 1 && D_8026FF08 != 2) || u32(D_8028B940) > 9)) return 0;
  if (k != 4) VxMusicLoadTrack();
  music_up();
  fill_request(s_job.req);
  // Fields the engine leaves alone then read as zero instead of the previous race's values.
  memset(s_job.res, 0, sizeof s_job.res);
  s_job.ret = 0;
  // A thread that cannot start leaves the race to game A.
  if (!run_hook(race_thread, &s_done, s_done_msg) || !s_job.ret) return 0;
  if (k <= 3) {
    D_8028B304 = s_job.req.laps;
    D_8028A8AC = 0;
    D_8027078C = 0;
    D_802707A8 = 0;
    // vx_race_next_mode goes to VxResultsRun when this is nonzero, so an earlier race's value is
    // cleared before VxRaceResultSave is called.
    D_80270790 = 0;
    // A race that was left, and any practice run, returns to the main menu with nothing booked or
    // saved.
    if (s_job.res[0].left || k == 3) {
      VxModeSet(VxMainMenu);
      return 1;
    }
    for (s32 i = 0; i < s_job.req.players; ++i) book(s_job.res[i], D_8031B760[i], D_80324300[i], s_job.req.laps);
    VxRaceResultSave();
  } else {
    D_8028A8AC = 0;
    D_80270788 = 0;
    // Sends vx_race_next_mode to the main menu instead of the intro screen when demo 0 was left.
    if (k == 4 && s_job.res[0].left) D_80315E70 = 1;
  }
  VxScreenFlush2Layout1();
  vx_race_next_mode();
  return 1;
}

void hlv_menus_other(s32 v) {
  if (!s_other) return;
  s_other_menus = v;
  menus_wait(other_thread);
}

void hlv_menus_away() {
  if (!s_menus) return;
  menus_wait(menus_thread);
  // Read after the hook returns, so a change made while it ran decides whether the other menus
  // follow.
  const s32 opt = lu_option(3);
  if (opt != 1 && opt != 2 && s_other) hlv_menus_other(opt);
}

s32 hlv_menus_at_boot() {
  const s32 opt = lu_option(3);
  s_menus_boot = opt == 1 ? s_menus != nullptr : opt == 2 ? 0 : s_other != nullptr;
  // A forced menu start returns 1 but leaves s_menus_boot as worked out, so hlv_menus_boot_leave
  // runs a hook only when one was chosen.
  return s_boot_to_menu ? 1 : s_menus_boot;
}

void hlv_menus_boot_leave() {
  if (!s_menus_boot) return;
  // Cleared first, so a second call does nothing.
  s_menus_boot = 0;
  VxFadeTo(1.0f, 0.2f);
  VxSfxFadeTo(1.0f, 0.2f);
  music_up();
  const s32 opt = lu_option(3);
  if (opt == 1) hlv_menus_away();
  else hlv_menus_other(opt + 0x100);
}

s32 fake_engine(race_request* req, race_result* res) {
  s32 place = 0, secs = 0;
  f32 total = 0, best = 0;
  // The text is place, total, best and seconds to wait: "1,100,30,2" means place 1, 100 s in all,
  // a best lap of 30 s and a 2 s wait. Values left out stay 0.
  sscanf(getenv("HLV_HANDOFF_FAKE") ? getenv("HLV_HANDOFF_FAKE") : "", "%d,%f,%f,%d", &place, &total, &best, &secs);
  if (secs > 0 && !hlv_os_checking()) host_sleep_ms(u32(std::min(secs, 3600)) * 1000);
  const s32 two = req->players == 2;
  memset(res, 0, sizeof(race_result) * (two ? 2 : 1));
  race_result& r = res[0];
  r.left = req->mode == 3 ? 1 : 0;
  r.place = place;
  r.laps = req->laps;
  r.total = total;
  r.best = best;
  r.best_lap = req->laps - 1;
  const s32 n = std::clamp(req->laps, 0, 12);
  // The last lap gets the best time and the others share the rest: three laps with total 100 and
  // best 30 give 35, 35, 30. A one-lap race takes the first branch, so the division by zero is not
  // reached.
  for (s32 i = 0; i < n; ++i) r.lap[i] = i == req->laps - 1 ? best : (total - best) / f32(req->laps - 1);
  if (two) {
    res[1] = r;
    res[1].place = place == 0 ? 1 : 0;
  }
  hlv_print("handoff: mode %d track %d mirrored %d weather %d laps %d car %d auto %d tires %d susp %d players %d car2 %d\n",
            req->mode, req->track, req->mirrored, req->weather, req->laps, req->car, req->auto_box, req->tires,
            req->susp, req->players, req->car2);
  return 1;
}

HLV_END

extern "C" {
hlv_race_engine_fn HLV_ENTRY(race_engine)(hlv_race_engine_fn fn) { return HLV_NS::s_engine = fn; }
hlv_menus_engine_fn HLV_ENTRY(menus_engine)(hlv_menus_engine_fn fn) { return HLV_NS::s_menus = fn; }
hlv_other_engine_fn HLV_ENTRY(other_engine)(hlv_other_engine_fn fn) { return HLV_NS::s_other = fn; }
void HLV_ENTRY(boot_to_menu)(int32_t flag) { HLV_NS::s_boot_to_menu = flag; }
float HLV_ENTRY(race_speed)(void) { return D_8031B760[0].hud_speed; }
}
