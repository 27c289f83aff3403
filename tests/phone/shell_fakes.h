// The phone shell's calls into the app, faked: lu_main records what the game
// thread ran with and returns when the test lets it; the touch controls'
// table is the test's; game A has no fonts.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "phone/touch.h"

struct ShellFakes {
  std::atomic<int> main_calls{0};
  std::vector<std::string> args;   // what lu_main got
  bool args_terminated = false;    // argv[argc] was null
  std::string thread_name;
  size_t stack_bytes = 0;
  std::atomic<bool> release{true};  // lu_main returns once set
  int result = 7;
  double (*media_now)(void) = nullptr;  // the clock touch_game_app was given
  bool hlv_driving = true;
};
extern ShellFakes g_shell;
// Waits up to 5 s for lu_main to have been called.
bool shell_wait_main(void);
