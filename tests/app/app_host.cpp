#include "tests/app/app_host.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/gameb/platform/run.h"

AppHost g_app_host;

extern "C" const char* host_save_dir(void) { return g_app_host.save.c_str(); }
extern "C" int host_pad_read_n(int n, host_pad* pad) {
  if (n < 0 || n > 1 || !g_app_host.pad_on[n]) return 0;
  *pad = g_app_host.pad[n];
  return 1;
}
extern "C" int host_pad_read(host_pad* pad) { return host_pad_read_n(0, pad); }
extern "C" int host_pad_name_n(int n, char* buf, int len) {
  if (n < 0 || n > 1 || len <= 0) return 0;
  std::snprintf(buf, size_t(len), "%s", g_app_host.name[n].c_str());
  return g_app_host.name[n].empty() ? 0 : 1;
}

AppSaveDir::AppSaveDir() { g_app_host.save = make_temp_dir(); }
AppSaveDir::~AppSaveDir() { remove_tree(g_app_host.save); }

void in_fresh_process(const std::function<void()>& fn) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    fn();
    std::fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the case failed in its own process";
}

std::string stderr_of(const std::function<void()>& fn) {
  testing::internal::CaptureStderr();
  fn();
  return testing::internal::GetCapturedStderr();
}

AppBindOverride g_app_bind_override;

int lu_bind(unsigned player, unsigned action, int pad) {
  static const int keys[2][16] = {{0x2C, 0x2D, 0x2E, 0xCB, 0xCD, 0x11, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0x0E},
                                  {0x1E, 0x1F, 0x20, 0x21, 0x23, 0x13, 0x12, 0x2F, 0, 0, 0, 0, 0, 0, 0, 0x15}};
  static const int pads[16] = {0, 1, 2, 15, 13, 5, 4, 3, -1, -1, -1, -1, -1, -1, -1, 6};
  if (player > 1 || action > 15) return pad ? -1 : 0;
  if (pad) return pads[action];
  if (int(player) == g_app_bind_override.player && int(action) == g_app_bind_override.action)
    return g_app_bind_override.key;
  return keys[player][action];
}
