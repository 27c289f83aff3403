// Runs a program with extra environment variables, collecting its standard
// error, and stops it when it runs too long.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status;  // exit status; -1 when it had to be stopped or did not exit
  std::string err;
};

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, int timeout_ms);

// A new empty folder under the system's temporary folder.
std::string make_temp_dir();
void write_file(const std::string& path, const void* data, size_t len);
void remove_tree(const std::string& path);
