// Starting another copy of the running program, and stopping it.
#include "host/host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// Launches a second instance of the running executable with a changed environment, and ends such a
// child. host_spawn_self returns the child's pid, or 0 on failure; host_kill takes that pid and
// goes from waiting to SIGTERM to SIGKILL, polling through wait_up_to and reaped.
extern "C" char** environ;

// A child that ignores SIGTERM gets this long before it is killed outright.
static const uint32_t kTermGraceMs = 2000;

// Compares whole names up to "=": the entry "AB=1" gives n = 2 and matches the override "AB=5",
// but not "ABC=5".
static bool overridden(const char* entry, const char* const* overrides) {
  size_t n = strcspn(entry, "=");
  for (const char* const* o = overrides; o && *o; ++o)
    if (strncmp(*o, entry, n) == 0 && (*o)[n] == '=') return true;
  return false;
}

extern "C" int host_spawn_self(const char* const* overrides, const char* log_path) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 0;
  // readlink does not terminate the string.
  exe[n] = 0;

  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e)
    if (!overridden(*e, overrides)) env.push_back(*e);
  for (const char* const* o = overrides; o && *o; ++o) env.push_back(const_cast<char*>(*o));
  env.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (log_path) {
    posix_spawn_file_actions_addopen(&fa, 1, log_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Runs after the open above, so standard error shares the log file with standard output.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  }
  char* argv[] = {exe, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe, &fa, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? int(pid) : 0;
}

// 1 once the child has exited and been reaped (or cannot be waited for).
static bool reaped(int pid) {
  int st;
  pid_t r = waitpid(pid, &st, WNOHANG);
  // waitpid gives 0 while the child still runs; an interrupted call is simply polled again.
  return r == pid || (r < 0 && errno != EINTR);
}

static bool wait_up_to(int pid, uint32_t ms) {
  for (uint32_t t = 0;; t += 50) {
    if (reaped(pid)) return true;
    if (t >= ms) return false;
    host_sleep_ms(50);
  }
}

extern "C" void host_kill(int pid, uint32_t grace_ms) {
  // kill and waitpid read 0 and negative numbers as process groups, not as one child.
  if (pid < 1) return;
  if (grace_ms && wait_up_to(pid, grace_ms)) return;
  kill(pid, SIGTERM);
  if (wait_up_to(pid, kTermGraceMs)) return;
  kill(pid, SIGKILL);
  int st;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
}
