// Disc and save folders for game B's fuzz targets: a fresh temporary folder
// named to the host through VX_CDROOT and VX_SAVEDIR, removed at exit.
#pragma once

#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

struct VxFuzzFolders {
  std::filesystem::path root, cd, save;

  VxFuzzFolders() {
    // Memory-backed when there is such a folder: every input rewrites files.
    char shm[] = "/dev/shm/vxfuzz-XXXXXX", tmp[] = "/tmp/vxfuzz-XXXXXX";
    char* tmpl = mkdtemp(shm);
    if (!tmpl) tmpl = mkdtemp(tmp);
    if (!tmpl) abort();
    root = tmpl;
    cd = root / "disc";
    save = root / "save";
    std::filesystem::create_directories(cd);
    std::filesystem::create_directories(save);
    setenv("VX_CDROOT", cd.c_str(), 1);
    setenv("VX_SAVEDIR", save.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    host_init(0, nullptr);
  }
  ~VxFuzzFolders() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Removes the copies that refused files leave ("name.bad", "name.bad2", ...),
  // so that they do not pile up over a run.
  void drop_set_aside() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(save, ec))
      if (e.path().filename().string().find(".bad") != std::string::npos) std::filesystem::remove(e.path(), ec);
  }
  static void write(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    FILE* f = fopen(p.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
  }
};
