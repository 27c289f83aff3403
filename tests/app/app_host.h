// What the app layer's suites share: a fresh save folder per test (also set
// as VX_SAVEDIR for the desktop host), a run of a check in a fresh child
// process, so that state the layer keeps for the process (the shared
// progress, the hand-off) starts anew for each case, and, for suites without
// a host (app_fake_host.cpp), the save folder, two pads and their names; the
// default bindings (app_bindings.cpp).
#pragma once

#include <functional>
#include <string>

#include "host/host.h"

struct AppHost {
  std::string save;  // the save folder host_save_dir answers
  host_pad pad[2];
  bool pad_on[2];
  std::string name[2];
};
extern AppHost g_app_host;

// Sets up a fresh save folder; removes it on destruction.
struct AppSaveDir {
  AppSaveDir();
  ~AppSaveDir();
  std::string file(const std::string& name) const { return g_app_host.save + "/" + name; }
};

// Runs fn in a child process; its failures fail the calling test.
void in_fresh_process(const std::function<void()>& fn);
// The text fn writes to standard error.
std::string stderr_of(const std::function<void()>& fn);

// The shared bindings' defaults as the bindings layer gives them; a test may
// bind one key of its own (g_app_bind_override: player, action, key).
struct AppBindOverride {
  int player = -1, action = -1, key = 0;
};
extern AppBindOverride g_app_bind_override;
