/*
 * Stands in for the app behind the phone shell and keeps what the shell passed in g_shell for
 * tests to check. lu_main records its thread and arguments, counts the call, then blocks until
 * release is set and returns result. Tests read the records after shell_wait_main has returned
 * true.
 */
#include "tests/phone/shell_fakes.h"

#include <pthread.h>

#include <chrono>
#include <thread>

#include "app/lu_builds.h"
#include "app/lu_main.h"

ShellFakes g_shell;

namespace {

const TouchGame kGame{
    nullptr, nullptr, nullptr, nullptr, [] { return int(g_shell.hlv_driving); }, [] { return 20.0f; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

int lu_main(int argc, char** argv) {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  g_shell.thread_name = name;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &g_shell.stack_bytes);
    pthread_attr_destroy(&attr);
  }
  for (int i = 0; i < argc; i++) g_shell.args.push_back(argv[i]);
  g_shell.args_terminated = argv[argc] == nullptr;
  // Counted last: the atomic increment makes the plain fields above visible to a thread that sees
  // the new count.
  g_shell.main_calls++;
  while (!g_shell.release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return g_shell.result;
}

// Game A's fonts: none (the controls' look then draws no text).
const void* hlv_font_get(int, const void**, int*, int*, int*, const void**, const void**, const void**) {
  return nullptr;
}

const TouchGame* touch_game_app(double (*media_now)(void)) {
  // One table serves all calls, so a later call also replaces the clock for earlier holders.
  static TouchGame g = kGame;
  g.now = media_now;
  g_shell.media_now = media_now;
  return &g;
}

bool shell_wait_main(void) {
  for (int i = 0; i < 5000 && !g_shell.main_calls.load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return g_shell.main_calls.load() != 0;
}
