// The controller-pak file, the rumble pak and the EEPROM image, each test in
// a save folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pak.h"
#include "host/host.h"
#include "tests/fixtures/gamea_pak.h"

#include "child.h"

using namespace HLV_NS;

namespace {

typedef std::vector<u8> bytes;

// The host's save folder.
void use_save_dir(const std::string& dir) {
  // The variable is set before host_init runs, and the overwrite flag 1 lets a later call replace
  // the folder of an earlier one in the same process.
  setenv("VX_SAVEDIR", dir.c_str(), 1);
  host_init(0, nullptr);
}

bytes read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty vector, so a comparison with non-empty bytes
  // also fails when the file is missing.
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}
void write_file(const std::string& path, const bytes& b) {
  // The stream closes when the function returns, so the bytes have left its buffer before the code
  // under test opens the file.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

const u8 kExt[4] = {'A', 0, 0, 0};

bytes name16(const std::string& n) {
  const std::array<u8, 16> b = gamea_pak_name(n);
  return bytes(b.begin(), b.end());
}
// A count given here goes into the file in place of the real one. That is how a header that
// announces 2 notes with only 1 behind it is made.
bytes pak_file(const std::vector<gamea_pak_note>& notes, long count = -1) { return gamea_pak_file(notes, count); }

gamea_pak_note ours(const std::string& name, u32 size, u8 fill = 1) { return gamea_pak_filled(name, size, fill, 'A'); }
// Builds a note like ours() and then overwrites both codes, since a note is looked up by company,
// game, name and extension together.
gamea_pak_note theirs(u32 company, u32 game, const std::string& name, u32 size) {
  gamea_pak_note n = gamea_pak_filled(name, size, 0, 'A');
  n.company = company;
  n.game = game;
  return n;
}

// Gives a test a new folder, a cleared console state and short forms of the pak calls. None of the
// helpers loads the file by itself: a test writes path_ if it wants one and then calls
// hlv_pak_init, which also plays the part of a restart later on.
class Pak : public testing::Test {
 protected:
  std::string dir_, path_;
  // The tests read these places of the handle: the queue address at +4, the port at +8, 32 bytes
  // of pak id at +12 and one byte at 0x65.
  u8 handle_[0x68] = {};
  hlv_mq q_{};

  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/hlv_pak_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    use_save_dir(dir_);
    path_ = dir_ + "/controller-pak-1.bin";
    // These globals outlive a test. Without the reset, a script or a rumble pak set by one test
    // would change what hlv_pak_init does in the next.
    g_hlv = {};
    hlv_app = 0;
    hlv_pak_inserted = 0;
    hlv_rumble_inserted = 0;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  s32 used() {
    s32 max = 0, n = 0;
    EXPECT_EQ(hlv_pak_count(handle_, &max, &n), 0);
    EXPECT_EQ(max, 16);
    return n;
  }
  // Returns the slot of the new note, or the error code negated: error 8 comes back as -8. Slots
  // start at 0, so the sign alone tells the two apart.
  s32 create(const std::string& name, s32 size) {
    s32 note = -1;
    const bytes nm = name16(name);
    const s32 r = hlv_pak_create(handle_, HLV_PAK_COMPANY, HLV_PAK_GAME, nm.data(), kExt, size, &note);
    return r ? -r : note;
  }
  // Folds every error into -1. A test that needs the code itself has to call hlv_pak_find
  // directly.
  s32 find(const std::string& name, u32 company = HLV_PAK_COMPANY, u32 game = HLV_PAK_GAME) {
    s32 note = -1;
    const bytes nm = name16(name);
    return hlv_pak_find(handle_, u16(company), game, nm.data(), kExt, &note) ? -1 : note;
  }
  bytes note_data(s32 note, s32 n) {
    bytes b(static_cast<size_t>(n));
    // The arguments after the note are the direction (0 reads, 1 writes), the offset and the
    // length.
    EXPECT_EQ(hlv_pak_io(handle_, note, 0, 0, n, b.data()), 0);
    return b;
  }
  // Loads the pak and returns what it printed to stderr. An empty string therefore means that the
  // file was accepted without a report.
  std::string init_quiet() {
    testing::internal::CaptureStderr();
    hlv_pak_init();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(Pak, FileRoundTripsByteForByte) {
  // Notes of many sizes, not only whole pages, as a file may hold them.
  std::vector<gamea_pak_note> notes;
  u32 total = 0;
  for (u32 i = 0; i < 16; i++) {
    // The sizes are 1, 16,471 and then 1,002 to 1,015. They add up to 30,591 bytes, which leaves
    // 897 of the 31,488 free.
    const u32 size = i == 0 ? 1 : i == 1 ? 31488 - 15 * 1000 - 17 : 1000 + i;
    // The fill argument differs for all 16 notes (0, 16, up to 240), so data that ends up under
    // the wrong note does not compare equal.
    notes.push_back(ours("note" + std::to_string(i), size, u8(i * 16)));
    total += size;
  }
  ASSERT_LE(total, 31488u);
  const bytes f = pak_file(notes);
  write_file(path_, f);
  EXPECT_EQ(init_quiet(), "");
  ASSERT_EQ(used(), 16);
  for (u32 i = 0; i < 16; i++) {
    // Slot numbers follow the order of the notes in the file when it is loaded.
    ASSERT_EQ(find("note" + std::to_string(i)), s32(i));
    EXPECT_EQ(note_data(s32(i), s32(notes[i].data.size())), notes[i].data);
  }
  s32 free_bytes = -1;
  EXPECT_EQ(hlv_pak_free(handle_, &free_bytes), 0);
  EXPECT_EQ(free_bytes, s32(31488 - total));
  // A write of the same bytes rewrites the file exactly as it was.
  bytes d = note_data(3, 4);
  // Even an unchanged write goes through the whole save, so this compares the writer's layout with
  // the file that the test helper built.
  EXPECT_EQ(hlv_pak_io(handle_, 3, 1, 0, 4, d.data()), 0);
  EXPECT_EQ(read_file(path_), f);
  EXPECT_FALSE(exists(path_ + ".tmp"));
}

TEST_F(Pak, CreateRoundsUpToPagesAndRespectsTheCapacity) {
  hlv_pak_init();
  EXPECT_EQ(hlv_pak_inserted, 1);
  const s32 n = create("GHOST", 200);
  ASSERT_EQ(n, 0);
  u8 state[32];
  ASSERT_EQ(hlv_pak_stat(handle_, n, state), 0);
  u32 size, game;
  u16 company;
  // The state holds the size at +0, the game at +4, the company at +8, the extension at +10 and
  // the name at +14. memcpy is used because the buffer is plain bytes with no alignment for wider
  // types.
  std::memcpy(&size, state, 4);
  std::memcpy(&game, state + 4, 4);
  std::memcpy(&company, state + 8, 2);
  EXPECT_EQ(size, 256u);
  EXPECT_EQ(game, u32(HLV_PAK_GAME));
  EXPECT_EQ(company, HLV_PAK_COMPANY);
  EXPECT_EQ(std::memcmp(state + 10, kExt, 4), 0);
  EXPECT_EQ(std::memcmp(state + 14, name16("GHOST").data(), 16), 0);
  // A new note reads as zeros over its full rounded size, not only over the 200 bytes asked for.
  EXPECT_EQ(note_data(n, 256), bytes(256, 0));
  // Every page count survives the file.
  for (s32 pages = 1; pages <= 7; pages++) ASSERT_EQ(create("P" + std::to_string(pages), pages * 256 - 3), pages);
  // Loading again drops what is in memory, so the checks below see only what the saves wrote.
  // GHOST has slot 0, hence the note with n pages sits in slot n; P7 asked for 1,789 bytes and has
  // 1,792.
  hlv_pak_init();
  EXPECT_EQ(used(), 8);
  for (s32 pages = 1; pages <= 7; pages++) {
    ASSERT_EQ(hlv_pak_stat(handle_, pages, state), 0);
    std::memcpy(&size, state, 4);
    EXPECT_EQ(size, u32(pages * 256));
  }

  // 31,300 bytes used: 200 more do not fit.
  write_file(path_, pak_file({ours("BIG", 31300)}));
  hlv_pak_init();
  // 188 bytes are free, and the 200 asked for are rounded up to 256 first. The answer is 8 for a
  // full pak, while a size of 0 gives 5.
  EXPECT_EQ(create("MORE", 200), -8);
  EXPECT_EQ(create("ZERO", 0), -5);
  // 16 notes: no slot left.
  std::vector<gamea_pak_note> sixteen;
  // Sixteen notes of 10 bytes use next to none of the capacity, so the refusal below can come only
  // from the slot limit.
  for (int i = 0; i < 16; i++) sixteen.push_back(ours("N" + std::to_string(i), 10));
  write_file(path_, pak_file(sixteen));
  hlv_pak_init();
  EXPECT_EQ(create("SEVENTEEN", 1), -8);
}

TEST_F(Pak, DeleteLeavesNoGapAndReadsAreChecked) {
  hlv_pak_init();
  ASSERT_EQ(create("A", 256), 0);
  ASSERT_EQ(create("B", 256), 1);
  ASSERT_EQ(create("C", 256), 2);
  u8 buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Offset 248 plus 8 bytes ends exactly at 256, the last range that still fits this note.
  EXPECT_EQ(hlv_pak_io(handle_, 2, 1, 248, 8, buf), 0);
  const bytes b = name16("B");
  EXPECT_EQ(hlv_pak_delete(handle_, HLV_PAK_COMPANY, HLV_PAK_GAME, b.data(), kExt), 0);
  // The note is already gone, and deleting it again reports 5, the code this test also expects for
  // bad ranges and empty slots.
  EXPECT_EQ(hlv_pak_delete(handle_, HLV_PAK_COMPANY, HLV_PAK_GAME, b.data(), kExt), 5);
  // C keeps number 2 while slot 1 is empty. A delete does not renumber the notes that remain.
  EXPECT_EQ(create("D", 256), 1);  // the lowest free slot
  const bytes f = read_file(path_);
  ASSERT_GE(f.size(), 12u);
  // The file starts with 8 bytes of magic and a 4-byte count. Its low byte comes last, at offset
  // 11.
  EXPECT_EQ(f[11], 3);
  // A note takes a 32-byte header and its data, here 32 + 256 = 288 bytes, with the name at +8 of
  // the header. The records follow slot order, so D stands between A and C although it was created
  // last.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[12 + 8])), "A");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[12 + 288 + 8])), "D");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[12 + 2 * 288 + 8])), "C");
  // Ranges and note numbers.
  u8 out[8];
  EXPECT_EQ(hlv_pak_io(handle_, 2, 0, 248, 8, out), 0);
  EXPECT_EQ(std::memcmp(out, buf, 8), 0);
  // 249 + 8 is 257, one byte past the note. The next checks cover a negative offset, a negative
  // length, an empty slot and the numbers on both sides of the range 0 to 15.
  EXPECT_EQ(hlv_pak_io(handle_, 2, 0, 249, 8, out), 5);
  EXPECT_EQ(hlv_pak_io(handle_, 2, 0, -1, 8, out), 5);
  EXPECT_EQ(hlv_pak_io(handle_, 2, 0, 0, -8, out), 5);
  EXPECT_EQ(hlv_pak_io(handle_, 3, 0, 0, 8, out), 5);
  EXPECT_EQ(hlv_pak_io(handle_, 16, 0, 0, 8, out), 5);
  EXPECT_EQ(hlv_pak_io(handle_, -1, 0, 0, 8, out), 5);
  EXPECT_EQ(hlv_pak_stat(handle_, 3, out), 5);
  // The name and the game match here, and only the company differs, which is enough for the search
  // to miss.
  EXPECT_EQ(find("D", HLV_PAK_COMPANY_JP), -1);
}

TEST_F(Pak, DamagedFilesAreSetAsideNotOverwritten) {
  struct damaged {
    const char* what;
    bytes file;
  };
  std::vector<gamea_pak_note> seventeen;
  for (int i = 0; i < 17; i++) seventeen.push_back(ours("N" + std::to_string(i), 20));
  bytes trailing = pak_file({ours("A", 10)});
  trailing.push_back(0);
  bytes cut = pak_file({ours("A", 10), ours("B", 10)});
  cut.resize(cut.size() - 1);
  // Every entry breaks one rule of the format. The last one has two notes that are well formed by
  // themselves but need 32,000 bytes together, more than 31,488.
  const damaged cases[] = {
      {"17 notes", pak_file(seventeen)},
      {"bad magic", bytes{'H', 'L', 'V', 'P', 'A', 'K', '2', '\n', 0, 0, 0, 0}},
      {"short", bytes{'H', 'L', 'V'}},
      {"count above the notes", pak_file({ours("A", 10)}, 2)},
      {"bytes after the notes", trailing},
      {"note cut short", cut},
      {"note of size 0", pak_file({ours("A", 0)})},
      {"notes above the capacity", pak_file({ours("A", 31000), ours("B", 1000)})},
  };
  for (const damaged& d : cases) {
    SCOPED_TRACE(d.what);
    // The previous case left its .bad file behind. With that name taken, this case's file would be
    // set aside under another one.
    std::system(("rm -f " + dir_ + "/*").c_str());
    write_file(path_, d.file);
    const std::string err = init_quiet();
    EXPECT_NE(err.find("is damaged"), std::string::npos);
    EXPECT_FALSE(exists(path_));
    EXPECT_EQ(read_file(path_ + ".bad"), d.file);
    // The next save writes what was read; the damaged file stays aside.
    const s32 before = used();
    // The case with 17 notes leaves all 16 slots taken, so a create would be refused. A delete
    // triggers the save there instead.
    if (before < 16) {
      ASSERT_GE(create("NEW", 10), 0);
    } else {
      EXPECT_EQ(hlv_pak_delete(handle_, HLV_PAK_COMPANY, HLV_PAK_GAME, name16("N0").data(), kExt), 0);
    }
    EXPECT_EQ(read_file(path_ + ".bad"), d.file);
    hlv_pak_init();
    // A create adds one note to what was read, and the delete takes the full pak from 16 to 15.
    EXPECT_EQ(used(), before < 16 ? before + 1 : 15);  // 17 notes: 16 were read
  }
  // A second damaged file does not replace the first one set aside.
  write_file(path_, bytes{'x'});
  init_quiet();
  // The loop clears the folder only at the start of a round, so the .bad file of the last case is
  // still there when the one-byte file arrives.
  EXPECT_EQ(read_file(path_ + ".bad"), cases[std::size(cases) - 1].file);
  EXPECT_EQ(read_file(path_ + ".bad2"), bytes{'x'});
}

TEST_F(Pak, AnInterruptedSaveIsRecovered) {
  write_file(path_, pak_file({ours("OLD", 10)}));
  write_file(path_ + ".tmp", pak_file({ours("NEW", 10), ours("TWO", 5)}));
  // The temporary file is complete, so it wins over the older file: the load takes its two notes
  // and puts it in the place of the real one.
  hlv_pak_init();
  EXPECT_EQ(used(), 2);
  EXPECT_EQ(find("NEW"), 0);
  EXPECT_FALSE(exists(path_ + ".tmp"));
  EXPECT_EQ(read_file(path_), pak_file({ours("NEW", 10), ours("TWO", 5)}));
  // A half-written temporary file is ignored.
  bytes half = pak_file({ours("HALF", 100)});
  // 50 bytes hold the 12-byte file header, the 32-byte note header and only 6 of the note's 100
  // bytes.
  half.resize(50);
  write_file(path_ + ".tmp", half);
  EXPECT_EQ(init_quiet(), "");
  EXPECT_EQ(used(), 2);
}

// The temporary file of the next rewrite lands on a full disk.
void fill_disk_at(const std::string& tmp) { ASSERT_EQ(symlink("/dev/full", tmp.c_str()), 0); }
// lstat looks at the link itself. exists() would follow a link to /dev/full and answer for the
// device.
bool lexists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST_F(Pak, ARewriteThatFailsIsReportedAndKeepsTheFile) {
  hlv_pak_init();
  ASSERT_EQ(create("A", 256), 0);
  const bytes before = read_file(path_);
  const bytes a = name16("A");
  u8 buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct step {
    const char* what;
    std::function<s32()> call;
  };
  // The steps build on each other in memory: A is written, B is created beside it and then A is
  // deleted. The create step turns the helper's -5 back into 5, because the loop compares all
  // three results with HLV_PAK_NOT_SAVED.
  const step steps[] = {
      {"write", [&] { return hlv_pak_io(handle_, 0, 1, 8, 8, buf); }},
      {"create", [&] { return create("B", 256) == -5 ? 5 : 0; }},
      {"delete", [&] { return hlv_pak_delete(handle_, HLV_PAK_COMPANY, HLV_PAK_GAME, a.data(), kExt); }},
  };
  for (const step& st : steps) {
    SCOPED_TRACE(st.what);
    // The link has to be made anew for every step, since the failed save removes the temporary
    // name. Writes to /dev/full fail with ENOSPC, which gives the message below its reason.
    fill_disk_at(path_ + ".tmp");
    testing::internal::CaptureStderr();
    EXPECT_EQ(st.call(), HLV_PAK_NOT_SAVED);
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole output is compared, so a second report of the same failure would also fail the
    // test.
    EXPECT_EQ(err, "hlv: could not save " + path_ + " (No space left on device)\n");
    EXPECT_EQ(read_file(path_), before);
    EXPECT_FALSE(lexists(path_ + ".tmp"));
  }
  // Memory kept every change: A is gone, B exists and the next save writes it.
  EXPECT_EQ(find("A"), -1);
  // B has slot 1 because A still held slot 0 when B was created, and deleting A did not move it.
  ASSERT_EQ(find("B"), 1);
  EXPECT_EQ(hlv_pak_io(handle_, 1, 1, 0, 8, buf), 0);
  EXPECT_FALSE(lexists(path_ + ".tmp"));
  hlv_pak_init();
  EXPECT_EQ(used(), 1);
  // The file stores notes without their slot numbers or gaps, so B, slot 1 in memory, becomes slot
  // 0 after the load.
  ASSERT_EQ(find("B"), 0);
  bytes want(256, 0);
  std::memcpy(want.data(), buf, 8);
  EXPECT_EQ(note_data(0, 256), want);
}

TEST_F(Pak, NoPakAndTheRumblePak) {
  g_hlv.script = "script";  // scripted: only the script inserts a pak
  hlv_pak_init();
  // Starts at a nonzero value, so the 0 expected below proves that the call wrote it.
  u8 bits = 9;
  EXPECT_EQ(hlv_pak_present(&q_, &bits), 0);
  EXPECT_EQ(bits, 0);
  EXPECT_EQ(hlv_pak_open(&q_, handle_, 0), 1);
  s32 a, b;
  EXPECT_EQ(hlv_pak_count(handle_, &a, &b), 1);
  EXPECT_EQ(hlv_pak_free(handle_, &a), 1);
  // handle_ merely fills the name and extension arguments. Without a pak the answer is 1 whatever
  // they hold.
  EXPECT_EQ(hlv_pak_find(handle_, 0, 0, handle_, handle_, &a), 1);
  EXPECT_EQ(hlv_pak_create(handle_, 0, 0, handle_, handle_, 10, &a), 1);
  EXPECT_EQ(hlv_pak_io(handle_, 0, 0, 0, 0, handle_), 1);
  EXPECT_EQ(hlv_pak_check(handle_), 1);
  EXPECT_EQ(hlv_rumble_open(&q_, handle_, 0), 1);

  hlv_rumble_inserted = 1;
  EXPECT_EQ(hlv_pak_present(&q_, &bits), 0);
  EXPECT_EQ(bits, 1);
  // Code 10 tells a port with some other device in it from an empty port, which gives 1.
  EXPECT_EQ(hlv_pak_open(&q_, handle_, 0), 10);
  EXPECT_EQ(hlv_rumble_open(&q_, handle_, 1), 1);
  EXPECT_EQ(hlv_rumble_open(&q_, handle_, 0), 0);
  EXPECT_EQ(handle_[0x65], 0xFF);
  u32 qaddr;
  std::memcpy(&qaddr, handle_ + 4, 4);
  EXPECT_EQ(qaddr, hlv_addr32(&q_));
  EXPECT_EQ(hlv_rumble_off(handle_), 0);

  // A scripted pak without HLV_PAK_FILE lives in memory only.
  hlv_pak_inserted = 1;
  unsetenv("HLV_PAK_FILE");
  hlv_pak_init();
  EXPECT_EQ(hlv_pak_open_new(&q_, handle_, 0), 0);
  u8 id1[32], id2[32];
  std::memcpy(id1, handle_ + 12, 32);
  EXPECT_EQ(create("MEM", 10), 0);
  EXPECT_FALSE(exists(path_));
  // With the handle cleared, the id compared below must have been filled in by the second open.
  // Port 1 gets the same id as port 0 did.
  std::memset(handle_, 0, sizeof handle_);
  EXPECT_EQ(hlv_pak_open(&q_, handle_, 1), 0);
  std::memcpy(id2, handle_ + 12, 32);
  EXPECT_EQ(std::memcmp(id1, id2, 32), 0);
  s32 port;
  std::memcpy(&port, handle_ + 8, 4);
  EXPECT_EQ(port, 1);
  // With HLV_PAK_FILE it uses that file.
  setenv("HLV_PAK_FILE", (dir_ + "/scripted.bin").c_str(), 1);
  hlv_pak_init();
  EXPECT_EQ(create("FILE", 10), 0);
  // One note of 10 bytes takes a full page: 12 bytes of file header, 32 of note header and 256 of
  // data.
  EXPECT_EQ(read_file(dir_ + "/scripted.bin").size(), 12u + 32 + 256);
  unsetenv("HLV_PAK_FILE");
  // A live run without a save folder has no pak.
  g_hlv.script = nullptr;
  use_save_dir("");
  hlv_pak_init();
  EXPECT_EQ(hlv_pak_inserted, 0);
  use_save_dir(dir_);
}

TEST_F(Pak, AppBuildsSeeChangesOnDiskAndRelabel) {
  hlv_app = 1;
  hlv_pak_init();
  ASSERT_EQ(create("MINE", 10), 0);
  // Another program replaces the file: the app sees it at the next count.
  write_file(path_, pak_file({ours("X", 10), ours("Y", 10)}));
  // The count is what makes an app build look at the file again, so it has to come before the
  // find.
  EXPECT_EQ(used(), 2);
  EXPECT_EQ(find("Y"), 1);
  // The desktop programs keep their notes and overwrite the file.
  hlv_app = 0;
  write_file(path_, pak_file({ours("Z", 10), ours("W", 10), ours("V", 10)}));
  // With hlv_app at 0 the count still gives X and Y, although the file now holds three other
  // notes.
  EXPECT_EQ(used(), 2);
  // The new note joins X and Y in slot 2, and the save writes these three over Z, W and V.
  ASSERT_EQ(create("SAVE", 10), 2);
  hlv_pak_init();
  EXPECT_EQ(used(), 3);
  EXPECT_EQ(find("X"), 0);

  // Notes of the Japanese release take game A's codes unless game A has
  // one of the same name.
  hlv_app = 1;
  write_file(path_, pak_file({theirs(HLV_PAK_COMPANY_JP, HLV_PAK_GAME_JP, "SEASON", 10),
                              theirs(HLV_PAK_COMPANY_JP, HLV_PAK_GAME_JP, "GHOST", 10), ours("GHOST", 10)}));
  hlv_pak_init();
  EXPECT_EQ(find("SEASON"), 0);
  // Game A's own GHOST sits in slot 2, so the Japanese one in slot 1 keeps its codes. Relabelling
  // it would give two notes the same key.
  EXPECT_EQ(find("GHOST", HLV_PAK_COMPANY_JP, HLV_PAK_GAME_JP), 1);
  EXPECT_EQ(find("GHOST"), 2);
}

}  // namespace

namespace {

// The EEPROM cases run on a console thread in check mode (virtual time), each
// in a process of its own: the EEPROM loads its file on first use.
std::string s_eeprom_dir;
// The boot function takes no arguments, so the case, its folder and its result pass through
// globals that are set in the child process.
int (*s_eeprom_case)(const std::string&);
// Stays -1 if the case never returns, which differs from 0 for success and from the numbers of the
// failed checks.
int s_eeprom_result = -1;
u8 s_eeprom_rec;

[[noreturn]] void eeprom_thread(void*) {
  s_eeprom_result = s_eeprom_case(s_eeprom_dir);
  // Nothing posts to this queue, so the thread blocks here for good once the result is stored. A
  // thread entry marked noreturn must not fall off its end.
  static hlv_mq never;
  static u32 msg[1];
  hlv_mq_init(&never, msg, 1);
  for (;;) hlv_mq_recv(&never, nullptr, 1);
}

void eeprom_boot() {
  hlv_os_init();
  hlv_thread_new(&s_eeprom_rec, 1, eeprom_thread, nullptr, nullptr, 10);
  hlv_thread_start(&s_eeprom_rec);
}

child_run run_eeprom(int (*c)(const std::string&), const std::string& dir) {
  // The child does not share its memory with the test, so the result travels as a line of output.
  // An exit code of 0 alone says only that the run ended normally; the tests look for "result 0"
  // as well.
  return run_child([=] {
    use_save_dir(dir);
    g_hlv = {};
    g_hlv.frames = 30;
    s_eeprom_dir = dir;
    s_eeprom_case = c;
    setenv("HLV_CHECK", "1", 1);
    hlv_os_start(eeprom_boot);
    hlv_os_wait();
    std::printf("result %d\n", s_eeprom_result);
  });
}

// The EEPROM image and its file: a code for the first check that failed.
int eeprom_file_case(const std::string& dir) {
  bytes img(512);
  for (int i = 0; i < 512; i++) img[i] = u8(i * 3);
  // The file has to be there before the probe, because the first EEPROM call in the process loads
  // it.
  write_file(dir + "/eeprom.bin", img);
  if (hlv_eeprom_probe(nullptr) != 1) return 1;
  u8 out[16];
  std::memset(out, 0xEE, sizeof out);
  // 16 bytes from block 63: block 63, nothing for the block after it, and
  // 12 ms of console time for each.
  const u64 t0 = hlv_count();
  if (hlv_eeprom_long_read(nullptr, 63, out, 16) != 0) return 2;
  // 562,500 counts are 12 ms, so two blocks take 1,125,000. The comparison can be exact because
  // the time is virtual.
  if (hlv_count() - t0 != 2 * 562500) return 3;
  // Block 63 covers bytes 504 to 511, the last of the image. The second half of the buffer keeps
  // its 0xEE filling.
  if (std::memcmp(out, &img[504], 8) != 0 || out[8] != 0xEE || out[15] != 0xEE) return 4;
  const u8 src[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  const u64 t1 = hlv_count();
  // Ten bytes from block 2 land at offsets 16 to 25. The wait is that of two whole blocks, yet the
  // last 6 bytes of block 3 stay as they were.
  if (hlv_eeprom_long_write(nullptr, 2, src, 10) != 0) return 5;
  if (hlv_count() - t1 != 2 * 562500) return 6;
  std::memcpy(&img[16], src, 10);
  if (read_file(dir + "/eeprom.bin") != img || exists(dir + "/eeprom.bin.tmp")) return 7;
  if (hlv_eeprom_long_read(nullptr, 65, out, 8) != -1) return 8;
  if (hlv_eeprom_long_write(nullptr, 65, src, 8) != -1) return 9;
  // Block 64 is one past the last block and is still accepted; 65 is the first number that is
  // refused.
  if (hlv_eeprom_long_read(nullptr, 64, out, 8) != 0) return 10;
  return 0;
}

// A short EEPROM file: an empty EEPROM, the file kept aside.
int eeprom_short_case(const std::string& dir) {
  write_file(dir + "/eeprom.bin", bytes(100, 1));
  hlv_eeprom_probe(nullptr);
  u8 out[8];
  hlv_eeprom_long_read(nullptr, 0, out, 8);
  // An empty EEPROM reads as 0xFF, so none of the 100 bytes of value 1 were taken over.
  if (out[0] != 0xFF || out[7] != 0xFF) return 1;
  if (read_file(dir + "/eeprom.bin.bad") != bytes(100, 1)) return 2;
  const u8 src[8] = {1};
  hlv_eeprom_long_write(nullptr, 0, src, 8);
  // The first write after a rejected file saves the whole 512-byte image, not only the block it
  // changed.
  if (read_file(dir + "/eeprom.bin").size() != 512) return 3;
  return 0;
}

// A write whose file rewrite fails: -1, the file as it was, the image with
// the new bytes, and a later write saves both.
int eeprom_full_disk_case(const std::string& dir) {
  const std::string path = dir + "/eeprom.bin";
  write_file(path, bytes(512, 0x11));
  hlv_eeprom_probe(nullptr);
  if (symlink("/dev/full", (path + ".tmp").c_str()) != 0) return 1;
  const u8 first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  if (hlv_eeprom_long_write(nullptr, 0, first, 8) != -1) return 2;
  if (read_file(path) != bytes(512, 0x11)) return 3;
  struct stat st;
  if (lstat((path + ".tmp").c_str(), &st) == 0) return 4;
  u8 out[8];
  // The read is served from the image in memory, which already has the bytes that the file lacks.
  if (hlv_eeprom_long_read(nullptr, 0, out, 8) != 0 || std::memcmp(out, first, 8) != 0) return 5;
  const u8 second[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // The failed save removed the link, so this one reaches the disk, and as it writes the whole
  // image it carries block 0 along with block 1.
  if (hlv_eeprom_long_write(nullptr, 1, second, 8) != 0) return 6;
  bytes want(512, 0x11);
  std::memcpy(&want[0], first, 8);
  std::memcpy(&want[8], second, 8);
  if (read_file(path) != want) return 7;
  return 0;
}

TEST(Eeprom, ImageBlocksWaitsAndTheFile) {
  temp_folder a, b;
  // The two cases need separate processes as well as separate folders, because a process loads the
  // EEPROM file only once.
  child_run r = run_eeprom(eeprom_file_case, a.path);
  EXPECT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("result 0\n"), std::string::npos) << r.out;
  r = run_eeprom(eeprom_short_case, b.path);
  EXPECT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("result 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("eeprom.bin is damaged"), std::string::npos) << r.out;
}

TEST(Eeprom, AWriteThatDoesNotReachTheFileFails) {
  temp_folder a;
  const child_run r = run_eeprom(eeprom_full_disk_case, a.path);
  EXPECT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("result 0\n"), std::string::npos) << r.out;
  const std::string line = "hlv: could not save " + a.path + "/eeprom.bin (No space left on device)\n";
  const size_t at = r.out.find(line);
  EXPECT_NE(at, std::string::npos) << r.out;
  // Searching again from one character further on shows that the report was printed exactly once.
  EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << r.out;
}

}  // namespace
