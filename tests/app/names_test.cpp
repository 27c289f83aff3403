// The three builds in one program: each build's archives keep their names in
// the build's namespace (but for its entries and std instantiations), share
// none with another build and call no routed host function but through
// their own table; and one process holding all three with the app's tables
// and a fake phone keeps their state apart.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/lu_builds.h"
#include "app/mux.h"
#include "tests/app/fake_phone.h"

namespace hlv_usa {
void VxTimeFormat(char* buffer, float seconds);
}
namespace hlv_jpn {
void VxTimeFormat(char* buffer, float seconds);
}
namespace vexmoor {
char* VxTimeFormat(char* buffer, float seconds);
}

extern "C" {
void vx_host_init(int argc, char** argv);
const char* vx_host_save_dir(void);
int hlv_host_poll_event(host_event* ev, int ms);
int vx_host_poll_event(host_event* ev, int ms);
int hlvp_host_poll_event(host_event* ev, int ms);
}

namespace {

struct build_names {
  const char* name;
  const char* archives;  // "|"-separated
  const char* ns;        // the namespace's length-prefixed tag in mangled names
  bool (*entry)(const std::string& sym);
};

bool usa_entry(const std::string& s) { return s.rfind("hlv_", 0) == 0; }
bool jpn_entry(const std::string& s) { return s.rfind("hlvp_", 0) == 0; }
bool vx_entry(const std::string& s) {
  static const std::set<std::string> names = {
      "vx_main",         "vx_music_gain",  "vx_effects_gain", "vx_effects_quiet", "vx_music_volume",
      "vx_flag_set",     "vx_race_serve",  "vx_race_run",     "vx_menus_run",     "vx_menus_leave",
      "vx_race_gone",    "vx_race_driving", "vx_race_key",    "vx_race_tap",      "vx_race_click",
      "vx_race_quit"};
  return names.count(s) != 0;
}

const build_names kBuilds[] = {
    {"game A USA", LU_ARCHIVES_USA, "7hlv_usa", usa_entry},
    {"game A PAL/Japan", LU_ARCHIVES_JPN, "7hlv_jpn", jpn_entry},
    {"game B", LU_ARCHIVES_VX, "7vexmoor", vx_entry},
};

struct symbol {
  std::string name;
  char type;
};

// The global symbols of one archive (nm's portable format).
std::vector<symbol> symbols(const std::string& archive) {
  std::vector<symbol> out;
  const std::string cmd = "nm -P -A '" + archive + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string where, name;
    char type = 0;
    if (in >> where >> name >> type) out.push_back({name, type});
  }
  pclose(p);
  return out;
}

std::vector<std::string> split(const char* list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string s; std::getline(in, s, '|');)
    if (!s.empty()) out.push_back(s);
  return out;
}

bool defined_global(char t) { return strchr("BCDGRSTVWu", t) != nullptr; }
bool undefined(char t) { return t == 'U' || t == 'w' || t == 'v'; }

// Instantiations and records of the language and its library that every
// build may carry.
bool std_or_abi(const std::string& s) {
  for (const char* p : {"_ZNSt", "_ZNKSt", "_ZSt", "_ZTISt", "_ZTSSt", "_ZTVSt", "_ZZNSt", "_ZZNKSt", "_ZN9__gnu_cxx",
                        "_ZNK9__gnu_cxx", "DW.ref.", "__odr_asan.", "__asan", "__sancov", "__ubsan"})
    if (s.rfind(p, 0) == 0) return true;
  // Without the sanitizers the inline instantiations come through too, some
  // under the abbreviations (std::allocator is "Sa"): ask the demangler.
  int status = 0;
  char* plain = abi::__cxa_demangle(s.c_str(), nullptr, nullptr, &status);
  if (!plain) return false;
  const std::string d = plain;
  free(plain);
  return d.rfind("std::", 0) == 0 || d.rfind("__gnu_cxx::", 0) == 0 || d.rfind("operator new(unsigned long, void*)", 0) == 0 ||
         d.rfind("operator delete(void*, void*)", 0) == 0;
}

std::set<std::string> routed_names() {
  std::set<std::string> out;
#define HOST_ROUTED(result, name, params, args, usa, b, jpn) out.insert("host_" #name);
#include "host/host_routed.inc"
#undef HOST_ROUTED
  return out;
}

}  // namespace

TEST(AppNames, EachBuildKeepsItsNamesAndItsOwnHostTable) {
  const std::set<std::string> routed = routed_names();
  std::map<std::string, std::string> owner;  // defined name -> build
  for (const build_names& b : kBuilds) {
    const std::vector<std::string> archives = split(b.archives);
    ASSERT_FALSE(archives.empty()) << b.name;
    size_t defined = 0;
    for (const std::string& a : archives) {
      const std::vector<symbol> syms = symbols(a);
      ASSERT_FALSE(syms.empty()) << a << " could not be read";
      for (const symbol& s : syms) {
        if (undefined(s.type)) {
          EXPECT_EQ(routed.count(s.name), 0u) << b.name << ": " << a << " calls the global " << s.name;
          continue;
        }
        if (!defined_global(s.type)) continue;
        defined++;
        const bool in_ns = s.name.find(b.ns) != std::string::npos;
        const bool ok = in_ns || b.entry(s.name) || std_or_abi(s.name);
        EXPECT_TRUE(ok) << b.name << ": " << a << " defines " << s.name << " outside its namespace";
        if (std_or_abi(s.name)) continue;
        auto [it, fresh] = owner.emplace(s.name, b.name);
        EXPECT_TRUE(fresh || it->second == b.name) << s.name << " is defined by " << it->second << " and " << b.name;
      }
    }
    EXPECT_GT(defined, 100u) << b.name;
  }
}

// All three builds in this process, on the app's tables and the fake phone.
TEST(AppNames, ThreeBuildsInOneProcessKeepTheirStateApart) {
  ASSERT_EQ(hlv_flag(0), 1);
  ASSERT_EQ(hlvp_flag(0), 1);
  hlv_flag_set(0, 0);
  EXPECT_EQ(hlv_flag(0), 0);
  EXPECT_EQ(hlvp_flag(0), 1);

  char a[64] = {}, p[64] = {}, v[64] = {};
  hlv_usa::VxTimeFormat(a, 83.25f);
  hlv_jpn::VxTimeFormat(p, 83.25f);
  vexmoor::VxTimeFormat(v, 83.25f);
  EXPECT_STREQ(a, "1'23\"25");
  EXPECT_STREQ(p, "1'23\"25");
  EXPECT_STREQ(v, "1:23.25");

  host_event focus{};
  focus.type = HOST_EV_FOCUS;
  focus.down = 0;
  g_phone.events.push_back(focus);
  host_event ev{};
  EXPECT_EQ(hlv_host_poll_event(&ev, 0), 1);
  EXPECT_EQ(ev.type, HOST_EV_FOCUS);
  EXPECT_EQ(hlv_host_poll_event(&ev, 0), 0);
  for (auto poll : {vx_host_poll_event, hlvp_host_poll_event}) {
    ev = {};
    EXPECT_EQ(poll(&ev, 0), 1);
    EXPECT_EQ(ev.type, HOST_EV_FOCUS);
    EXPECT_EQ(poll(&ev, 0), 0);
  }

  char dir[] = "/tmp/lu_names_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  g_phone.save_dir = dir;
  vx_host_init(0, nullptr);
  const std::string mine = std::string(dir) + "/Vexmoor";
  EXPECT_EQ(vx_host_save_dir(), mine);
  struct stat st;
  EXPECT_EQ(stat(mine.c_str(), &st), 0);
  rmdir(mine.c_str());
  rmdir(dir);
}
