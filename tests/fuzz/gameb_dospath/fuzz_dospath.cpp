// DOS paths from arbitrary bytes: whatever a path says, what it resolves to
// lies in the disc or the save folder, what is written lands flat in the save
// folder, and a directory search stays inside both.
#include "../../gameb/fuzz_folders.h"

#include "gameb/platform/dospath.h"

#include <cstring>
#include <string>

using namespace VX_NS;

namespace {
bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// No component of the part after the folder is empty, "." or "..".
bool clean_below(const std::string& s, const std::string& folder) {
  if (s == folder) return true;
  if (!starts_with(s, folder + "/")) return false;
  std::string rest = s.substr(folder.size() + 1);
  size_t at = 0;
  for (;;) {
    size_t slash = rest.find('/', at);
    std::string part = rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    at = slash + 1;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VxFuzzFolders folders;
  static bool seeded = [] {
    std::filesystem::create_directories(folders.cd / "Data" / "Cars");
    VxFuzzFolders::write(folders.cd / "Data" / "Cars" / "car1.bin", nullptr, 0);
    VxFuzzFolders::write(folders.cd / "Vexmoor.pod", nullptr, 0);
    VxFuzzFolders::write(folders.save / "save_slot1.dat", nullptr, 0);
    VxFuzzFolders::write(folders.root / "outside.txt", nullptr, 0);
    return true;
  }();
  (void)seeded;
  std::string dos(reinterpret_cast<const char*>(data), size);
  dos = dos.c_str();  // up to the first NUL, as the game passes it
  const std::string cd = folders.cd.string(), save = folders.save.string();

  char c[VX_DOS_PATH];
  if (canon(dos.c_str(), c)) {
    size_t n = strnlen(c, sizeof c);
    if (n >= sizeof c || n < 3 || c[1] != ':' || c[2] != '\\') __builtin_trap();
  } else if (c[0]) {
    __builtin_trap();
  }
  char out[1024];
  if (plat_path(dos.c_str(), out, sizeof out) && !clean_below(out, cd) && !clean_below(out, save)) __builtin_trap();
  if (plat_path_new(dos.c_str(), out, sizeof out)) {
    std::string made = out;
    if (!starts_with(made, save + "/")) __builtin_trap();
    std::string name = made.substr(save.size() + 1);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) __builtin_trap();
  }
  VxFindData fd;
  intptr_t h = vx_findfirst(dos.c_str(), &fd);
  if (h != -1) {
    int guard = 0;
    do {
      if (strnlen(fd.name, sizeof fd.name) >= sizeof fd.name || strcmp(fd.name, "outside.txt") == 0) __builtin_trap();
    } while (vx_findnext(h, &fd) == 0 && ++guard < 64);
    vx_findclose(h);
  }
  return 0;
}
