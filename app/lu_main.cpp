// The app's orchestration: game A's USA build on the game thread, game B's
// and the PAL/Japan build's threads on demand, the turn between the two
// game A builds, and the race and menus hooks.
#include "app/lu_main.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/lu_builds.h"
#include "app/mux.h"
#include "host/host.h"

namespace {

// Runs the three builds in one process, each on its own thread, and passes control between them.
// lu_main makes the lock, sets the hooks and stays in game A's USA build; the hooks start the
// other threads when first needed. The two game A builds take turns, the idle one waiting in
// turn_to for s_turn, which s_om guards and s_oc signals. race_engine and menus_engine put game B
// in front and afterwards restore the active game A build.
constexpr uint64_t kStack = 0x1000000;  // 16 MiB for every build's thread
constexpr int kArgSlots = 64;

host_mutex s_om;
host_cond s_oc;
int s_turn;  // the game A build that may run: 0 USA, 2 PAL/Japan

std::once_flag s_vx_once;
std::atomic<int> s_vx_running{0};
std::atomic<int> s_hlvp_started{0};
std::atomic<int> s_hlvp_gone{0};  // the PAL/Japan thread never started or has ended

char s_hlvp_words[2048];

bool logging() { return getenv("LU_LOG") != nullptr; }

void set_turn(int g) {
  host_mutex_lock(s_om);
  s_turn = g;
  host_cond_broadcast(s_oc);
  host_mutex_unlock(s_om);
}

// Gives the turn to build other and waits until it comes back to mine.
void turn_to(int mine, int other) {
  set_turn(other);
  mux_hlv_active(other);
  mux_front(other);
  // A wake without the turn just waits again, since the loop tests s_turn under the lock each
  // time.
  host_mutex_lock(s_om);
  while (s_turn != mine) host_cond_wait(s_oc, s_om, 100);
  host_mutex_unlock(s_om);
  mux_hlv_active(mine);
  mux_front(mine);
}

void* vx_thread(void*) {
  char name[] = "vexmoor";
  char* argv[] = {name, nullptr};
  vx_main(1, argv);
  // Cleared before vx_race_gone, so that a waiter it releases already finds game B stopped.
  s_vx_running.store(0);
  if (logging()) fputs("lustra: game B has ended\n", stderr);
  vx_race_gone();
  return nullptr;
}

void vx_start_once() {
  vx_race_serve();
  // Set before the thread exists; set afterwards, it could overwrite the 0 of a thread that ended
  // at once.
  s_vx_running.store(1);
  if (!host_thread_start_stack(vx_thread, nullptr, kStack)) {
    s_vx_running.store(0);
    fputs("lustra: could not start game B's thread\n", stderr);
    vx_race_gone();
  }
}

void* hlvp_thread(void*) {
  char name[] = "halvane-jpn";
  char* argv[kArgSlots] = {name};
  int argc = 1;
  if (const char* words = getenv("LU_HLVP_ARGS")) {
    // strtok_r cuts the words apart in place and argv points into them, so the environment's text
    // is copied first, up to 2047 characters.
    snprintf(s_hlvp_words, sizeof s_hlvp_words, "%s", words);
    char* save = nullptr;
    for (char* w = strtok_r(s_hlvp_words, " \t\n\r\f\v", &save); w && argc < kArgSlots - 1;
         w = strtok_r(nullptr, " \t\n\r\f\v", &save))
      argv[argc++] = w;
    argv[argc] = nullptr;
  }
  const int rc = hlvp_main(argc, argv);
  // The PAL/Japan build has ended (its data file may be missing): the turn
  // goes back to the USA build for good.
  if (logging()) fprintf(stderr, "lustra: Halvane (PAL/Japan) has ended (%d)\n", rc);
  // Marked gone before the turn goes back, so that the USA build, once awake, finds it set and
  // does not hand over again.
  s_hlvp_gone.store(1);
  set_turn(0);
  return nullptr;
}

void log_result(const race_request* q, const race_result* r) {
  char line[1024];
  int n = snprintf(line, sizeof line,
                   "lustra: mode %d track %d mirrored %d weather %d laps %d car %d: %s, place %d, laps %d, total %.2f, "
                   "best %.2f (lap %d):",
                   q->mode, q->track, q->mirrored, q->weather, q->laps, q->car, r->left ? "left" : "finished",
                   r->place + 1, r->laps, double(r->total), double(r->best), r->best_lap + 1);
  const int laps = r->laps < 0 ? 0 : r->laps > 12 ? 12 : r->laps;
  // snprintf returns the length it wanted, so n can pass the end of line; the test stops the loop
  // before the remaining size would wrap round to a huge number.
  for (int i = 0; i < laps && n < int(sizeof line); i++)
    n += snprintf(line + n, sizeof line - size_t(n), " %.2f", double(r->lap[i]));
  if (q->players == 2 && n < int(sizeof line))
    n += snprintf(line + n, sizeof line - size_t(n), "; player 2: place %d, laps %d, total %.2f", r[1].place + 1,
                  r[1].laps, double(r[1].total));
  fprintf(stderr, "%s\n", line);
}

}  // namespace

int lu_vx_start(void) {
  // call_once also makes this final: if game B ends or fails to start, later calls return 0 and do
  // not start it again.
  std::call_once(s_vx_once, vx_start_once);
  return s_vx_running.load();
}

void other_from_usa(int32_t value) {
  if (s_hlvp_gone.load()) return;
  if (logging()) fputs("lustra: menus: Halvane (PAL/Japan)\n", stderr);
  if (!s_hlvp_started.exchange(1)) {
    set_turn(2);
    hlvp_boot_to_menu((value & 0x100) ? 0 : 1);
    if (!host_thread_start_stack(hlvp_thread, nullptr, kStack)) {
      fputs("lustra: could not start the PAL/Japan build's thread\n", stderr);
      s_hlvp_gone.store(1);
      set_turn(0);
      return;
    }
  }
  turn_to(0, 2);
  if (logging()) fputs("lustra: menus: Halvane (USA)\n", stderr);
}

// Runs on the PAL/Japan thread, which sleeps here until the USA build hands the turn back.
void other_from_jpn(int32_t) { turn_to(2, 0); }

int32_t race_engine(race_request* q, race_result* r) {
  if (logging())
    fprintf(stderr,
            "lustra: race mode %d track %d mirrored %d weather %d laps %d car %d handling %d auto %d tires %d susp %d "
            "piece %d players %d car2 %d\n",
            q->mode, q->track, q->mirrored, q->weather, q->laps, q->car, q->handling, q->auto_box, q->tires, q->susp,
            q->piece, q->players, q->car2);
  if (!lu_vx_start()) return 0;  // game A races itself
  mux_front(MUX_VX);
  const int32_t ok = vx_race_run(q, r);
  // The active game A build is asked for, not assumed, since either of the two may have called.
  mux_front(mux_hlv_active_game());
  if (ok && logging()) log_result(q, r);
  return ok;
}

void menus_engine(void) {
  if (logging()) fputs("lustra: menus: Vexmoor\n", stderr);
  if (!lu_vx_start()) return;
  mux_front(MUX_VX);
  vx_menus_run();
  mux_front(mux_hlv_active_game());
  if (logging()) fputs("lustra: menus: Halvane\n", stderr);
}

int lu_main(int argc, char** argv) {
  s_om = host_mutex_new();
  s_oc = host_cond_new();
  if (!s_om || !s_oc) {
    fputs("lustra: could not make the turn lock\n", stderr);
    fflush(stderr);
    _Exit(1);
  }
  // The hooks use the turn lock, so it is made first, and they are set before hlv_main can call
  // one.
  hlv_other_engine(other_from_usa);
  hlvp_other_engine(other_from_jpn);
  hlvp_race_engine(race_engine);
  hlvp_menus_engine(menus_engine);
  host_set_app_name("Halvane Lustra", "Halvane Lustra");
  hlv_race_engine(race_engine);
  hlv_menus_engine(menus_engine);
  return hlv_main(argc, argv);
}
