// The first picture: a test program draws a hand-built frame through the
// console side, the graphics task and the back end; its screenshots and
// frame hashes are checked against the committed picture and each other.
#include "tests/fixtures/png_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../console/child.h"

namespace {

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One headless run of the picture program on virtual time.
child_run picture(const std::string& shots, const char* at, const std::string& hash, const char* which = "first") {
  return run_program({GAMEA_PICTURE, "--headless", "--frames", "30", "--shots", shots, "--shot-at", at},
                     {"HLV_CHECK=1", "HLV_FRAMEHASH=" + hash, std::string("GAMEA_PICTURE=") + which}, 120);
}

// The largest per-channel difference between a shot and a committed picture.
void expect_like_committed(const std::string& shot, const char* committed) {
  std::string why;
  PngImage want, got;
  ASSERT_TRUE(png_read(std::string(HV_FIXTURES_DIR) + "/" + committed, &want, &why)) << why;
  ASSERT_TRUE(png_read(shot, &got, &why)) << why;
  ASSERT_EQ(want.width, 320u);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int worst = 0;
  size_t off = 0;
  for (size_t i = 0; i < got.rgba.size(); ++i) {
    const int d = std::abs(int(got.rgba[i]) - int(want.rgba[i]));
    if (d > worst) worst = d, off = i;
  }
  EXPECT_LE(worst, 6) << committed << ": pixel " << off / 4 % got.width << "," << off / 4 / got.width;
}

}  // namespace

TEST(FirstPicture, MatchesTheCommittedPictureAndRepeats) {
  temp_folder a, b;
  std::string hashes[2];
  for (int run = 0; run < 2; ++run) {
    const std::string& dir = run ? b.path : a.path;
    const std::string shots = dir + "/shots";
    std::filesystem::create_directory(shots);
    const child_run r = picture(shots, "20", dir + "/hash.txt");
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_EQ(files_in(shots), std::vector<std::string>{"frame00020.png"});
    hashes[run] = file_text(dir + "/hash.txt");
  }
  EXPECT_EQ(hashes[0].rfind("20 ", 0), 0u) << hashes[0];
  EXPECT_EQ(hashes[0].size(), 20u) << hashes[0];
  EXPECT_EQ(hashes[0], hashes[1]) << "the same run gives the same frame hash";

  expect_like_committed(a.path + "/shots/frame00020.png", "gamea_first_picture.png");
}

TEST(FirstPicture, AMenuFrameOfPanelPictureAndTextMatchesItsCommittedPicture) {
  temp_folder t;
  const child_run r = picture(t.path, "20", "", "menu");
  ASSERT_TRUE(r.exited(0)) << r.out;
  expect_like_committed(t.path + "/frame00020.png", "gamea_menu_picture.png");
}

// A race view: ground tiles and posts as track instances through the track's
// two passes, and a car through its passes, in the order a race view draws.
TEST(FirstPicture, ARaceViewOfTrackAndCarMatchesItsCommittedPicture) {
  temp_folder t;
  const child_run r = picture(t.path, "20", "", "race");
  ASSERT_TRUE(r.exited(0)) << r.out;
  expect_like_committed(t.path + "/frame00020.png", "gamea_race_picture.png");
}

TEST(FirstPicture, TwoShotsGiveTwoFilesAndTwoHashLines) {
  temp_folder t;
  const child_run r = picture(t.path, "10,20", t.path + "/hash.txt");
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(files_in(t.path), (std::vector<std::string>{"frame00010.png", "frame00020.png", "hash.txt"}));
  const std::string h = file_text(t.path + "/hash.txt");
  ASSERT_EQ(h.size(), 40u) << h;
  EXPECT_EQ(h.substr(0, 3), "10 ");
  EXPECT_EQ(h.substr(20, 3), "20 ");
  EXPECT_EQ(h.substr(3, 17), h.substr(23, 17)) << "the same picture twice";
}

TEST(FirstPicture, AShotFolderThatCannotBeWrittenIsReportedOnce) {
  temp_folder t;
  const child_run r = picture(t.path + "/missing", "5,6,7", "");
  ASSERT_TRUE(r.exited(0)) << r.out;
  size_t told = 0;
  for (size_t at = 0; (at = r.out.find("cannot write the screenshot", at)) != std::string::npos; ++at) ++told;
  EXPECT_EQ(told, 1u) << r.out;
  EXPECT_TRUE(files_in(t.path).empty()) << "an empty HLV_FRAMEHASH writes nothing";
}
