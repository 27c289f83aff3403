// The boot: the boot string's words, the lift of the words it reads, and a
// checked boot up to the mode loop on a data file in cartridge order
// (compiled once per data build).
#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_pak.h"
#include "tests/fixtures/gamea_romdata.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// The words of the data segment that the console services read, big-endian
// in the data file, read in host order after the lift.
TEST(HlvBoot, DataSegmentWordsLiftToHostOrder) {
  struct word {
    u32 addr, width, value;
  };
  const word words[] = {
      {0x8028B2F0, 4, 0x80316450},  // the boot argument list
      {0x8028B2EC, 4, 3},           // the argument count
      {0x80272D40, 4, 31},          // the DMA ring's last slot and outstanding requests
      {0x80272D44, 4, 2},
      {0x802724F0, 4, 10},          // the boot's pak result
      {0x8026FF10, 4, 0x01000000},  // race paused (outside the PAL/Japan data segment)
      {0x80270784, 4, 0x00012345},  // front-end data size (the same)
      {0x8028A888, 4, 2},
      {0x8028A8B0, 4, 0x473B1B00},  // 47,899.0 as a float
      {0x8028AAB0, 4, 320},
      {0x8028AAB4, 4, 240},
      {0x802A4BE8, 2, 0x0102},      // pads idle
      {0x802A54B4, 4, 0x0000311E},  // a video mode's control word
  };
  hlv_romdata_image img(false);
  for (const word& w : words) {
    if (w.addr < HLV_DATA_START) continue;
    if (w.width == 2) img.be16(w.addr, u16(w.value));
    else img.be32(w.addr, w.value);
  }
  child_run r = run_child([&] {
    img.install();
    hlv_addr_init();
    hlv_lift();
    for (const word& w : words) {
      if (w.addr < HLV_DATA_START) continue;
      u32 got = 0;
      std::memcpy(&got, hlv_rdram + (w.addr & 0x7FFFFF), w.width);
      if (got != w.value) std::printf("%08X reads %08X, not %08X\n", w.addr, got, w.value);
    }
  });
  EXPECT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "");
}

// A data file laid out as the cartridge has it boots to the mode loop.
TEST(HlvBoot, CheckedBootReachesTheModeLoop) {
  child_run r = run_child([] {
    setenv("HLV_CHECK", "1", 1);
    // The PAL/Japan boot reads the EEPROM options block first: 42 waits of
    // 12 ms, about 31 frames.
    g_hlv.frames = HLV_JPN ? 48 : 8;
    hlv_app = 0;
    hlv_pak_inserted = 1;  // an empty pak in memory: no warning, the boot's note loads find nothing
    static hlv_romdata_image img;
    img.install();
    hlv_addr_init();
    hlv_lift();
    hlv_os_start(VxBoot);
    hlv_os_wait();
    std::string bad;
    auto want = [&](bool ok, const char* what) {
      if (!ok) bad += std::string(what) + "\n";
    };
    want(VxModeIs(VxIntroScreen), "the intro is the first mode");
    want(D_80270840 == 0, "an empty pak: no warning");
    want(D_802724F8 == 0 && D_802724F0 == 0, "the note loads ended quietly");
    want(D_802A4BE8 == 1, "pads idle after the boot check");
    want(hlv_clock_rate == 46875000, "clock rate");
    want(D_8028AAB0 == 320 && D_8028AAB4 == 240, "screen size");
    want(D_8026FF00[0] == &D_8028B2EC, "argument count pointer");
    want(D_8026FF04[0] == &D_80316450[0], "argument list pointer, a converted array");
    want(D_8028B2EC == 0, "no boot arguments beyond the data file");
    // TV type 1's mode 0x311E as the frames leave it: dither filter on and
    // anti-aliasing off, divot on, gamma off.
    // The intro draws in high resolution once its first frames have passed.
    if (D_8028A854 == 1) {
      want(D_8031AA28[0] == VX_FB_HI0 && D_8031AA28[1] == VX_FB_HI1, "the intro's high-resolution frame buffers");
    } else {
      want(hlv_vi_ctrl() == 0x13016, "the video mode of TV type 1 with the frames' features");
      want(D_8031AA28[0] == HLV_FB0 && D_8031AA28[1] == HLV_FB1, "frame buffers");
    }
    want(D_80319F88.cap == 32 && D_8031A320.cap == 1 && D_8031A358.cap == 1 && D_8031A390.cap == 1,
         "scheduler queues");
    want(D_80272D48.cap == 1 && D_8031B1B0.cap == 1, "serial and fault queues");
    want(D_8028A8B0 == 46875.0f, "counts per millisecond");
    want(D_80270784 == 8, "front-end data unpacked");
    puts(bad.empty() ? "ok" : bad.c_str());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "ok\n");
}
