// POD archives written by the writer and built by hand.
#include "files_fixture.h"

#include "gameb/platform/files_lifted.h"
#include "gameb/platform/pod.h"

#include <zlib.h>

#include <cstring>

using namespace VX_NS;

// Archives are made in two ways, by the writer under test and by pod_bytes, which can also produce
// broken ones, and are then read back through the reader's function table. An archive is a 16-byte
// header, the member data and a directory of 76-byte entries. The VxPod fixture holds one reader,
// which has to be constructed, named and opened before a lookup. Errors in the reader or writer
// end the program, so those checks run in a child process. The remaining tests cover the checksum
// and the choice between lifted and built-in message texts.
struct PodMember {
  std::string key;  // stored as given (hand-built archives may hold any key)
  std::string data;
};

// header, member data, directory; count and directory offset may be overridden.
static Bytes pod_bytes(const std::vector<PodMember>& members, int64_t count = -1, int64_t dir_at = -1,
                       const char* magic = "POD") {
  // The header holds the magic at 0, the number 500 at 4, the member count at 8 and the directory
  // offset at 12.
  Bytes b(16, 0);
  memcpy(b.data(), magic, strlen(magic));
  put32(b, 4, 500);
  std::vector<uint32_t> offsets;
  for (const PodMember& m : members) {
    offsets.push_back(uint32_t(b.size()));
    b.insert(b.end(), m.data.begin(), m.data.end());
  }
  uint32_t dir = uint32_t(b.size());
  for (size_t i = 0; i < members.size(); ++i) {
    size_t e = b.size();
    // An entry holds the data offset at 0, the size at 4 and the key at 12. The key field is 64
    // bytes, which ends the entry at 76, so a key of full length has no terminating null.
    b.resize(e + 76, 0);
    put32(b, e, offsets[i]);
    put32(b, e + 4, uint32_t(members[i].data.size()));
    memcpy(b.data() + e + 12, members[i].key.data(), std::min<size_t>(64, members[i].key.size()));
  }
  // The overrides are 64 bits wide so that -1 can mean the real value while 0xFFFFFFFF and
  // 0x80000000 still count as overrides.
  put32(b, 8, count < 0 ? uint32_t(members.size()) : uint32_t(count));
  put32(b, 12, dir_at < 0 ? dir : uint32_t(dir_at));
  return b;
}

class VxPod : public VxFolders {
 protected:
  VxPodArcObj pod;
  void SetUp() override {
    VxFolders::SetUp();
    VxObj87Ctor(&pod);
  }
  void TearDown() override {
    // The archive is reset while the folders it was opened from are still set up.
    VxKeyCacheReset(&pod);
    VxFolders::TearDown();
  }
  void open(const char* dos) {
    VxPodSetName(&pod, dos);
    pod.vtbl->Open(&pod);
  }
  std::string load(const char* name) {
    void* p = pod.vtbl->LoadNew(&pod, name);
    // The loaded block is not treated as a terminated string, so its length comes from the
    // directory. The caller owns the block and frees it.
    std::string s(static_cast<char*>(p), pod.vtbl->Size(&pod, uint32_t(pod.vtbl->Lookup(&pod, name))));
    free(p);
    return s;
  }
};

TEST_F(VxPod, WriterOutputReadsBackByteForByte) {
  // 64 characters is the longest key allowed. The folder in front does not count, because only the
  // part after the last backslash is kept.
  const std::string name64(64, 'n');
  VxPodArcObj writer;
  VxObj87Ctor(&writer);
  EXPECT_EQ(writer.vtbl->WriteOpen(&writer, "Out.pod"), 0);
  EXPECT_EQ(writer.vtbl->WriteAdd(&writer, "models\\Car1.blob", "car one", 7, 1, 2), 7u);
  EXPECT_EQ(writer.vtbl->WriteAdd(&writer, "misc\\modelLights.blob", "lights!", 7, 3, 4), 7u);
  EXPECT_EQ(writer.vtbl->WriteAdd(&writer, ("x\\" + name64).c_str(), "64", 2, 0, 0), 2u);
  EXPECT_EQ(writer.vtbl->WriteAdd(&writer, "empty", "", 0, 0, 0), 0u);
  EXPECT_EQ(writer.vtbl->WriteAdd(&writer, "dir\\", "dir", 3, 0, 0), 3u);  // a final backslash counts whole
  EXPECT_EQ(writer.vtbl->WriteClose(&writer), 0);

  Bytes f = get(save / "out.pod");
  ASSERT_GE(f.size(), 16u);
  EXPECT_EQ(memcmp(f.data(), "POD\0", 4), 0);
  EXPECT_EQ(f[4] | f[5] << 8, 500);
  EXPECT_EQ(f[8], 5);
  uint32_t dir = f[12] | f[13] << 8 | f[14] << 16 | uint32_t(f[15]) << 24;
  // The directory follows the header and the five members without padding: 16 + 7 + 7 + 2 + 0 + 3
  // = 35. The file then ends at 35 + 5 * 76 = 415.
  EXPECT_EQ(dir, 16u + 7 + 7 + 2 + 0 + 3);
  ASSERT_EQ(f.size(), dir + 5 * 76u);
  // The last two arguments of WriteAdd end up in bytes 8 and 9 of the entry.
  EXPECT_EQ(f[dir + 8], 1);
  EXPECT_EQ(f[dir + 9], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&f[dir + 12])), "CAR1.BLOB");
  // The length is given because this key fills its field and has no null behind it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&f[dir + 2 * 76 + 12]), 64), std::string(64, 'N'));

  open("C:\\VEXMOOR\\Out.pod");
  // Lookups drop the folder and ignore case just as the writer does, so any path that ends in the
  // same name finds the member.
  EXPECT_EQ(load("models\\car1.blob"), "car one");
  EXPECT_EQ(load("CAR1.BLOB"), "car one");
  EXPECT_EQ(load("d:\\anywhere\\ModelLights.Blob"), "lights!");
  EXPECT_EQ(load(name64.c_str()), "64");
  EXPECT_EQ(load("dir\\"), "dir");
  // The member was stored with its backslash, so the bare name is a different key.
  EXPECT_EQ(pod.vtbl->KeyCacheFind(&pod, "dir"), -1);
  EXPECT_EQ(pod.vtbl->KeyCacheFind(&pod, "nothing.blob"), -1);

  uint8_t* empty = static_cast<uint8_t*>(pod.vtbl->LoadNew(&pod, "empty"));  // a one-byte block
  ASSERT_NE(empty, nullptr);
  empty[0] = 1;
  free(empty);
  char buf[8] = {};
  EXPECT_EQ(pod.vtbl->LoadInto(&pod, "car1.blob", buf, 7), buf);
  EXPECT_EQ(std::string(buf, 7), "car one");
  EXPECT_EQ(pod.vtbl->ReadInto(&pod, 1, buf, sizeof buf), buf);
  EXPECT_EQ(std::string(buf, 7), "lights!");

  VxKeyCacheReset(&pod);  // as constructed: can be named and opened again
  EXPECT_EQ(pod.stream, nullptr);
  EXPECT_EQ(pod.header.count, 0u);
  open("out.pod");
  EXPECT_EQ(load("car1.blob"), "car one");
}

TEST_F(VxPod, HandBuiltArchivesFindTheFirstOfEqualKeys) {
  put(cd / "Vexmoor.pod", pod_bytes({{"A.BIN", "first"}, {"B.BIN", "b"}, {"A.BIN", "second"}}));
  // The first member wins among equal keys, yet the duplicate keeps its place in the numbering, so
  // B.BIN stays member 1.
  open("Vexmoor.pod");
  EXPECT_EQ(load("a.bin"), "first");
  EXPECT_EQ(pod.vtbl->KeyCacheFind(&pod, "b.bin"), 1);
}

TEST_F(VxPod, EmptyArchiveFindsNothing) {
  put(cd / "empty.pod", pod_bytes({}));
  open("empty.pod");
  EXPECT_EQ(pod.vtbl->KeyCacheFind(&pod, "a.bin"), -1);
}

TEST(VxAdler32, AgreesWithThePublishedChecksum) {
  std::vector<uint8_t> data(100000);
  uint32_t seed = 12345;
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  for (uint8_t& b : data) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  // The lengths sit on both sides of 16 and of 5552, the longest run that zlib sums before it must
  // reduce.
  for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 5552u, 5553u, 100000u})
    for (uint32_t start : {0u, 1u, 0x12345678u % 65521u})
      EXPECT_EQ(VxAdler32(start, data.data(), n), uint32_t(adler32(start, data.data(), n))) << n;
  EXPECT_EQ(VxAdler32(77, data.data(), 0), 77u);
  // Null data gives the starting value 1 whatever sum was passed in, as zlib does.
  EXPECT_EQ(VxAdler32(77, nullptr, 10), 1u);
  for (uint8_t& b : data) b = 0xFF;  // the largest sums per run
  // Both halves start at 65520, the largest value below the modulus 65521. With bytes of 0xFF, a
  // reduction that came too late would overflow 32 bits.
  EXPECT_EQ(VxAdler32(0xFFF0FFF0u, data.data(), 100000), uint32_t(adler32(0xFFF0FFF0u, data.data(), 100000)));
}

class VxPodDeath : public VxPod {};

TEST_F(VxPodDeath, BadArchivesAreRefused) {
  // A count of 2 with one entry needs 152 directory bytes where there are 76. The five-byte file
  // fails earlier, while the header is being read, and so gives another message.
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"bad magic", pod_bytes({{"A", "a"}}, -1, -1, "PDO"), "bad.pod is not a valid POD file"},
      {"directory past the end", pod_bytes({{"A", "a"}}, 2), "not a valid POD file"},
      {"directory offset past the end", pod_bytes({{"A", "a"}}, -1, 4000), "not a valid POD file"},
      {"negative directory offset", pod_bytes({{"A", "a"}}, -1, 0x80000000), "not a valid POD file"},
      {"huge count", pod_bytes({}, 0xFFFFFFFF), "not a valid POD file"},
      {"short header", Bytes{'P', 'O', 'D', 0, 1}, "File read failure"},
  };
  Bytes member_past_end = pod_bytes({{"A", "abc"}});
  // The directory starts at 16 + 3 = 19 and the size is 4 bytes into the entry. The directory
  // itself stays sound, but 1000 bytes of data would run past the end of the file.
  put32(member_past_end, 16 + 3 + 4, 1000);  // the entry's size
  for (const Case& c : cases) {
    put(cd / "bad.pod", c.file);
    EXPECT_EXIT(
        {
          vx_child();
          open("bad.pod");
          _exit(0);
        },
        testing::ExitedWithCode(1), c.message)
        << c.what;
  }
  put(cd / "bad.pod", member_past_end);
  EXPECT_EXIT(
      {
        vx_child();
        open("bad.pod");
        _exit(0);
      },
      testing::ExitedWithCode(1), "not a valid POD file");
}

TEST_F(VxPodDeath, MissingMembersAndNumbersOutOfRangeAreFatal) {
  put(cd / "one.pod", pod_bytes({{"A.BIN", "abc"}}));
  put(cd / "empty.pod", pod_bytes({}));
  // Reaching _exit(0) means that nothing was fatal, which fails a check that expects status 1. The
  // last check below uses this the other way round, to show that member 0 can be read.
  auto run = [&](const char* file, auto body) {
    vx_child();
    open(file);
    body();
    _exit(0);
  };
  EXPECT_EXIT(run("empty.pod", [&] { pod.vtbl->Lookup(&pod, "a.bin"); }), testing::ExitedWithCode(1),
              "a.bin not found");
  EXPECT_EXIT(run("empty.pod", [&] { pod.vtbl->ReadNew(&pod, 0); }), testing::ExitedWithCode(1), "out of range");
  EXPECT_EXIT(run("one.pod", [&] { pod.vtbl->Size(&pod, 1); }), testing::ExitedWithCode(1), "member 1 out of range");
  EXPECT_EXIT(run("one.pod", [&] { pod.vtbl->ReadNew(&pod, -1); }), testing::ExitedWithCode(1), "out of range");
  // The member has 3 bytes and the buffer 2, so the read must stop the program and not cut the
  // data short.
  EXPECT_EXIT(run("one.pod", [&] {
                char buf[2];
                pod.vtbl->ReadInto(&pod, 0, buf, sizeof buf);
              }),
              testing::ExitedWithCode(1), "does not fit");
  EXPECT_EXIT(run("one.pod", [&] { pod.vtbl->Lookup(&pod, std::string(65, 'k').c_str()); }),
              testing::ExitedWithCode(1), "CleanupName: Name is greater than 64 bytes");
  EXPECT_EXIT(run("one.pod", [&] { pod.vtbl->ReadNew(&pod, 0); }), testing::ExitedWithCode(0), "");
}

TEST_F(VxPodDeath, TheWriterRefusesLongNamesAndTooManyEntries) {
  auto write = [&](int n, size_t len) {
    vx_child();
    pod.vtbl->WriteOpen(&pod, "w.pod");
    for (int i = 0; i < n; ++i) pod.vtbl->WriteAdd(&pod, std::string(len, 'a').c_str(), "", 0, 0, 0);
    pod.vtbl->WriteClose(&pod);
    _exit(0);
  };
  EXPECT_EXIT(write(1, 65), testing::ExitedWithCode(1), "Add: Name is too long to be a pod name\\.");
  // The limit is 4096 entries: one more is refused, and exactly 4096 must still close normally.
  EXPECT_EXIT(write(4097, 4), testing::ExitedWithCode(1), "too many entries");
  EXPECT_EXIT(write(4096, 4), testing::ExitedWithCode(0), "");
}

TEST(VxLiftedTexts, FormatsMustTakeTheArgumentsGiven) {
  struct Case {
    const char *format, *want;
    int takes;
  } cases[] = {
      {"File %s missing", "s", 1}, {"%s %s", "s", 0}, {"%d%%", "d", 1},  {"%5u", "d", 1},
      {"%ld", "d", 0},             {"%*d", "d", 0},   {"%n", "s", 0},    {"nothing", "s", 0},
      {"%s", "d", 0},              {"100%", "s", 0},
  };
  // A format fits when it has exactly one conversion and that is of the wanted kind. %u passes as
  // d and %% does not count, while a length prefix, a star, %n or a lone final % is refused.
  for (const Case& c : cases) EXPECT_EQ(vx_format_takes(c.format, c.want), c.takes) << c.format;
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  // None of the four bytes is a null, so the text has no end inside its array and the fallback is
  // used.
  EXPECT_STREQ(vx_lifted_text(unterminated, "fallback"), "fallback");
  char empty[4] = {};
  EXPECT_STREQ(vx_lifted_text(empty, "fallback"), "fallback");
  char two[8] = "%s%s";
  // The lifted text asks for two strings where one is passed, so printing with it would read an
  // argument that is not there.
  EXPECT_STREQ(vx_lifted_format(two, "one %s", "s"), "one %s");
}

TEST_F(VxPodDeath, LiftedMessagesAreUsedWhenTheyFit) {
  put(cd / "empty.pod", pod_bytes({}));
  auto lookup = [&](const char* lifted) {
    vx_child();
    // The text is copied through "%s" so that its own percent signs arrive unchanged. This happens
    // in the child, so the parent's message stays as it was.
    snprintf(s_VxPodNotFound, sizeof s_VxPodNotFound, "%s", lifted);
    open("empty.pod");
    pod.vtbl->Lookup(&pod, "car.blob");
    _exit(0);
  };
  EXPECT_EXIT(lookup("No %s here"), testing::ExitedWithCode(1), "No car\\.blob here");
  // Two conversions do not fit the single name, so the built-in message appears.
  EXPECT_EXIT(lookup("%s and %s"), testing::ExitedWithCode(1), "car\\.blob not found in the archive");
}
