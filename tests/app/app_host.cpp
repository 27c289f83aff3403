/*
 * Ties a test's save folder to one object's lifetime and carries a forked check's verdict back
 * through its exit status. AppSaveDir publishes the folder in g_app_host and the environment, so
 * it must exist before code that looks the folder up.
 */
#include "tests/app/app_host.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/gameb/platform/run.h"

AppHost g_app_host;

AppSaveDir::AppSaveDir() {
  g_app_host.save = make_temp_dir();
  setenv("VX_SAVEDIR", g_app_host.save.c_str(), 1);
}
AppSaveDir::~AppSaveDir() { remove_tree(g_app_host.save); }

namespace {
// Failed assertions of the running test so far (a child inherits the
// parent's).
int failures() {
  const testing::TestResult* r = testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
  return n;
}
}  // namespace

void in_fresh_process(const std::function<void()>& fn) {
  // Empties the stdio buffers first; otherwise the child would inherit pending output and print it
  // again.
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Only failures added by fn count, so one the parent already had doesn't fail the child.
    const int before = failures();
    fn();
    std::fflush(nullptr);
    // _exit skips exit handlers and the destructors of objects on the inherited stack, so the
    // child doesn't remove a folder the parent's AppSaveDir still uses.
    _exit(failures() > before ? 1 : 0);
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

