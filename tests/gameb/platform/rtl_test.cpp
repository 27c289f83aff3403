// The run-time library's worked values.
#include "files_fixture.h"

#include "gameb/platform/chkfile.h"
#include "gameb/platform/runtime.h"

#include <climits>
#include <cstring>

using namespace VX_NS;

TEST(VxRtl, RandFollowsTheReleaseGenerator) {
  vx_srand(1);
  EXPECT_EQ(vx_rand(), 41);
  EXPECT_EQ(vx_rand(), 18467);
  EXPECT_EQ(vx_rand(), 6334);
  // A seed with all bits set must still give draws from 0 to 32767, never a negative one.
  vx_srand(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    int r = vx_rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

// Other radixes print the 32-bit pattern, so -255 in radix 16 is 2^32 - 255, ffffff01. The longest
// text is 32 binary digits, which the 40-byte buffer holds with its terminator.
TEST(VxRtl, ItoaSignsOnlyInRadix10) {
  struct Case {
    int value, radix;
    const char* text;
  } cases[] = {
      {-255, 16, "ffffff01"}, {-255, 10, "-255"},   {0, 10, "0"},    {5, 2, "101"},
      {35, 36, "z"},          {INT_MIN, 10, "-2147483648"},            {-1, 2, "11111111111111111111111111111111"},
      {255, 8, "377"},
  };
  for (const Case& c : cases) {
    char buf[40];
    EXPECT_STREQ(vx_itoa(c.value, buf, c.radix), c.text) << c.value << " radix " << c.radix;
  }
}

TEST(VxRtl, CaseInsensitiveCompareAndUpperCase) {
  EXPECT_EQ(vx_stricmp("Setup.CFG", "setup.cfg"), 0);
  EXPECT_LT(vx_stricmp("abc", "ABD"), 0);
  EXPECT_GT(vx_stricmp("abcd", "ABC"), 0);
  // Upper-casing would reverse this result, since 'B' (0x42) is below '_' (0x5F) and 'b' (0x62) is
  // above it.
  EXPECT_LT(vx_stricmp("A_", "Ab"), 0);  // '_' sorts before 'b' once lower-cased
  char t[] = "Track01.bin";
  EXPECT_STREQ(vx_strupr(t), "TRACK01.BIN");
}

struct Item {
  int key, id;
};
static int by_key(const void* a, const void* b) {
  return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}

// Equal keys come out in the order the release's sort leaves them.
TEST(VxRtl, QsortKeepsTheReleaseOrderForEqualKeys) {
  // ids lists the starting index of each element in sorted order. For three equal keys, 0 1 2
  // becomes 2 1 0 when the first largest swaps with the last, then 1 2 0 when the same is done to
  // the first two.
  struct Case {
    std::vector<int> keys, ids;
  } cases[] = {
      {{1, 1, 1}, {1, 2, 0}},                                 // selection: the first largest goes last
      {{2, 1, 2, 1}, {1, 3, 2, 0}},
      {{3, 1, 3, 2, 3, 1, 2, 3, 1, 2}, {5, 1, 8, 3, 6, 9, 7, 0, 4, 2}},
      {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {6, 1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11}},  // pivot swap only
      {{5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 0}, {10, 5, 4, 3, 6, 2, 7, 8, 1, 9, 0}},
  };
  for (const Case& c : cases) {
    std::vector<Item> v;
    for (size_t i = 0; i < c.keys.size(); ++i) v.push_back({c.keys[i], int(i)});
    vx_qsort(v.data(), v.size(), sizeof(Item), by_key);
    std::vector<int> ids;
    for (const Item& it : v) ids.push_back(it.id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(VxRtl, QsortSortsOddWidthsAndLargeArrays) {
  std::vector<uint8_t> bytes(3 * 200);
  vx_srand(7);
  // Each 3-byte element holds a random key, its index and a fixed 0xEE. A swap of the wrong width
  // would move some other byte into the third place.
  for (size_t i = 0; i < 200; ++i) {
    bytes[3 * i] = uint8_t(vx_rand());
    bytes[3 * i + 1] = uint8_t(i);
    bytes[3 * i + 2] = 0xEE;
  }
  vx_qsort(bytes.data(), 200, 3, [](const void* a, const void* b) {
    return int(*static_cast<const uint8_t*>(a)) - int(*static_cast<const uint8_t*>(b));
  });
  for (size_t i = 1; i < 200; ++i) ASSERT_LE(bytes[3 * (i - 1)], bytes[3 * i]);
  for (size_t i = 0; i < 200; ++i) ASSERT_EQ(bytes[3 * i + 2], 0xEE);
  uint8_t one = 9;
  vx_qsort(&one, 1, 1, nullptr);  // nothing to compare
  // With a null comparator, this zero-width call must return before it compares anything.
  vx_qsort(&one, 5, 0, nullptr);
  EXPECT_EQ(one, 9);
}

// The routines write to stderr because that is the stream the death test matches.
static int exit_a() { fputs("A", stderr); return 0; }
static int exit_b() { fputs("B", stderr); return 0; }
static int exit_c() { fputs("C", stderr); return 0; }

// Both registering calls share one list, as the order CBA shows. Three routines plus 61 silent
// ones (i from 3 to 63) make 64, and the next must be refused with null. Exit codes 3 and 4 tell a
// list that fills too early from one that takes too many, and _exit leaves without running the
// routines.
TEST(VxRtlDeath, ExitRoutinesRunLastFirstAndStopAt64) {
  EXPECT_EXIT(
      {
        vx_onexit(exit_a);
        vx_dllonexit(exit_b);
        vx_onexit(exit_c);
        for (int i = 3; i < 64; ++i)
          if (!vx_onexit([] { return 0; })) _exit(3);
        if (vx_onexit(exit_a) != nullptr) _exit(4);
        exit(0);
      },
      testing::ExitedWithCode(0), "^CBA$");
}

TEST(VxRtl, OperatorNewGivesABlockForZero) {
  // A zero size must still give a real pointer, which is then released like any other.
  void* p = VxOperatorNew(0);
  EXPECT_NE(p, nullptr);
  VxOperatorDelete(p);
}

class VxLineReader : public VxFolders {};

// Collects lines until the reader returns null. size counts the terminator and must stay below 64,
// because buf[size] is the guard byte that shows an overrun.
static std::vector<std::string> lines(const char* dos, int size) {
  std::vector<std::string> out;
  VxChkFile* f = VxChkFReadOpen(dos);
  char buf[64];
  memset(buf, 0x55, sizeof buf);
  while (VxChkFReadLine(buf, size, f)) {
    out.push_back(buf);
    EXPECT_LT(strlen(buf), size_t(size));
    EXPECT_EQ(buf[size], 0x55) << "wrote past the size";
  }
  VxChkFClose(f);
  return out;
}

TEST_F(VxLineReader, LineEndsAndCuts) {
  put(cd / "lines.txt", std::string("a\nbb\r\ncc\rdd\r\r\nlast"));
  // In dd\r\r\n the first \r ends dd and the \r\n after it counts as one end, giving an empty
  // line. The last line has no end in the file and gets none.
  EXPECT_EQ(lines("lines.txt", 32), (std::vector<std::string>{"a\n", "bb\n", "cc\n", "dd\n", "\n", "last"}));
  put(cd / "long.txt", std::string("abcdefg\nabc\n"));
  // Size 5 leaves three characters beside the newline and terminator, so abcdefg comes out as abc,
  // def and g, each with a newline of its own.
  EXPECT_EQ(lines("long.txt", 5), (std::vector<std::string>{"abc\n", "def\n", "g\n", "abc\n"}));
  put(cd / "empty.txt", std::string());
  EXPECT_TRUE(lines("empty.txt", 5).empty());
}
