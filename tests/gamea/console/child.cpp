/*
 * Runs test code or a program in a forked child whose standard output and error both go into one
 * pipe. The child's branch does the work and ends without returning to the test, while the parent
 * reads until the pipe closes and then reaps the child. The parent has to close its own write end,
 * or that read would never see the end. The remaining helpers read files and make temporary ones.
 */
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// A forked piece of a test leaves console threads and their records behind
// on purpose; the leak check at its exit would only cost time.
static int s_in_child;
extern "C" int __lsan_is_turned_off() { return s_in_child; }

bool child_run::exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool child_run::aborted() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }

// Reads to the end before waiting: a child with more output than the pipe holds would block, and a
// wait placed first would not return.
static child_run collect(pid_t pid, int fd) {
  child_run r{0, {}};
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
  close(fd);
  waitpid(pid, &r.status, 0);
  return r;
}

static pid_t start(int fds[2], int timeout_s) {
  if (pipe(fds) != 0) abort();
  // Text still buffered at the fork would otherwise be written by both processes.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[1]);
    // The alarm outlives execv, so it also bounds run_program; a child it kills counts as neither
    // exited nor aborted.
    alarm(unsigned(timeout_s));
  } else {
    close(fds[1]);
  }
  return pid;
}

child_run run_child(const std::function<void()>& fn, int timeout_s) {
  int fds[2];
  pid_t pid = start(fds, timeout_s);
  if (pid == 0) {
    s_in_child = 1;
    fn();
    fflush(nullptr);
    _exit(0);
  }
  return collect(pid, fds[0]);
}

child_run run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeout_s) {
  int fds[2];
  pid_t pid = start(fds, timeout_s);
  if (pid == 0) {
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    perror("execv");
    _exit(127);
  }
  return collect(pid, fds[0]);
}

std::string file_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

temp_folder::temp_folder() {
  char tmpl[] = "/tmp/hlv_test_XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  path = tmpl;
}

temp_folder::~temp_folder() { std::filesystem::remove_all(path); }

std::string temp_folder::file(const char* name, long size) const {
  std::string p = path + "/" + name;
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, size) != 0) abort();
  close(fd);
  return p;
}
