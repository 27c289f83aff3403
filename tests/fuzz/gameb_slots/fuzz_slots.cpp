// The save slots' scan and naming on arbitrary file names and trailers: the
// input is pieces split at 0xFF bytes, taken in pairs (a file name tail, the
// file's bytes); the first byte of a name picks the season or time-attack
// prefix. The scan, the name set, the slot reads and the next name run over
// the files, and every name must stay terminated within its entry.
#include "../../gameb/fuzz_folders.h"

#include "gameb/frontend/frontend.h"
#include "gameb/frontend/namelist.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/saves.h"

#include <cstring>
#include <string>
#include <vector>

using namespace VX_NS;

namespace {
std::vector<std::string> pieces(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size && out.size() <= 16; ++i) {
    if (data[i] == 0xFF)
      out.emplace_back();
    else
      out.back().push_back(char(data[i]));
  }
  return out;
}

// A host file name: the prefix and the tail's name characters.
std::string file_name(const std::string& tail) {
  std::string name = (!tail.empty() && (tail[0] & 1)) ? "timeattack" : "varnseason";
  for (size_t i = 1; i < tail.size() && name.size() < 40; ++i) {
    const char c = tail[i];
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_') name.push_back(c);
  }
  return name;
}

void check(const VxNameList* list) {
  for (const char* n : list->names)
    if (strnlen(n, VX_NAME_LEN) >= size_t(VX_NAME_LEN)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VxFuzzFolders folders;
  static VxPhase* root = vx_phase_new();
  g_2908 = root;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folders.save, ec)) std::filesystem::remove(e.path(), ec);
  const std::vector<std::string> p = pieces(data, size);
  for (size_t i = 0; i + 1 < p.size(); i += 2)
    VxFuzzFolders::write(folders.save / file_name(p[i]), reinterpret_cast<const uint8_t*>(p[i + 1].data()),
                         p[i + 1].size());
  for (int32_t gate : {1, 0}) {
    g_vxGate5BA0 = gate;
    VxNameList* list = root->names[gate ? 0 : 1];
    list->vtbl->ScanTrailers(list, gate ? "VarnSeason*.vxf" : "TimeAttack*.grf");
    // The pieces themselves as a file name and its name.
    for (size_t i = 0; i + 1 < p.size(); i += 2) VxSaveSlotNameSet_10055C50(p[i].c_str(), p[i + 1].c_str());
    check(list);
  }
  g_vxGate5BA0 = 0;
  for (int32_t n = 0; n < VX_SLOTS; n += 7) VxSeasonNameRead(n);
  check(root->names[0]);
  char pattern[VX_NAME_LEN], out[VX_NAME_LEN];
  snprintf(pattern, sizeof pattern, "%s", p[0].c_str());
  root->names[0]->vtbl->NextName(root->names[0], pattern, out);
  if (strnlen(out, VX_NAME_LEN) >= size_t(VX_NAME_LEN)) __builtin_trap();
  VxFileCountMatching("VarnSeason*.vxf");
  return 0;
}
