// The key map: defaults, names and labels, binding, captures, and keys.cfg
// read and rewritten, each test with a save folder of its own.
#include "gamea/console/hlv_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "child.h"
#include "gamea/console/hlv_input.h"
#include "host/host.h"

using namespace HLV_NS;

namespace {

// The variable is set before host_init runs, so each test is already on its own folder when the
// key map is first asked for anything. Keep that order, since the tests look for keys.cfg inside
// dir.
void use_save_dir(const std::string& dir) {
  setenv("VX_SAVEDIR", dir.c_str(), 1);
  host_init(0, nullptr);
}

// A missing file yields an empty string instead of an error, so an absent keys.cfg shows up as a
// text mismatch in the comparison.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Joining both halves lets one comparison check the keys and the pad buttons of a row, so a bind
// that disturbs the other half is caught too.
std::string labels(s32 action) {
  char keys[64], pads[64];
  hlv_keys_labels(action, keys, sizeof keys, pads, sizeof pads);
  return std::string(keys) + " | " + pads;
}

// The default file, row by row, with some rows changed.
std::string cfg_with(const std::string& a_key, const std::string& a_pad, const std::string& start_key) {
  std::string s;
  for (s32 r = 0; r < HLV_KEY_ROWS; r++) {
    const hlv_key_row& k = k_in[r];
    std::string key = std::string(k.name) + " key " + std::to_string(k.keys[0]) + " " + std::to_string(k.keys[1]);
    std::string pad = std::string(k.name) + " pad " + std::to_string(k.pads[0]) + " " + std::to_string(k.pads[1]);
    // The comma operator puts both assignments under the if, so row 0 has its key and pad lines
    // replaced, while row 3 below changes only its key line.
    if (r == 0) key = "a key " + a_key, pad = "a pad " + a_pad;
    if (r == 3) key = "start key " + start_key;
    s += key + "\n" + pad + "\n";
  }
  return s;
}

}  // namespace

TEST(HlvKeys, DefaultLabelsAndNames) {
  temp_folder dir;
  use_save_dir(dir.path);
  // Rows run from 0 to 17. 18 and -1 sit just outside and must give an empty name and "none" on
  // both sides instead of reading past the table.
  const struct {
    s32 action;
    const char* name;
    const char* labels;
  } rows[] = {
      {0, "A", "X, RETURN | PAD A"},
      {3, "Start", "ESCAPE, P | PAD MENU"},
      {5, "R", "W, E | PAD RB, PAD RT"},
      {10, "D Pad Up", "none | PAD UP"},
      {13, "D Pad Right", "none | PAD RIGHT"},
      {17, "Stick Right", "RIGHT ARROW | none"},
      {18, "", "none | none"},
      {-1, "", "none | none"},
  };
  for (const auto& r : rows) {
    EXPECT_STREQ(hlv_keys_name(r.action), r.name) << r.action;
    EXPECT_EQ(labels(r.action), r.labels) << r.action;
  }
  // The codes sit at the edges of each naming range: 96 to 105 count up from NUM 0, 112 to 135
  // from F1, so 135 is 135 - 111 = F24. 136 is one too far and falls back to its number.
  const struct {
    s32 vk;
    const char* name;
  } keys[] = {{'0', "0"},     {'Z', "Z"},      {96, "NUM 0"}, {105, "NUM 9"}, {112, "F1"},   {135, "F24"},
              {136, "KEY 136"}, {8, "BACKSPACE"}, {220, "\\"},  {222, "'"},    {1, "KEY 1"}, {255, "KEY 255"}};
  for (const auto& k : keys) {
    char out[24];
    hlv_key_name(k.vk, out, sizeof out);
    EXPECT_STREQ(out, k.name) << k.vk;
  }
  EXPECT_NE(access((dir.path + "/keys.cfg").c_str(), F_OK), 0) << "reading writes nothing";
}

TEST(HlvKeys, BindingMovesTheValueAndRewritesTheFileWhole) {
  temp_folder dir;
  use_save_dir(dir.path);
  // A bind replaces the row's whole pair: Start loses both ESCAPE and P, and its line in the file
  // becomes "13 0".
  hlv_keys_bind(3, 0, 13);  // Return to Start: it leaves A, whose first key stays X
  EXPECT_EQ(labels(0), "X | PAD A");
  EXPECT_EQ(labels(3), "RETURN | PAD MENU");
  // Pad button 0 is a real button, so an empty pad slot is -1, whereas an empty key slot is 0.
  // That is why A's lines below read "88 0" and "-1 -1".
  hlv_keys_bind(5, 1, 0);  // pad A to R: A keeps no pad button
  EXPECT_EQ(labels(0), "X | none");
  EXPECT_EQ(labels(5), "W, E | PAD A");
  hlv_keys_bind(0, 0, 0);  // out of range: nothing changes
  hlv_keys_bind(0, 1, 16);
  hlv_keys_bind(18, 0, 65);
  EXPECT_EQ(labels(0), "X | none");

  const std::string cfg = slurp(dir.path + "/keys.cfg");
  std::string want = cfg_with("88 0", "-1 -1", "13 0");
  // cfg_with can only change rows 0 and 3, so R's pad line is patched by hand. Old and new text
  // are both 10 characters long.
  want.replace(want.find("r pad 5 11"), 10, "r pad 0 -1");
  EXPECT_EQ(cfg, want);
  EXPECT_NE(access((dir.path + "/keys.cfg.tmp").c_str(), F_OK), 0);
}

TEST(HlvKeys, TheFileRoundTripsIntoAFreshRun) {
  temp_folder dir;
  // Writer and reader are separate processes, so no binding survives in memory and the reader can
  // get the changes only from keys.cfg.
  child_run writer = run_child([&] {
    use_save_dir(dir.path);
    hlv_keys_bind(7, 0, 'K' + 1);  // C Down to L, which leaves C Right
    hlv_keys_bind(10, 1, 3);
  });
  ASSERT_TRUE(writer.exited(0)) << writer.out;
  child_run reader = run_child([&] {
    use_save_dir(dir.path);
    // Row 6 is listed because pad button 3 was its default: binding it to D Pad Up must leave "I |
    // none" there.
    for (s32 a : {7, 9, 10, 6}) printf("%s\n", labels(a).c_str());
  });
  EXPECT_EQ(reader.out, "L | PAD R3\nnone | PAD L3\nnone | PAD Y\nI | none\n");

  child_run reset = run_child([&] {
    use_save_dir(dir.path);
    // This run starts from the changed file, so the reset has to undo loaded bindings and also
    // write the defaults back to disk.
    hlv_keys_reset();
    printf("%s\n", labels(7).c_str());
  });
  EXPECT_EQ(reset.out, "K | PAD R3\n");
  EXPECT_EQ(slurp(dir.path + "/keys.cfg"), cfg_with("88 13", "0 -1", "27 80"));
}

TEST(HlvKeys, FileLinesOutOfRangeOrUnknownAreIgnored) {
  temp_folder dir;
  std::ofstream(dir.path + "/keys.cfg")
      << "a pad 3 -1\n"
         "b pad 16 0\n"         // a pad button past 15
         "z key 256 1\n"        // a key past 255
         "zz key 65 66\n"       // no such row
         "l mouse 1 2\n"        // no such kind
         "cu key 65\n"          // too few numbers
         "start key 65 66\n"
         "start key 67 0\n"     // later lines win
         "r key 70 71" + std::string(120, ' ') + "b key 65 66\n";  // cut after 127 characters
  // The file is in place before the first lookup, so the labels below show what loading made of
  // it.
  use_save_dir(dir.path);
  EXPECT_EQ(labels(0), "X, RETURN | PAD Y");
  // Two lines could spoil this row. Pad 16 drops its whole line, valid 0 included. The tail "b key
  // 65 66" starts after 11 + 120 = 131 characters, past the cut, and must not be read as a line of
  // its own.
  EXPECT_EQ(labels(1), "Z | PAD B");
  EXPECT_EQ(labels(2), "SPACE | PAD LT");
  EXPECT_EQ(labels(3), "C | PAD MENU");
  EXPECT_EQ(labels(4), "Q | PAD LB");
  EXPECT_EQ(labels(5), "F, G | PAD RB, PAD RT");
  // Loading moves nothing, unlike a bind: pad button 3 was given to A by the file, yet C Up keeps
  // it as well.
  EXPECT_EQ(labels(6), "I | PAD Y");
}

TEST(HlvKeys, CaptureBindsTheNextKeyAndEscapeCancels) {
  temp_folder dir;
  use_save_dir(dir.path);
  EXPECT_EQ(hlv_keys_capturing(), -1);
  // From here the next key press goes to row 1 instead of being plain input, and capturing reports
  // the row until that press arrives.
  hlv_keys_capture(1);
  EXPECT_EQ(hlv_keys_capturing(), 1);
  hlv_input_key('K', 0);  // a release binds nothing
  EXPECT_EQ(hlv_keys_capturing(), 1);
  hlv_input_key('K', 1);
  EXPECT_EQ(hlv_keys_capturing(), -1);
  EXPECT_EQ(labels(1), "K | PAD B");
  EXPECT_EQ(labels(7), "none | PAD R3") << "K left C Down";

  hlv_keys_capture(2);
  // Escape ends the capture without binding, although it is an ordinary key of Start. It therefore
  // cannot be assigned through a capture, and both rows must keep their keys.
  hlv_input_key(HLV_KEY_ESCAPE, 1);
  EXPECT_EQ(hlv_keys_capturing(), -1);
  EXPECT_EQ(labels(2), "SPACE | PAD LT");
  EXPECT_EQ(labels(3), "ESCAPE, P | PAD MENU");

  hlv_keys_capture(20);  // no such row
  EXPECT_EQ(hlv_keys_capturing(), -1);
}
