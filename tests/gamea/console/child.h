// Runs a piece of a test, or a program, in a child process and collects what
// it wrote: the console operating system starts once per process and never
// stops, so every run that starts it gets a process of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct child_run {
  int status;       // as from waitpid
  std::string out;  // standard output and standard error
  bool exited(int code) const;
  bool aborted() const;
};

// Runs fn in a forked child (killed after timeout_s seconds); the child ends
// with status 0 when fn returns.
child_run run_child(const std::function<void()>& fn, int timeout_s = 20);

// Runs a program with extra "NAME=value" environment entries.
child_run run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      int timeout_s = 60);

// The whole text of a file ("" when it cannot be read).
std::string file_text(const std::string& path);

// A fresh temporary folder, removed with everything in it at the end.
struct temp_folder {
  std::string path;
  temp_folder();
  ~temp_folder();
  // A sparse file of the given size in the folder.
  std::string file(const char* name, long size) const;
};
