// The engine suites' base: a cleared console image with the screen, the
// frame buffers, the display-list blocks and the completion queues set up as
// the start-up leaves them, and readers of what the emitters wrote.
#pragma once

#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_emit.h"
#include "tests/gamea/gpu/gpu_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HLV_NS {

struct cmd {
  u32 w0, w1;
  bool operator==(const cmd& o) const { return w0 == o.w0 && w1 == o.w1; }
};
std::ostream& operator<<(std::ostream& os, const cmd& c);
typedef std::vector<cmd> cmds;

// The commands between two host pointers into the image.
cmds words(const u8* from, const u8* to);
// The commands written since a host pointer (up to the write pointer).
cmds since(const u8* mark);
// The display list of a task record (words 12 and 13).
cmds task_list(s32 f);
// The last fatal message, or "" when none was recorded.
std::string last_fatal();
// Posts n retraces (the frame end waits on them).
void retraces(s32 n);
// Makes a file the cartridge that reads come from (the caller keeps it and
// clears hlv_romdata after), with an empty DMA ring.
void cartridge(std::vector<u8>& file);
// Runs a display list at a console address through the interpreter into the
// recording back end, which is emptied first.
void interpret(u32 addr);

class Engine : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace HLV_NS
