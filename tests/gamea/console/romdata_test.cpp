// The data file: where it is looked for and the size rule of each kind of
// build (compiled once per data build).
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child.h"

using namespace HLV_NS;

namespace {

const char* kVar = HLV_JPN ? "HLVP_ROMDATA" : "HLV_ROMDATA";

// Loads with the given entry kind; the result and what went to stderr.
std::pair<s32, std::string> load(s32 app) {
  hlv_app = app;
  testing::internal::CaptureStderr();
  s32 ok = hlv_romdata_load();
  return {ok, testing::internal::GetCapturedStderr()};
}

class HlvRomdata : public testing::Test {
 protected:
  temp_folder dir;
  void TearDown() override {
    unsetenv("HLV_ROMDATA");
    unsetenv("HLVP_ROMDATA");
    unsetenv("VX_RESDIR");
    hlv_app = 0;
  }
};

}  // namespace

TEST_F(HlvRomdata, SizeRulePerBuild) {
  struct row {
    s32 app;
    long delta;
    bool ok;
  };
  const row rows[] = {
      {0, 0, true}, {0, -1, false}, {0, 1, false},  // desktop: exactly the size
      {1, 0, true}, {1, -1, false}, {1, 1, true},   // app: at least the size
  };
  for (const row& r : rows) {
    long size = long(HLV_ROMDATA_SIZE) + r.delta;
    std::string path = dir.file("data.bin", size);
    // The desktop programs always read HLV_ROMDATA; the app's PAL/Japan build its own variable.
    setenv(r.app && HLV_JPN ? "HLVP_ROMDATA" : "HLV_ROMDATA", path.c_str(), 1);
    auto [ok, err] = load(r.app);
    SCOPED_TRACE(testing::Message() << "app " << r.app << " size " << size);
    EXPECT_EQ(ok, r.ok ? 1 : 0);
    if (r.ok) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(hlv_romdata_end - hlv_romdata, size);
    } else {
      EXPECT_EQ(err, "hlv: " + path + " is not Halvane's data (" + std::to_string(size) + " bytes)\n");
    }
    unsetenv("HLV_ROMDATA");
    unsetenv("HLVP_ROMDATA");
  }
}

TEST_F(HlvRomdata, MissingOrUnreadable) {
  std::string missing = dir.path + "/none.bin";
  setenv(kVar, missing.c_str(), 1);
  setenv("HLV_ROMDATA", missing.c_str(), 1);
  auto [ok, err] = load(1);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(err, "hlv: no game data at " + missing + "\n");

  setenv(kVar, dir.path.c_str(), 1);  // a folder opens but is no data file
  setenv("HLV_ROMDATA", dir.path.c_str(), 1);
  auto [ok2, err2] = load(0);
  EXPECT_EQ(ok2, 0);
  EXPECT_NE(err2.find(" is not Halvane's data ("), std::string::npos) << err2;
}

TEST_F(HlvRomdata, DefaultPathInTheResourceFolder) {
  // The app's PAL/Japan build has a file name of its own; the desktop programs do not.
  dir.file(HLV_JPN ? "romdata-jpn.bin" : "romdata.bin", HLV_ROMDATA_SIZE);
  setenv("VX_RESDIR", dir.path.c_str(), 1);
  EXPECT_EQ(load(1).first, 1);
  auto [ok, err] = load(0);
  EXPECT_EQ(ok, HLV_JPN ? 0 : 1);
  if (HLV_JPN) {
    EXPECT_EQ(err, "hlv: no game data at " + dir.path + "/romdata.bin\n");
  }
}
