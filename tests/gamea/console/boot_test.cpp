// The boot: the boot string's words, and a checked boot up to the mode loop.
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/frontend/vx_front.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child.h"

using namespace HLV_NS;

namespace {

std::vector<std::string> split(const char* text) {
  char buf[65] = {};
  memcpy(buf, text, strnlen(text, 64));
  VxBootArgsSplit(buf, 64);
  std::vector<std::string> words;
  for (s32 i = 0; i < D_8028B2EC; ++i) words.push_back(static_cast<const char*>(D_80316450[i]));
  return words;
}

}  // namespace

TEST(HlvBoot, BootStringWords) {
  using words = std::vector<std::string>;
  EXPECT_EQ(split(""), words{});
  EXPECT_EQ(split("demo"), words{"demo"});
  EXPECT_EQ(split("a  b"), (words{"a", "b"})) << "a second space only ends the word";
  EXPECT_EQ(split(" lead trail "), (words{"lead", "trail"}));
  std::string full(64, 'x');  // no NUL inside the 64 bytes: the scan stops at their end
  EXPECT_EQ(split(full.c_str()), words{full});
  std::string many;
  for (int i = 0; i < 32; ++i) many += i ? " w" : "w";
  EXPECT_EQ(split(many.c_str()).size(), 32u);
}

TEST(HlvBoot, CheckedBootReachesTheModeLoop) {
  child_run r = run_child([] {
    setenv("HLV_CHECK", "1", 1);
    g_hlv.frames = 8;
    hlv_app = 0;
    hlv_addr_init();
    D_8028B2F0 = 0x80316450u;  // as the data image has it
    hlv_os_start(VxBoot);
    hlv_os_wait();
    std::string bad;
    auto want = [&](bool ok, const char* what) {
      if (!ok) bad += std::string(what) + "\n";
    };
    want(VxModeIs(VxIntroScreen), "the intro is the first mode");
    want(D_80270840 == 1, "no pak: the warning of kind 1 ran");
    want(D_802A4BE8 == 1, "pads idle after the boot check");
    want(hlv_clock_rate == 46875000, "clock rate");
    want(D_8028AAB0 == 320 && D_8028AAB4 == 240, "screen size");
    want(D_8026FF00[0] == &D_8028B2EC, "argument count pointer");
    want(D_8026FF04[0] == &D_80316450[0], "argument list pointer, a converted array");
    want(D_8031AA28[0] == HLV_FB0 && D_8031AA28[1] == HLV_FB1, "frame buffers");
    want(D_80319F88.cap == 32 && D_8031A320.cap == 1 && D_8031A358.cap == 1 && D_8031A390.cap == 1,
         "scheduler queues");
    want(D_80272D48.cap == 1 && D_8031B1B0.cap == 1, "serial and fault queues");
    want(D_8028A8B0 == 46875.0f, "counts per millisecond");
    want(D_80270784 == 8, "front-end data unpacked");
    puts(bad.empty() ? "ok" : bad.c_str());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // Without game data the packed files the boot unpacks are reported as damaged.
  std::string out;
  for (size_t at = 0; at < r.out.size();) {
    const size_t end = r.out.find('\n', at) == std::string::npos ? r.out.size() : r.out.find('\n', at) + 1;
    if (r.out.compare(at, 20, "hlv: packed file at ") != 0) out += r.out.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(out, "ok\n");
}
