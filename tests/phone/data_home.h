// The phone tests' data folder: XDG_DATA_HOME points at a fresh folder, one
// per test program (the save folder is fixed at its first request), removed
// with everything in it when the program ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline const std::string& phone_data_home(const char* stem) {
  struct Home {
    std::string path;
    explicit Home(const char* s) {
      std::string t = std::string("/tmp/") + s + ".XXXXXX";
      if (!mkdtemp(t.data())) return;
      path = t;
      setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~Home() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  };
  static const Home home(stem);
  return home.path;
}
