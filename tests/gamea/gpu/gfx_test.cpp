// The graphics task entry: set-up retried after a failure, the frame closed
// after the walk, the display-list fingerprint, the task and RAM dumps.
#include "gpu_fixture.h"

#include "gamea/gpu/hlv_gfx.h"
#include "gamea/race/vx_race.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../console/child.h"

using namespace HLV_NS;

namespace {

const u32 kDL = 0x100000, kSub = 0x200000;

std::string print(u32 dl) {
  // Room for the 16 characters of the fingerprint and the terminator.
  char out[17];
  hlv_dl_print(dl, out);
  return out;
}

// Returns -1 when the file cannot be opened, which lets the dump tests tell a missing file from an
// empty one.
long file_size(const std::string& p) {
  FILE* f = fopen(p.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

// A list that fills a rectangle in fill mode.
void fill_list() {
  dlist(kDL).cimg(320, 0x400000).othermode(CYC_FILL, 0).fill(0xF801F801u).fillrect(0, 0, 9, 9).end();
}

}  // namespace

using Gfx = Gpu;

TEST_F(Gfx, SetUpIsRetriedAndTheFrameIsClosedAfterTheWalk) {
  fill_list();
  // Makes the back end's set-up fail, so the first task must leave without marking the renderer as
  // ready.
  g_init_ok = 0;
  hlv_gfx_task(kDL);
  EXPECT_EQ(calls(OP_INIT).size(), 1u);
  EXPECT_TRUE(calls(OP_RECT).empty()) << "no renderer: the task draws nothing";
  g_init_ok = 1;
  hlv_gfx_task(kDL);
  hlv_gfx_task(kDL);
  // The recorded calls add up over all three tasks: one failed set-up and one successful one, and
  // a rectangle from each of the last two tasks.
  EXPECT_EQ(calls(OP_INIT).size(), 2u) << "set up again, then once only";
  EXPECT_EQ(calls(OP_RECT).size(), 2u);
  EXPECT_EQ(calls(OP_FRAME_END).size(), 2u);
  EXPECT_EQ(s_frame_open, 0);
}

TEST_F(Gfx, FingerprintFollowsSegmentedCallsAndTheirData) {
  dlist d(kDL);
  // Segment 6 is pointed at kSub first, since the call and the matrix address inside the called
  // list both resolve through it.
  d.moveword(6, 6 << 2, kSub).call(0x06000000u).end();
  f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  put_mtx(kSub + 0x800, m);
  dlist(kSub).mtx(0x06000800u, 2).tile(0, 0, 2, 8, 0, 3 << 20).tile(1, 2, 0, 8, 0, 3 << 20).end();
  const std::string base = print(kDL);
  EXPECT_EQ(base.size(), 16u);
  EXPECT_EQ(print(kDL), base);
  struct change_case {
    const char* what;
    u32 off;
    bool changes;
  };
  // Commands are 8 bytes long, so the tiles start at kSub + 8 and kSub + 16. Byte 5 of each holds
  // the palette in its upper half, and the flip by 0x50 turns palette 3 into 6.
  const change_case cases[] = {
      {"a command of the called list", kSub, true},
      {"the matrix the called list loads", kSub + 0x800 + 30, true},
      {"the palette of an RGBA tile", kSub + 8 + 5, false},
      {"the palette of a colour-index tile", kSub + 16 + 5, true},
      {"bytes nothing reads", kSub + 0x400, false},
  };
  for (const change_case& c : cases) {
    const u8 was = hlv_rdram[c.off];
    hlv_rdram[c.off] ^= 0x50;
    EXPECT_EQ(print(kDL) != base, c.changes) << c.what;
    // Each byte is put back before the next case, so every fingerprint is compared with the same
    // base.
    hlv_rdram[c.off] = was;
  }
  EXPECT_EQ(print(kDL), base);
  // A list that calls itself for ever ends at the command cap.
  dlist(0x300000).call(0x80300000u);
  EXPECT_EQ(print(0x300000).size(), 16u);
}

TEST_F(Gfx, TaskDumpOfTheChosenTaskOnly) {
  temp_folder dir;
  const std::string prefix = dir.path + "/d";
  setenv("HLV_DUMP", prefix.c_str(), 1);
  // Tasks count from 0, so of the three run below the second is dumped.
  setenv("HLV_DUMP_TASK", "1", 1);
  hlv_addr_init();
  D_8028AAF0[0] = hlv_rdram + 0x1234;  // a converted pointer into the image
  fill_list();
  for (int i = 0; i < 3; ++i) hlv_gfx_task(kDL);
  EXPECT_EQ(file_size(prefix + ".task0.bin"), -1);
  EXPECT_EQ(file_size(prefix + ".task2.bin"), -1);
  ASSERT_EQ(file_size(prefix + ".task1.bin"), 4 + long(HLV_RDRAM_SIZE));
  FILE* f = fopen((prefix + ".task1.bin").c_str(), "rb");
  u32 dl = 0;
  ASSERT_EQ(fread(&dl, 4, 1, f), 1u);
  EXPECT_EQ(dl, kDL);
  // The file opens with the 4-byte list address, so RAM offsets are shifted by 4.
  fseek(f, 4 + 0x28AAF0, SEEK_SET);
  u8 be[4] = {};
  ASSERT_EQ(fread(be, 1, 4, f), 4u);
  fclose(f);
  EXPECT_EQ(hlv_be32(be), 0x80001234u) << "written back as a console address";
  D_8028AAF0[0] = nullptr;
}

TEST_F(Gfx, RamDumpAtItsFrame) {
  temp_folder dir;
  fill_list();
  const std::string path = dir.path + "/ram.bin";
  setenv("HLV_RAMDUMP", path.c_str(), 1);  // no '@': nothing
  hlv_gfx_task(kDL);
  EXPECT_EQ(file_size(path), -1);
  setenv("HLV_RAMDUMP", (path + "@0").c_str(), 1);
  // The list sets no segment, so this value can be recognised in the 16 segment words that precede
  // the RAM image.
  s_seg[3] = 0x123456;
  hlv_gfx_task(kDL);
  ASSERT_EQ(file_size(path), 64 + long(HLV_RDRAM_SIZE));
  FILE* f = fopen(path.c_str(), "rb");
  u32 seg[16];
  ASSERT_EQ(fread(seg, 4, 16, f), 16u);
  fclose(f);
  EXPECT_EQ(seg[3], 0x123456u);
  // With the file removed, a second write by the next task would make it reappear.
  remove(path.c_str());
  hlv_gfx_task(kDL);
  EXPECT_EQ(file_size(path), -1) << "written once";
}
