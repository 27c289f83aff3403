/*
 * Runs a program to its end or a time limit and returns its exit status and stderr text, with
 * helpers for temporary folders and files. The child's stderr goes to a file in a folder of its
 * own, read once the child is gone, so a long log can't block it as a full pipe would.
 */
#include "tests/gameb/platform/run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, int timeout_ms) {
  std::string errdir = make_temp_dir();
  std::string errfile = errdir + "/stderr.txt";
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    bool replaced = false;
    // Names are compared with their '=', so VX_LOG= can't match a longer name that starts the
    // same.
    for (const std::string& o : env) replaced |= s.compare(0, s.find('=') + 1, o, 0, o.find('=') + 1) == 0;
    if (!replaced) envs.push_back(s);
  }
  for (const std::string& o : env)
    if (o.back() != '=') envs.push_back(o);  // "NAME=" removes NAME
  // These point into the strings of envs and av, which must not change until the spawn.
  std::vector<char*> envp, argv;
  for (std::string& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> av{path};
  av.insert(av.end(), args.begin(), args.end());
  for (std::string& s : av) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The status stays -1 if the program can't start, dies by a signal or runs out of time.
  RunResult r{-1, ""};
  if (rc != 0) {
    remove_tree(errdir);
    return r;
  }
  int st = 0;
  // Exit is checked before the limit, so a child that ends during the last sleep still reports its
  // status.
  for (int waited = 0;; waited += 10) {
    if (waitpid(pid, &st, WNOHANG) == pid) {
      if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
      break;
    }
    if (waited >= timeout_ms) {
      kill(pid, SIGKILL);
      // Waits for the killed child so that no zombie is left.
      waitpid(pid, &st, 0);
      break;
    }
    usleep(10000);
  }
  std::ifstream in(errfile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  remove_tree(errdir);
  return r;
}

std::string make_temp_dir() {
  const char* base = getenv("TMPDIR");
  // mkdtemp replaces the six X's in place, so t ends up holding the real name.
  std::string t = std::string(base && *base ? base : "/tmp") + "/vxtest.XXXXXX";
  if (!mkdtemp(t.data())) abort();
  return t;
}

void write_file(const std::string& path, const void* data, size_t len) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (len && fwrite(data, 1, len, f) != len) abort();
  fclose(f);
}

#include <ftw.h>

void remove_tree(const std::string& path) {
  // FTW_DEPTH visits a folder's contents before the folder, which remove needs to find empty.
  // FTW_PHYS removes links themselves without following them.
  nftw(
      path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}
