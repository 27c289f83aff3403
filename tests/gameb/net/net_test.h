// Helpers of the network tests: polling with a limit, and standard error kept
// in a file for the log lines a test checks.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/host.h"

// Polls cond every 2 ms for up to ms milliseconds.
inline bool wait_for(const std::function<bool()>& cond, int ms = 5000) {
  const uint64_t end = host_ticks_ns() + uint64_t(ms) * 1000000u;
  for (;;) {
    if (cond()) return true;
    if (host_ticks_ns() > end) return false;
    host_sleep_ms(2);
  }
}

inline std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Sends standard error to a file until text() reads it back.
class StderrFile {
 public:
  explicit StderrFile(const std::string& path) : path_(path) {
    fflush(stderr);
    saved_ = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrFile() { restore(); }
  std::string text() {
    restore();
    return slurp(path_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};
