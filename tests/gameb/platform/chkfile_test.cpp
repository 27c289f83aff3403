// The checked file layer: its successes, and its fatal paths in child processes.
#include "files_fixture.h"

#include "gameb/platform/chkfile.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/shell.h"
#include "gameb/render/render.h"
#include "tests/gameb/platform/hold_escape.h"

#include <cstring>

using namespace VX_NS;

// Gives each test a data.bin of ten known bytes in the cd folder. The tests reach it both by its
// bare name and as D:\DATA.BIN, so drive and letter case are covered too.
class VxChk : public VxFolders {
 protected:
  void SetUp() override {
    VxFolders::SetUp();
    put(cd / "data.bin", std::string("0123456789"));
  }
};

TEST_F(VxChk, ZeroSizedRequestsSucceedWithoutWork) {
  // Null is the successful answer to a request for 0 bytes, not a failure.
  EXPECT_EQ(VxChkAlloc(0, "zero"), nullptr);
  void* p = VxChkAlloc(16, "sixteen");
  ASSERT_NE(p, nullptr);
  p = VxChkRealloc(p, 64, "grown");
  ASSERT_NE(p, nullptr);
  // Resizing to 0 releases the block, so p must not be used afterwards.
  EXPECT_EQ(VxChkRealloc(p, 0, "released"), nullptr);

  VxChkFile* f = VxChkFReadOpen("D:\\DATA.BIN");
  char buf[16];
  EXPECT_EQ(VxChkFileSize(f), 10);
  VxChkFRead(buf, 1, 10, f);
  EXPECT_EQ(memcmp(buf, "0123456789", 10), 0);
  // The ten bytes are used up, yet asking for 0 elements still returns 1.
  EXPECT_EQ(VxFChkFRead(buf, 1, 0, f), 1);  // at end of file, nothing asked
  EXPECT_EQ(VxChkFRead(buf, 4, 0, f), buf);
  // This call answers end of file with 0, where VxChkFRead would end the process.
  EXPECT_EQ(VxFChkFRead(buf, 1, 1, f), 0);  // end of file at the first element
  EXPECT_EQ(VxChkFClose(f), 0);

  EXPECT_EQ(VxChkFileExists("data.bin"), 1);
  EXPECT_EQ(VxChkFileExists("nothing.bin"), 0);
}

TEST_F(VxChk, ReadIntoReadsTheWholeFileOrItsStart) {
  char buf[12];
  // The filler shows which bytes a read leaves alone: the last two must still be dots.
  memset(buf, '.', sizeof buf);
  // A count of -1 asks for the whole file.
  VxFileReadInto(buf, sizeof buf, "data.bin", -1);
  EXPECT_EQ(std::string(buf, 12), "0123456789..");
  // Three bytes from the start put the same 012 back, and a count of 0 fits even a capacity of 0,
  // so the text must not change.
  VxFileReadInto(buf, sizeof buf, "data.bin", 3);
  VxFileReadInto(buf + 3, 0, "data.bin", 0);
  EXPECT_EQ(std::string(buf, 12), "0123456789..");
}

TEST_F(VxChk, VerboseTracesOpensAndCloses) {
  g_plat_log = 1;
  VxChkVerbose = 1;
  testing::internal::CaptureStderr();
  VxChkFClose(VxChkFReadOpen("data.bin"));
  VxChkFileExists("data.bin");
  std::string err = testing::internal::GetCapturedStderr();
  // Both switches are globals and would otherwise stay on for later tests in this process.
  VxChkVerbose = 0;
  g_plat_log = 0;
  EXPECT_NE(err.find("CHK_FReadOpen(data.bin)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("CHK_FClose(data.bin)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("CHK_FileExists(data.bin)\n"), std::string::npos) << err;
}

using VxChkDeath = VxChk;

TEST_F(VxChkDeath, AFailedOpenWritesTheErrorLogAndExits) {
  // The old text must be gone afterwards: the log is replaced, not appended to.
  put(save / "varnerror.txt", std::string("an older message"));
  // The %s and %d in the file name must come out as they are, which shows that the name is never
  // used as a format.
  EXPECT_EXIT(
      {
        vx_child();
        VxChkFReadOpen("D:\\Missing%s%d.bin");
      },
      testing::ExitedWithCode(1), "CHK_FReadOpen\\(\\): error opening file D:\\\\Missing%s%d\\.bin\\.");
  EXPECT_EQ(text(save / "varnerror.txt"), "CHK_FReadOpen(): error opening file D:\\Missing%s%d.bin.\n");
}

TEST_F(VxChkDeath, FailuresAreSilentWithoutTheLog) {
  // With 0 given to vx_child the exit code is still 1, but nothing may reach stderr.
  EXPECT_EXIT(
      {
        vx_child(0);
        VxChkFReadOpen("missing.bin");
      },
      testing::ExitedWithCode(1), "^$");
}

TEST_F(VxChkDeath, ShortReadsNameTheirCounts) {
  // Runs in the child. The _exit(0) is reached only if the read returns, so code 0 means success
  // and 1 a fatal error.
  auto read = [](uint32_t size, uint32_t count) {
    vx_child();
    VxChkFile* f = VxChkFReadOpen("data.bin");
    char buf[64];
    VxChkFRead(buf, size, count, f);
    _exit(0);
  };
  // Only whole elements count: three of 4 bytes ask for 12, and the ten bytes hold two of them, so
  // 8 are reported.
  EXPECT_EXIT(read(4, 3), testing::ExitedWithCode(1),
              "FCHK_FRead\\(\\): trying to read 12 bytes, but got only 8 bytes\\.");
  // Not even one element of 11 bytes fits in the file, so this is reported as EOF and not as a
  // short count.
  EXPECT_EXIT(read(11, 1), testing::ExitedWithCode(1), "CHK_FRead\\(\\): trying to read 11 bytes, but got EOF\\.");
  EXPECT_EXIT(read(5, 2), testing::ExitedWithCode(0), "");
}

TEST_F(VxChkDeath, ReadIntoRefusesMoreThanFitsOrExists) {
  auto read_into = [](size_t cap, int32_t count) {
    vx_child();
    char buf[32];
    VxFileReadInto(buf, cap, "data.bin", count);
    _exit(0);
  };
  // The whole file is 10 bytes and the capacity 8. In the next case the capacity is enough, but
  // the file is shorter than the count.
  EXPECT_EXIT(read_into(8, -1), testing::ExitedWithCode(1), "data\\.bin holds 10 bytes, more than the 8 bytes");
  EXPECT_EXIT(read_into(32, 20), testing::ExitedWithCode(1), "trying to read 20 bytes, but got only 10 bytes");
  EXPECT_EXIT(read_into(32, 10), testing::ExitedWithCode(0), "");
}

// Stands in for the presenter and writes to stderr, where the parent can match it. The commands
// run from list up to g_VxGfxPtr, and there must be at least one, since the last is read.
static void present_recorder(VxGbiCmd* list) {
  size_t n = size_t(g_VxGfxPtr - list);
  fprintf(stderr, "present %zu commands, last %08X %u\n", n, list[n - 1].w0, list[n - 1].w1);
}

TEST_F(VxChkDeath, AMissingFileForReadIntoIsShownOnScreen) {
  EXPECT_EXIT(
      {
        DAT_10b73530 = present_recorder;
        hold_escape();  // already held: the message gives way at once
        char buf[4];
        VxFileReadInto(buf, sizeof buf, "gone.bin", -1);
      },
      testing::ExitedWithCode(1), "present 1 commands, last B8000000 0");
}

TEST_F(VxChkDeath, PlainStreamFailuresAreFatal) {
  EXPECT_EXIT(
      {
        vx_child();
        VxFileOpenChecked("D:\\gone.pod");
      },
      testing::ExitedWithCode(1), "Error opening D:\\\\gone\\.pod: No such file or directory");
  EXPECT_EXIT(
      {
        vx_child();
        FILE* f = VxFileOpenChecked("data.bin");
        char buf[16];
        VxFileReadChecked(f, buf, 11);
      },
      testing::ExitedWithCode(1), "File read failure");
  // Of the 3000 characters exactly 1023 may come out; the anchors in the pattern rule out more or
  // fewer.
  EXPECT_EXIT(
      {
        vx_child();
        VxLogFatalPrintf("%s", std::string(3000, 'x').c_str());
      },
      testing::ExitedWithCode(1), "^x{1023}$");
}
