// DOS paths on the disc and save folders, opening and directory search.
#include "files_fixture.h"

#include "gameb/platform/dospath.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

using namespace VX_NS;

// Checks how DOS paths become host paths, and the opening, replacing, setting aside and searching
// of files built on that. canon and wild work on plain strings; the tests on VxDosFolders use real
// files in a fresh pair of disc and save folders. A read looks in the save folder first, under one
// flat lower-case name, and then on the disc without regard to case. Writes land in the save
// folder, so several tests inspect both folders to see which copy was used or changed.
TEST(VxDos, CanonicalForms) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"C:\\VEXMOOR\\Save\\Slot1.dat", "C:\\VEXMOOR\\Save\\Slot1.dat"},
      {"D:\\..\\..\\x", "D:\\x"},
      {"", "C:\\VEXMOOR"},
      {"foo\\bar", "C:\\VEXMOOR\\foo\\bar"},
      {"\\x", "C:\\x"},
      {"c:x", "C:\\VEXMOOR\\x"},
      {"d:x", "D:\\x"},
      {"C:/a/./b//c/..", "C:\\a\\b"},
      {"C:\\..", "C:\\"},
      {"..\\..\\..", "C:\\"},
      {"e:\\Dir\\", "E:\\Dir"},
  };
  // A path without a drive, or with c: and no backslash, starts in C:\VEXMOOR, while d:x starts at
  // the root of D:. In C:/a/./b//c/.. the dot and the empty part drop out and the last .. removes
  // c, which leaves C:\a\b. At the root a further .. has no effect.
  for (const Case& c : cases) {
    char out[VX_DOS_PATH];
    EXPECT_TRUE(canon(c.in, out)) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  std::string longest = "C:\\" + std::string(VX_DOS_PATH - 4, 'a');  // 519 characters
  char out[VX_DOS_PATH];
  EXPECT_TRUE(canon(longest.c_str(), out));
  EXPECT_FALSE(canon((longest + "a").c_str(), out));
  // out still held the longest path from the first call, so an empty string shows that a refusal
  // clears the buffer.
  EXPECT_STREQ(out, "");
}

TEST(VxDos, Wildcards) {
  struct Case {
    const char *pattern, *name;
    int match;
  } cases[] = {
      {"*.c?g", "Setup.CFG", 1}, {"*", "", 1},          {"a*b*c", "aXbYc", 1}, {"a*b", "ab", 1},
      {"a?c", "ac", 0},          {"*.txt", "a.txt.bak", 0}, {"", "", 1},     {"?", "", 0},
      {"*a", "bbba", 1},         {"TRACK??.*", "track01.bin", 1}, {"*a*", "ba", 1}, {"a*", "", 0},
      {"**", "", 1},             {"*?", "", 0},             {"*b?d", "abxbcd", 1},
  };
  // A star takes any run, even an empty one; a question mark takes exactly one character. The case
  // *b?d on abxbcd needs a second try: after the first b come x and then b instead of d, so the
  // star must grow to reach the second b.
  for (const Case& c : cases) EXPECT_EQ(wild(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // Many stars against a long name that does not match end in time.
  std::string stars;
  // The 250 letters can be shared among 100 stars in a huge number of ways, and a matcher that
  // goes back to every earlier star would try them before giving up on the final x.
  for (int i = 0; i < 100; ++i) stars += "*a";
  EXPECT_EQ(wild((stars + "x").c_str(), std::string(250, 'a').c_str()), 0);
  EXPECT_EQ(wild(stars.c_str(), std::string(250, 'a').c_str()), 1);
}

class VxDosFolders : public VxFolders {
 protected:
  std::string host(const char* dos) {
    char out[1024];
    return plat_path(dos, out, sizeof out) ? out : "";
  }
  std::string host_new(const char* dos) {
    char out[1024];
    return plat_path_new(dos, out, sizeof out) ? out : "";
  }
};

TEST_F(VxDosFolders, FlattenedSaveNames) {
  // The game folder or drive root is dropped, the remaining backslashes become underscores and the
  // letters become small: Save\Slot1.dat gives save_slot1.dat.
  EXPECT_EQ(host_new("C:\\VEXMOOR\\Save\\Slot1.dat"), (save / "save_slot1.dat").string());
  // The game folder must match as a whole name, so VEXMOORX stays in the result.
  EXPECT_EQ(host_new("c:\\vexmoorx\\a.txt"), (save / "vexmoorx_a.txt").string());
  EXPECT_EQ(host_new("c:\\VarnError.txt"), (save / "varnerror.txt").string());
  EXPECT_EQ(host_new("Vexmoor.cfg"), (save / "vexmoor.cfg").string());
  EXPECT_EQ(host_new("D:\\Data\\File.BIN"), (save / "data_file.bin").string());
  // E: keeps its letter in the flat name, which keeps the file apart from D:\x\y.
  EXPECT_EQ(host_new("E:\\x\\y"), (save / "e:_x_y").string());
  char small[8];
  EXPECT_EQ(plat_path_new("Vexmoor.cfg", small, sizeof small), 0);
  EXPECT_EQ(host_new("C:\\VEXMOOR"), "");
  EXPECT_EQ(host_new("D:\\"), "");
}

TEST_F(VxDosFolders, DiscFilesAreFoundWithoutCaseAndShadowedBySaves) {
  put(cd / "data" / "file.bin", std::string("disc"));
  put(cd / "Tracks" / "TRACK01.Bin", std::string("t1"));
  EXPECT_EQ(host("D:\\Data\\File.BIN"), (cd / "data" / "file.bin").string());
  EXPECT_EQ(host("C:\\VEXMOOR\\tracks\\track01.bin"), (cd / "Tracks" / "TRACK01.Bin").string());
  EXPECT_EQ(host("C:\\Tracks\\..\\Tracks\\Track01.bin"), (cd / "Tracks" / "TRACK01.Bin").string());
  EXPECT_EQ(host("D:\\"), cd.string());
  EXPECT_EQ(host("D:\\Data\\Missing.bin"), "");
  EXPECT_EQ(host("D:\\Nope\\File.bin"), "");
  EXPECT_EQ(host("E:\\Data\\File.bin"), "");
  put(save / "data_file.bin", std::string("saved"));
  EXPECT_EQ(host("D:\\Data\\File.BIN"), (save / "data_file.bin").string());
}

TEST_F(VxDosFolders, WrittenFilesLandFlatInTheSaveFolderAndReadBack) {
  FILE* f = vx_fopen("C:\\VEXMOOR\\Save\\Slot1.dat", "wb");
  ASSERT_NE(f, nullptr);
  fputs("slot", f);
  fclose(f);
  EXPECT_EQ(text(save / "save_slot1.dat"), "slot");
  // The disc copy has 9 characters against 4, so both the count and the text read below show that
  // the save copy was opened.
  put(cd / "Save" / "Slot1.dat", std::string("disc slot"));
  f = vx_fopen("c:\\vexmoor\\save\\SLOT1.DAT", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 4u);
  fclose(f);
  EXPECT_STREQ(buf, "slot");
  errno = 0;
  EXPECT_EQ(vx_fopen("D:\\none.txt", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(VxDosFolders, UpdatesCopyTheDiscFileAndNeverWriteTheDisc) {
  // These modes keep existing content, so the disc file has to be copied before the write. The
  // save copy is removed in each round, or the second mode would append to disc+more.
  for (const char* mode : {"r+b", "ab", "a+"}) {
    put(cd / "notes.txt", std::string("disc"));
    std::filesystem::remove(save / "notes.txt");
    FILE* f = vx_fopen("D:\\Notes.txt", mode);
    ASSERT_NE(f, nullptr) << mode;
    // r+b starts at offset 0 and would overwrite the text; moving to the end gives the three modes
    // the same result.
    fseek(f, 0, SEEK_END);
    fputs("+more", f);
    fclose(f);
    EXPECT_EQ(text(cd / "notes.txt"), "disc") << mode;
    EXPECT_EQ(text(save / "notes.txt"), "disc+more") << mode;
  }
  EXPECT_EQ(vx_fopen("D:\\Absent.txt", "r+b"), nullptr);
}

TEST_F(VxDosFolders, NewFilesReplaceTheOldOnlyWhenComplete) {
  put(save / "vexmoor.cfg", std::string("old"));
  VxNewFile nf;
  FILE* f = vx_fopen_new("Vexmoor.cfg", "wb", &nf);
  ASSERT_NE(f, nullptr);
  fputs("half", f);
  EXPECT_EQ(text(save / "vexmoor.cfg"), "old");
  // A last argument of 0 gives up the new content and keeps the old file; 1 puts the new content
  // in its place.
  EXPECT_EQ(vx_fclose_new(f, &nf, 0), 0);
  EXPECT_EQ(text(save / "vexmoor.cfg"), "old");
  f = vx_fopen_new("Vexmoor.cfg", "wb", &nf);
  fputs("new", f);
  EXPECT_EQ(vx_fclose_new(f, &nf, 1), 1);
  EXPECT_EQ(text(save / "vexmoor.cfg"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(save), {}), 1) << "no temporary left";
}

TEST_F(VxDosFolders, KeepAsideKeepsEveryCopyAndMovesOnlySaveFiles) {
  testing::internal::CaptureStderr();
  // Each round frees the name again, and the copy takes the next unused suffix: .bad, then .bad2
  // and .bad3.
  for (const char* copy : {"first", "second", "third"}) {
    put(save / "autosave.vxf", std::string(copy));
    vx_keep_aside("AutoSave.vxf", "its checksum is wrong");
    EXPECT_FALSE(std::filesystem::exists(save / "autosave.vxf"));
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text(save / "autosave.vxf.bad"), "first");
  EXPECT_EQ(text(save / "autosave.vxf.bad2"), "second");
  EXPECT_EQ(text(save / "autosave.vxf.bad3"), "third");
  EXPECT_NE(err.find("autosave.vxf is damaged (its checksum is wrong); kept as "), std::string::npos) << err;
  EXPECT_NE(err.find("autosave.vxf.bad3"), std::string::npos) << err;
  // The save copies have been moved away by now, so this name exists on the disc alone, and that
  // file must stay.
  put(cd / "AutoSave.vxf", std::string("disc"));
  vx_keep_aside("AutoSave.vxf", "x");
  EXPECT_EQ(text(cd / "AutoSave.vxf"), "disc");
}

// A path under folder, after resolving links and dots.
static bool inside(const std::filesystem::path& p, const std::filesystem::path& folder) {
  std::error_code ec;
  std::string a = std::filesystem::weakly_canonical(p, ec).string();
  // The slash ends the folder's name; without it /x/disc2 would pass as lying inside /x/disc.
  std::string b = std::filesystem::weakly_canonical(folder, ec).string() + "/";
  return a.compare(0, b.size(), b) == 0 || a + "/" == b;
}

TEST_F(VxDosFolders, HostilePathsStayInTheDiscAndSaveFolders) {
  put(root / "secret.txt", std::string("secret"));
  put(root / "disc2" / "secret.txt", std::string("secret"));
  put(cd / "Data" / "track.dat", std::string("disc"));
  const std::string long_name(300, 'n');
  const std::string deep = [] {
    std::string d;
    for (int i = 0; i < 200; ++i) d += "..\\";
    return d + "secret.txt";
  }();
  const std::string paths[] = {
      "..\\..\\secret.txt", "C:\\..\\..\\secret.txt", "D:\\..\\secret.txt",
      "C:\\VEXMOOR\\..\\..\\..\\secret.txt", "/../secret.txt", "..//..\\/secret.txt",
      "D:/../../disc2/secret.txt", "..\\disc2\\secret.txt", "E:\\secret.txt", "Z:secret.txt",
      "\\\\server\\share\\secret.txt", "C:/etc/passwd", "/etc/passwd", "D:\\Data\\..\\..\\..\\secret.txt",
      "C:\\VEXMOOR\\" + long_name, "D:\\" + long_name + "\\x", deep, "C:\\a:b\\..\\..\\secret.txt",
      "D:\\...\\secret.txt", "D:\\.\\Data\\.\\track.dat", "c:\\vexmoor\\DATA/TRACK.DAT", "D:", "C:",
  };
  EXPECT_EQ(host("c:\\vexmoor\\DATA/TRACK.DAT"), (cd / "Data" / "track.dat").string()) << "a plain path resolves";
  // A path may be refused or resolved, but what comes back must lie in the two folders. The check
  // before the loop keeps a resolver that refuses everything from passing.
  for (const std::string& dos : paths) {
    std::string found = host(dos.c_str());
    if (!found.empty()) {
      EXPECT_TRUE(inside(found, cd) || inside(found, save)) << dos << " -> " << found;
    }
    std::string made = host_new(dos.c_str());
    if (!made.empty()) {
      EXPECT_EQ(std::filesystem::path(made).parent_path(), save) << dos << " -> " << made;
      std::string name = std::filesystem::path(made).filename().string();
      EXPECT_TRUE(name != "." && name != ".." && name.find('/') == std::string::npos) << dos << " -> " << made;
    }
    if (FILE* f = vx_fopen(dos.c_str(), "rb")) {
      char buf[8] = {};
      EXPECT_NE(fread(buf, 1, 6, f) == 6 ? std::string(buf) : std::string(), "secret") << dos;
      fclose(f);
    }
    if (FILE* f = vx_fopen(dos.c_str(), "ab")) {
      fputs("written", f);
      fclose(f);
    }
  }
  EXPECT_EQ(text(root / "secret.txt"), "secret");
  EXPECT_EQ(text(root / "disc2" / "secret.txt"), "secret");
  EXPECT_EQ(text(cd / "Data" / "track.dat"), "disc") << "writes go to the save folder";
  std::set<std::string> top;
  for (const auto& e : std::filesystem::directory_iterator(root)) top.insert(e.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"disc", "disc2", "save", "secret.txt"}));
  for (const auto& e : std::filesystem::recursive_directory_iterator(save))
    EXPECT_EQ(e.path().parent_path(), save) << "saves are flat: " << e.path();
}

using Found = std::set<std::tuple<std::string, uint32_t, uint32_t>>;

// Collects the results as a set, so their order does not matter. A repeat with equal name,
// attribute and size fails at the insertion; one with another size makes the set differ from the
// expected one.
static Found search(const char* pattern) {
  Found out;
  VxFindData d;
  intptr_t h = vx_findfirst(pattern, &d);
  if (h == -1) return out;
  do {
    EXPECT_TRUE(out.insert({d.name, d.attrib, d.size}).second) << "reported twice: " << d.name;
  } while (vx_findnext(h, &d) == 0);
  EXPECT_EQ(vx_findclose(h), 0);
  return out;
}

TEST_F(VxDosFolders, SearchMergesSaveAndDiscFolders) {
  put(cd / "Tracks" / "Track01.BIN", std::string("1"));
  put(cd / "Tracks" / "Track02.bin", std::string("22"));
  std::filesystem::create_directories(cd / "Tracks" / "Sub");
  // Stands for Tracks\Track02.bin and hides the disc file: one entry is expected, with the 5 bytes
  // of save2 and not the disc's 2.
  put(save / "tracks_track02.bin", std::string("save2"));
  put(save / "tracks_new.bin", std::string("new"));
  // Reads as Tracks\Sub\x.bin, with Sub being a folder on the disc, so a search in Tracks itself
  // leaves it out.
  put(save / "tracks_sub_x.bin", std::string("deeper"));
  put(save / "other.bin", std::string("other"));
  EXPECT_EQ(search("C:\\VEXMOOR\\Tracks\\*.bin"),
            (Found{{"Track01.BIN", 0x20, 1}, {"track02.bin", 0x20, 5}, {"new.bin", 0x20, 3}}));
  put(cd / "Setup.CFG", std::string("cfg"));
  EXPECT_EQ(search("*.c?g"), (Found{{"Setup.CFG", 0x20, 3}}));
  EXPECT_TRUE(search("D:\\Nowhere\\*.*").empty());
  EXPECT_TRUE(search("E:\\*.*").empty());
  VxFindData d;
  EXPECT_EQ(vx_findnext(-1, &d), -1);
  EXPECT_EQ(vx_findclose(-1), 0);
}

TEST_F(VxDosFolders, SearchReportsDiscFolders) {
  std::filesystem::create_directories(cd / "Tracks" / "Sub");
  put(cd / "Tracks" / "sky.bmp", std::string("12345"));
  std::map<std::string, uint32_t> attribs;
  for (const auto& [name, attrib, size] : search("D:\\TRACKS\\S*")) attribs[name] = attrib;
  EXPECT_EQ(attribs, (std::map<std::string, uint32_t>{{"Sub", 0x10}, {"sky.bmp", 0x20}}));
}

TEST_F(VxDosFolders, FileLogRecordsResolvedPaths) {
  // A re-executed child opens the log afresh; it runs this body again with
  // folders of its own but inherits the log's name.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The last argument 0 keeps a value that is already set, so the child stays with its parent's
  // log and does not name one under its own root.
  setenv("VX_FILELOG", (root / "files.log").c_str(), 0);
  std::filesystem::path log = getenv("VX_FILELOG");
  put(cd / "a.txt", std::string("a"));
  // exit skips TearDown, so the child has to remove its own root.
  EXPECT_EXIT(
      {
        char out[1024];
        plat_path("D:\\A.TXT", out, sizeof out);
        std::filesystem::remove_all(root);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  unsetenv("VX_FILELOG");
  std::string line = text(log);
  // The child's root has another random name, so just the end of the path can be compared.
  EXPECT_TRUE(line.ends_with("/disc/a.txt\n")) << line;
}
