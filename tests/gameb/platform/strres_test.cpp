// String-table resources of a resource library built by the test.
#include "files_fixture.h"
#include "pe_fixture.h"

#include "gameb/platform/chkfile.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"

using namespace VX_NS;

// Checks reading strings out of a resource library, first on images built in memory and then
// through the global string table loaded from the disc folder. sample gives a valid library, and
// tests damage the built bytes or the builder's fields to reach one refusal at a time. pe_string
// opens a view, copies one string and closes the view. The VxStrTable tests go through
// VxStrResLoad and VxStrGet, whose table outlives a single call and is freed after each test.
static PeBuilder sample() {
  PeBuilder pe;
  pe.strings = {{1, u"Play"},           {2, u""},          {5, u"Caf\u00e9\u4e2d"},
                {15, u"Fifteen"},       {16, u"Sixteen"},  {20, u"Twelve chars"},
                {170, u"Vexmoor"},      {302, u"Last"}};
  return pe;
}

static std::string pe_string(const Bytes& file, int id, int size = 64) {
  VxPeView* v = plat_pe_from_bytes(file.data(), file.size());
  if (!v) return "<no view>";
  char buf[64];
  // The nonzero fill keeps a missing terminator from being hidden by zeros already in the buffer.
  memset(buf, 0x55, sizeof buf);
  int n = plat_pe_string(v, id, buf, size);
  vx_os_strings_close(v);
  if (n == 0) return "";
  EXPECT_EQ(int(strlen(buf)), n);
  return buf;
}

TEST(VxStrRes, StringsByIdFromTheirBlocks) {
  Bytes f = sample().build();
  EXPECT_EQ(pe_string(f, 1), "Play");
  EXPECT_EQ(pe_string(f, 15), "Fifteen");
  // A block holds 16 consecutive ids, so 15 ends the first and 16 opens the second. Id 302 is 18 *
  // 16 + 14, entry 14 of the 19th block.
  EXPECT_EQ(pe_string(f, 16), "Sixteen");  // first string of the second block
  EXPECT_EQ(pe_string(f, 302), "Last");
  EXPECT_EQ(pe_string(f, 2), "");
  EXPECT_EQ(pe_string(f, 3), "");
  EXPECT_EQ(pe_string(f, 40), "");         // no such block
  EXPECT_EQ(pe_string(f, 5), "Caf\xe9?");  // units above 0xFF become "?"
  EXPECT_EQ(pe_string(f, 20, 5), "Twel");  // cut to size - 1 and terminated
}

TEST(VxStrRes, MalformedLibrariesGiveNoStrings) {
  Bytes good = sample().build();
  // 63 bytes is one short of the 64-byte DOS header.
  EXPECT_EQ(plat_pe_from_bytes(good.data(), 63), nullptr);
  Bytes no_mz = good;
  no_mz[0] = 'Z';
  EXPECT_EQ(plat_pe_from_bytes(no_mz.data(), no_mz.size()), nullptr);
  PeBuilder pe = sample();
  pe.sections = 0;
  EXPECT_EQ(pe_string(pe.build(), 1), "<no view>");
  pe = sample();
  pe.res_rva = 0x9000;  // in no section
  EXPECT_EQ(pe_string(pe.build(), 1), "<no view>");
  pe = sample();
  // Here the view opens and the damage shows up only in the lookup, which gives an empty string.
  pe.type_as_data = true;
  EXPECT_EQ(pe_string(pe.build(), 1), "");
  pe = sample();
  pe.lang_as_dir = true;
  EXPECT_EQ(pe_string(pe.build(), 1), "");
  pe = sample();
  pe.stretch_last = 1000;  // string 15 runs past its block
  Bytes stretched = pe.build();
  EXPECT_EQ(pe_string(stretched, 15), "");
  EXPECT_EQ(pe_string(stretched, 1), "Play");
  // Every cut of the file reads nothing past its end.
  for (size_t n = 64; n < good.size(); n += 7) {
    VxPeView* v = plat_pe_from_bytes(good.data(), n);
    char buf[16];
    for (int id : {1, 15, 16, 302}) plat_pe_string(v, id, buf, sizeof buf);
    vx_os_strings_close(v);
  }
}

class VxStrTable : public VxFolders {
 protected:
  void TearDown() override {
    // The table is global, so it is freed here to keep one test's strings out of the next.
    VxStrResFree();
    VxFolders::TearDown();
  }
};

TEST_F(VxStrTable, LoadsTheLibraryFromTheDisc) {
  // The name's case differs from the VXString.dll that the loader asks for, so the lookup must
  // ignore case.
  put(cd / "vxstring.DLL", sample().build());
  EXPECT_EQ(VxStrResLoad(), 1);
  EXPECT_STREQ(VxStrGet(1), "Play");
  EXPECT_STREQ(VxStrGet(170), "Vexmoor");
  EXPECT_STREQ(VxStrGet(302), "Last");
  EXPECT_EQ(VxStrGet(2), nullptr);  // an empty string has no entry
  EXPECT_EQ(VxStrGet(0), nullptr);
  EXPECT_EQ(VxStrGet(303), nullptr);
  EXPECT_EQ(VxStrResLoad(), 1);  // a second load keeps the table
  EXPECT_STREQ(VxStrGet(16), "Sixteen");
  VxStrResFree();
  EXPECT_EQ(VxStrGet(1), nullptr);
}

TEST_F(VxStrTable, AFileThatIsNoLibraryLeavesEveryStringNull) {
  // 200 bytes are enough for a header, but the signature is wrong. Load then returns 0, unlike a
  // missing file, which ends the program.
  put(cd / "VXString.dll", std::string(200, 'x'));
  EXPECT_EQ(VxStrResLoad(), 0);
  for (int id = 1; id <= 302; ++id) ASSERT_EQ(VxStrGet(id), nullptr);
}

TEST_F(VxStrTable, AMissingLibraryEndsTheProgram) {
  EXPECT_EXIT(
      {
        vx_child();
        VxStrResLoad();
      },
      testing::ExitedWithCode(1), "CHK_FReadOpen\\(\\): error opening file VXString.dll\\.");
  // The child process wrote this file before it exited, so the parent can read it here.
  EXPECT_EQ(text(save / "varnerror.txt"), "CHK_FReadOpen(): error opening file VXString.dll.\n");
}
