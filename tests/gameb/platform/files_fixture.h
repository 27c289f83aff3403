// A disc folder and a save folder in a fresh temporary folder, named to the
// host through VX_CDROOT and VX_SAVEDIR, with helpers to put and read files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/shell.h"
#include "host/host.h"
#include "tests/gameb/platform/le_bytes.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class VxFolders : public testing::Test {
 protected:
  std::filesystem::path root, cd, save;

  void SetUp() override {
    char tmpl[] = "/tmp/vxfiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    cd = root / "disc";
    save = root / "save";
    std::filesystem::create_directories(cd);
    std::filesystem::create_directories(save);
    setenv("VX_CDROOT", cd.c_str(), 1);
    setenv("VX_SAVEDIR", save.c_str(), 1);
    host_init(0, nullptr);  // the host takes its folders from the two variables
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root, ec);
  }

  static void put(const std::filesystem::path& p, const Bytes& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  static void put(const std::filesystem::path& p, const std::string& s) { put(p, Bytes(s.begin(), s.end())); }
  static Bytes get(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static std::string text(const std::filesystem::path& p) {
    Bytes b = get(p);
    return std::string(b.begin(), b.end());
  }
};

// In a death test's child: fatal errors leave at once (the child's open
// handles are not leaks), and messages reach standard error.
inline void vx_child(int log = 1) {
  VX_NS::g_vxFatalExit = [](int status) { _exit(status); };
  VX_NS::g_plat_log = log;
}
