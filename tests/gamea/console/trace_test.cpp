// The trace file, SHA-1, the run-time flags, the wide-screen factors and
// lenses, the projection memo and screenshots from now.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_trace.h"
#include "gamea/console/hlv_view.h"

#include "child.h"

using namespace HLV_NS;

namespace {

// Exercises host-side helpers through the state they share: the g_hlv options, environment
// variables, the run-time flags and the race-view switch, so a test first sets what it relies on.
// HLV_WINDOW supplies the view size, from which the scale factors are derived. A lens call takes
// those factors, a projection call then records a matrix with them, and hlv_view_proj_kind looks
// that record up by address. Flags are latched on first use, so their environment defaults are
// checked in child processes.
TEST(Trace, LinesGoToTheFileWhenItIsClosed) {
  char tmpl[] = "/tmp/hlv_trace_XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string dir = tmpl, path = dir + "/run.trace";
  g_hlv = {};
  hlv_trace("text", "%s", "never");  // no --trace: nothing at all
  EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
  std::ofstream(path) << "previous run\n";
  // The characters behind g_hlv.trace must outlive hlv_trace_close, so the string is held here
  // until the test ends.
  const std::string keep = path;
  g_hlv.trace = keep.c_str();
  hlv_trace("swap", "%08X", 0x801B5000u);
  hlv_trace("gfx", "%s", "0123456789abcdef");
  EXPECT_EQ(file_text(path), "previous run\n");  // the old trace stays until the run ends
  // Both lines are expected to carry this number, which holds because no frame passes between the
  // two traces and this read.
  const u32 r = hlv_frame();
  const std::string want = std::to_string(r) + " swap 801B5000\n" + std::to_string(r) + " gfx 0123456789abcdef\n";
  EXPECT_EQ(file_text(path + ".tmp"), want);
  hlv_trace_close();
  EXPECT_EQ(file_text(path), want);
  EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
  g_hlv = {};
  std::system(("rm -rf " + dir).c_str());
}

// Feeds s to the hash in chunks of piece bytes, the last one shorter: 56 bytes in pieces of 63
// make a single update of 56. An empty s makes no update at all, and piece must not be 0 or the
// loop would never advance.
std::string sha(const std::string& s, size_t piece) {
  sha1_ctx c;
  sha1_init(&c);
  for (size_t at = 0; at < s.size(); at += piece) sha1_update(&c, s.data() + at, std::min(piece, s.size() - at));
  // Room for 16 digits and the terminator. The x filling means the closing zero has to come from
  // sha1_hex16 itself.
  char out[17];
  std::memset(out, 'x', sizeof out);
  sha1_hex16(&c, out);
  return out;
}

TEST(Sha1, StandardVectors) {
  // The digests are the first 16 of the 40 hex digits. The 56-byte message matters for padding: 56
  // + 1 + 8 = 65 bytes no longer fit one 64-byte block, so a second block is needed.
  const struct {
    std::string in;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d"},
      {"abc", "a9993e364706816a"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26e"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645b"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4"},
  };
  for (const auto& c : cases)
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(1000)}) {
      // The million-byte input skips single-byte pieces to save time; 63, 64 and 1000 still cover
      // chunks below, at and above the block size.
      if (c.in.size() > 1000 && piece < 63) continue;
      EXPECT_EQ(sha(c.in, piece), c.digest) << c.in.size() << " in pieces of " << piece;
    }
}

TEST(CheckHelpers, EnvironmentNumbers) {
  unsetenv("HLV_TEST_NUMBER");
  EXPECT_EQ(hlv_check_env("HLV_TEST_NUMBER", 7), 7);
  setenv("HLV_TEST_NUMBER", "42", 1);
  EXPECT_EQ(hlv_check_env("HLV_TEST_NUMBER", 7), 42);
  // A variable that is set but not numeric reads as 0, not as the fallback 7.
  setenv("HLV_TEST_NUMBER", "x", 1);
  EXPECT_EQ(hlv_check_env("HLV_TEST_NUMBER", 7), 0);
  unsetenv("HLV_TEST_NUMBER");
}

// The view size: without a window the host knows none, and HLV_WINDOW gives it.
void view(uint32_t w, uint32_t h) { setenv("HLV_WINDOW", (std::to_string(w) + "x" + std::to_string(h)).c_str(), 1); }

// The outputs start at 0, and since the expected factors are 1 or more, a call that writes nothing
// fails.
void expect_scale(uint32_t w, uint32_t h, f32 kx, f32 ky) {
  view(w, h);
  f32 x = 0, y = 0;
  hlv_view_scale(&x, &y);
  EXPECT_NEAR(x, kx, 1e-4) << w << "x" << h;
  EXPECT_NEAR(y, ky, 1e-4) << w << "x" << h;
}

// The view's aspect is compared with 4:3 and the larger dimension gets the factor: 1920/1080 =
// 1.7778, divided by 1.3333, gives kx = 1.3333, while the square view gives ky = 1.3333.
TEST(View, WideScreenFactors) {
  HLV_ENTRY(flag_set)(0, 1);
  expect_scale(1920, 1080, 1.33333f, 1);
  expect_scale(1024, 768, 1, 1);
  // 1027/768 would give 1.0029, outside the 1e-4 tolerance, so this passes only if near-4:3 sizes
  // are snapped to exactly 1.
  expect_scale(1027, 768, 1, 1);  // 0.3 % wider than 4:3
  expect_scale(1440, 1440, 1, 1.33333f);
  expect_scale(2000, 1000, 1.5f, 1);
  expect_scale(0, 0, 1, 1);  // an unusable size: no widening
  f32 x = 0, y = 0;
  setenv("HLV_WINDOW", "junk", 1);
  hlv_view_scale(&x, &y);
  EXPECT_EQ(x + y, 2);
  unsetenv("HLV_WINDOW");
  hlv_view_scale(&x, &y);
  EXPECT_EQ(x + y, 2);
  // With flag 0 off even a 16:9 view keeps factors of 1. The flag is set again afterwards because
  // it outlives the test.
  HLV_ENTRY(flag_set)(0, 0);
  expect_scale(1920, 1080, 1, 1);
  HLV_ENTRY(flag_set)(0, 1);
}

TEST(View, LensesWidenOnlyInTheirViews) {
  HLV_ENTRY(flag_set)(0, 1);
  view(1440, 1440);
  f32 fov = 60, aspect = 4.0f / 3;
  hlv_view_race(0);
  hlv_view_lens(&fov, &aspect, 0, 0);  // not in race view: factors 1
  EXPECT_EQ(fov, 60);
  EXPECT_EQ(hlv_race_ky, 1);
  hlv_view_race(1);
  hlv_view_lens(&fov, &aspect, 0, 0);
  // The field of view widens through its tangent: tan(30°) × 4/3 = 0.7698, whose arctangent is
  // 37.59°, doubled 75.18°. The aspect becomes 4/3 × 1 / (4/3) = 1.
  EXPECT_NEAR(fov, 75.18f, 0.01f);
  EXPECT_NEAR(aspect, 1.0f, 1e-5);
  EXPECT_NEAR(hlv_race_ky, 1.33333f, 1e-4);
  fov = 60;
  hlv_view_lens(&fov, &aspect, 1, 0);  // keep: factors taken, lens unchanged
  EXPECT_EQ(fov, 60);
  f32 w = 100, h = 50;
  // The wedge uses the factors taken by the last lens call: 50 × 4/3 = 66.667 in height, and the
  // width keeps its factor of 1.
  hlv_view_wedge(&w, &h, 0);
  EXPECT_NEAR(h, 66.6667f, 1e-3);
  EXPECT_EQ(w, 100);
  // The menu lens works outside race view only.
  view(1920, 1080);
  fov = 45;
  aspect = 4.0f / 3;
  hlv_view_menu_lens(&fov, &aspect);
  EXPECT_EQ(aspect, 4.0f / 3);
  hlv_view_race(0);
  hlv_view_menu_lens(&fov, &aspect);
  EXPECT_EQ(fov, 45);
  EXPECT_NEAR(aspect, 16.0f / 9, 1e-5);
  EXPECT_NEAR(hlv_menu_kx, 1.33333f, 1e-4);
}

TEST(View, ProjectionMemo) {
  HLV_ENTRY(flag_set)(0, 1);
  view(1920, 1080);
  const u32 a = 0x80300000, b = 0x80300040;
  u8* ma = hlv_ptr32_as<u8>(a);
  u8* mb = hlv_ptr32_as<u8>(b);
  // Identical contents at both addresses, so the lookups below can tell the two matrices apart by
  // address alone.
  for (int i = 0; i < 64; i++) ma[i] = mb[i] = u8(i);
  f32 fov = 60, aspect = 4.0f / 3, kx = 0, ky = 0;
  hlv_view_race(1);
  hlv_view_lens(&fov, &aspect, 0, 0);
  hlv_view_proj(ma, 1, &kx, &ky);
  EXPECT_NEAR(kx, 1.33333f, 1e-4);
  hlv_view_race(0);
  hlv_view_menu_lens(&fov, &aspect);
  hlv_view_proj_menu(mb);
  EXPECT_EQ(hlv_view_proj_kind(a, &kx, &ky), 2);
  EXPECT_NEAR(kx, 1.33333f, 1e-4);
  EXPECT_EQ(hlv_view_proj_kind(b | 0x20000000, &kx, &ky), 3);  // any mirror of the address
  // One flipped bit is enough: the memo compares the contents as well as the address.
  mb[5] ^= 1;  // rewritten in place: no longer recognised
  EXPECT_EQ(hlv_view_proj_kind(b, &kx, &ky), 0);
  EXPECT_EQ(hlv_view_proj_kind(0x80300080, &kx, &ky), 0);
  EXPECT_EQ(hlv_view_proj_kind(0x807FFFF0, &kx, &ky), 0);  // 64 bytes would pass the image
  // Sixteen later projections push it out of the ring; a 4:3 view empties slots.
  for (int i = 0; i < 16; i++) hlv_view_proj(ma, 0);
  // The record from the race lens gave 2; these were made with a second argument of 0 and give 1.
  EXPECT_EQ(hlv_view_proj_kind(a, &kx, &ky), 1);
  view(1024, 768);
  hlv_view_race(1);
  // The lens call must come before the projections, as it takes the new 4:3 factors that make them
  // store empty slots.
  hlv_view_lens(&fov, &aspect, 0, 0);
  for (int i = 0; i < 16; i++) hlv_view_proj(ma, 0);
  EXPECT_EQ(hlv_view_proj_kind(a, &kx, &ky), 0);
  hlv_view_race(0);
}

TEST(View, FlagsAndDriving) {
  // Indices outside the two flags read as 0, and a stored value is reduced to 0 or 1, so setting 5
  // reads back 1.
  EXPECT_EQ(HLV_ENTRY(flag)(2), 0);
  EXPECT_EQ(HLV_ENTRY(flag)(-1), 0);
  HLV_ENTRY(flag_set)(1, 5);
  EXPECT_EQ(HLV_ENTRY(flag)(1), 1);
  HLV_ENTRY(flag_set)(1, 0);
  EXPECT_EQ(HLV_ENTRY(flag)(1), 0);
  HLV_ENTRY(flag_set)(7, 1);  // ignored
  hlv_view_race(1);
  EXPECT_EQ(HLV_ENTRY(view_driving)(), 1);
  HLV_GLOBAL(s32, 0x8026FF10, 0x8026FF10) = 1;  // paused
  EXPECT_EQ(HLV_ENTRY(view_driving)(), 0);
  HLV_GLOBAL(s32, 0x8026FF10, 0x8026FF10) = 0;
  hlv_view_race(0);
}

// The flags come from the environment on first use.
int flags_from_env() {
  setenv("HLV_FLAG_ANY_ASPECT", "0", 1);
  unsetenv("HLV_FLAG_VX_RACES");
  // Returns 0 on success because the result becomes the child's exit code. The unset variable
  // shows that flag 1 defaults to on.
  return HLV_ENTRY(flag)(0) == 0 && HLV_ENTRY(flag)(1) == 1 ? 0 : 1;
}
int flags_from_env2() {
  // Junk counts as 0 here too, which turns flag 0 off.
  setenv("HLV_FLAG_ANY_ASPECT", "junk", 1);
  setenv("HLV_FLAG_VX_RACES", "0", 1);
  return HLV_ENTRY(flag)(0) == 0 && HLV_ENTRY(flag)(1) == 0 ? 0 : 1;
}

TEST(View, FlagsFromTheEnvironment) {
  // The threadsafe style runs the test binary anew for the child. A plain fork would inherit flags
  // already read or set by earlier tests, and the environment would no longer be consulted.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(flags_from_env()), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(flags_from_env2()), testing::ExitedWithCode(0), "");
}

TEST(View, ShotsFromNow) {
  g_hlv = {};
  const u32 r = hlv_frame();
  testing::internal::CaptureStderr();
  hlv_shots_from_now("10,20");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string want = std::to_string(r + 10) + "," + std::to_string(r + 20);
  EXPECT_STREQ(g_hlv.shot_at, want.c_str());
  // The run ends two frames after the last shot; with an empty list it ends two frames from now.
  EXPECT_EQ(g_hlv.frames, s32(r + 22));
  EXPECT_EQ(err, "hlv: shots at " + want + "\n");
  testing::internal::CaptureStderr();
  hlv_shots_from_now("");
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(g_hlv.shot_at, "");
  EXPECT_EQ(g_hlv.frames, s32(r + 2));
  // A list longer than the buffer stops at 496 bytes.
  std::string many;
  // 200 entries of 8 characters make 1600, far more than the buffer holds. The entry that crosses
  // 496 may be kept whole, but the length must stay below 512 to leave room for the terminator.
  for (int i = 0; i < 200; i++) many += std::to_string(1000000 + i) + ",";
  testing::internal::CaptureStderr();
  hlv_shots_from_now(many.c_str());
  testing::internal::GetCapturedStderr();
  const size_t n = std::strlen(g_hlv.shot_at);
  EXPECT_GE(n, 496u);
  EXPECT_LT(n, 512u);
  g_hlv = {};
}

}  // namespace
