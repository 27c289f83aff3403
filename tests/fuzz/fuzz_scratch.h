// One scratch file per fuzz process, in memory-backed /dev/shm where there is
// one: the fuzzer's bytes are written to it before each run, and it goes at
// exit with the copies a loader may make beside it (".bad", ".tmp").
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& fuzz_scratch_path(const char* stem, const char* ext) {
  static std::string path;
  if (path.empty()) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path = std::string(dir) + "/" + stem + "_" + std::to_string(getpid()) + ext;
    std::atexit([] {
      for (const char* suffix : {"", ".bad", ".tmp"}) std::remove((path + suffix).c_str());
    });
  }
  return path;
}

inline void fuzz_scratch_write(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
