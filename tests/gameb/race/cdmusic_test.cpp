// CD music control over the CD device (mode 1) and the library's music
// channel (mode 2), on a disc of tracks 2..13 with no track files (plays
// are silent): random choice, previous, next and wrap, volume, use counts,
// a closed device and mode 0.
#include "gameb/race/cdmusic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "gameb/platform/cdaudio.h"
#include "gameb/platform/config.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/window.h"
#include "gameb/frontend/model.h"
#include "gameb/race/race.h"

using namespace VX_NS;

namespace {

struct Music : testing::Test {
  void SetUp() override {
    vx_cd_close();
    g_vxCdUses = g_vxCdOpen = g_vxCdStarted = g_vxCdTrack = g_vxCdFirst = g_vxCdLast = 0;
    g_vxCdOn = 1;
    g_vxCdOwner = nullptr;
    drain();
  }
  // Starts mode 1 or 2.
  static void start(int32_t mode) {
    DAT_1007b074 = mode;
    VxDispatch_100025C0(nullptr);
    ASSERT_EQ(g_vxCdOpen, 1);
    ASSERT_EQ(g_vxCdFirst, 2);
    ASSERT_EQ(g_vxCdLast, 13);
  }
  // The device's end-of-range notices posted since the last call.
  static int32_t notices() {
    int32_t n = 0;
    VxOsMessage m;
    while (vx_os_peek(&m) && vx_os_get(&m))
      if (m.message == MM_MCINOTIFY && m.wparam == 1 && m.lparam == g_vxCdDeviceId) ++n;
    return n;
  }
  static void drain() { notices(); }
  // Mode 1: the request is answered by the window procedure's replay.
  static void answer() {
    if (notices()) VxCdMciReplay();
  }
};

TEST_F(Music, RandomTrackOfTwelveNeverRepeatsTheCurrent) {
  start(1);
  g_vxCdLast = 12;
  std::set<int32_t> seen;
  vx_srand(7);
  for (int i = 0; i < 10000; ++i) {
    const int32_t t = VxCdTrackRandom();
    ASSERT_GE(t, 3);
    ASSERT_LE(t, 9);
    ASSERT_NE(t, g_vxCdTrack) << "draw " << i;
    seen.insert(t);
    g_vxCdTrack = t;
  }
  EXPECT_EQ(seen.size(), 7u);
  // Six tracks and fewer: one choice, which may be the current one.
  struct Case {
    int32_t last, track;
  };
  for (Case c : {Case{6, 3}, Case{5, 3}, Case{4, 3}, Case{2, 2}}) {
    g_vxCdLast = c.last;
    g_vxCdTrack = c.track;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(VxCdTrackRandom(), c.track) << c.last;
  }
}

TEST_F(Music, CdDevicePlaysTheRangeFromTheCurrentTrack) {
  start(1);
  EXPECT_EQ(VxCdTrackPlay(5), 1);
  EXPECT_EQ(g_vxCdTrack, 5);
  EXPECT_EQ(g_vxCdStarted, 1);
  EXPECT_EQ(plat_cd_current(), 0) << "the play waits for the notice";
  answer();
  EXPECT_EQ(plat_cd_current(), 5);
  EXPECT_EQ(VxCdTrackGet(), 5);
  VxCdTrackPlay(40);  // no clamp: the device ends the range at the last track
  EXPECT_EQ(g_vxCdTrack, 40);
  drain();
  // Previous at the first track, next at the last, and the wrap to 2.
  struct Case {
    int32_t (*fn)(void);
    int32_t from, to;
  };
  const Case cases[] = {{VxCdTrackPrev, 2, 2}, {VxCdTrackPrev, 7, 6},  {VxCdTrackNext, 13, 13},
                        {VxCdTrackNext, 7, 8}, {VxCdTrackNextWrap, 13, 2}, {VxCdTrackNextWrap, 12, 13}};
  for (const Case& c : cases) {
    VxCdTrackPlay(c.from);
    answer();
    ASSERT_EQ(VxCdTrackGet(), c.from);
    EXPECT_EQ(c.fn(), 1);
    answer();
    EXPECT_EQ(g_vxCdTrack, c.to) << c.from;
    EXPECT_EQ(plat_cd_current(), c.to) << c.from;
  }
}

TEST_F(Music, CdDeviceVolumeSwitchesTheMusic) {
  start(1);
  VxCdTrackPlay(4);
  answer();
  EXPECT_EQ(VxCdVolumeSet(0), 1);  // off: paused
  EXPECT_EQ(g_vxCdOn, 0);
  VxCdTrackPlay(6);
  EXPECT_EQ(notices(), 0) << "no play while the music is off";
  EXPECT_EQ(VxCdVolumeSet(0x100), 1) << "the level as a signed byte: 0";
  EXPECT_EQ(g_vxCdOn, 0);
  EXPECT_EQ(VxCdVolumeSet(200), 1);  // on again: the current track plays
  EXPECT_EQ(g_vxCdOn, 1);
  answer();
  EXPECT_EQ(plat_cd_current(), 6);
}

TEST_F(Music, LibraryChannelClampsAndWraps) {
  start(2);
  VxCdTrackPlay(1);
  EXPECT_EQ(plat_cd_current(), 2) << "held to the first track";
  VxCdTrackPlay(99);
  EXPECT_EQ(plat_cd_current(), 13);
  EXPECT_EQ(VxGetGlobal_1C788(), VX_EAR_MUSIC_EVENT);
  VxCdTrackNextWrap();
  EXPECT_EQ(plat_cd_current(), 2);
  VxCdTrackPrev();
  EXPECT_EQ(plat_cd_current(), 2);
  VxCdTrackNext();
  EXPECT_EQ(VxCdTrackGet(), 3);
  // Volume 255 and 0 through the attenuation level.
  EXPECT_EQ(VxCdVolumeSet(255), 1);
  EXPECT_FLOAT_EQ(vx_music_volume(), 1.0f);
  VxCdVolumeSet(0);
  EXPECT_FLOAT_EQ(vx_music_volume(), 0.0f);
  VxCdVolumeSet(51);
  EXPECT_FLOAT_EQ(vx_music_volume(), 0.2f);
  // The configuration's music index from the file: 42 is the last entry,
  // the level the first byte of its 4-byte entry.
  for (int32_t i = 0; i < 10; ++i) g_aVxMusicVolume[i] = uint32_t(i * 20);
  g_aVxMusicVolume[9] = 0xFFFFFF00u | 255u;
  g_VxCtrlCfg.music_volume = 42;
  VxUiVolumeApply();
  EXPECT_FLOAT_EQ(vx_music_volume(), 1.0f);
  g_VxCtrlCfg.music_volume = 3;
  VxUiVolumeApply();
  EXPECT_NEAR(vx_music_volume(), 60.0f / 255.0f, 1e-4f);
  g_VxCtrlCfg.music_volume = -7;
  VxUiVolumeApply();
  EXPECT_FLOAT_EQ(vx_music_volume(), 0.0f);
  // Stop and the device's removal.
  EXPECT_EQ(VxCdStop(), 1);
  EXPECT_EQ(plat_cd_current(), 0);
  VxCdMaybeClose();
  EXPECT_EQ(g_vxCdOpen, 0);
  EXPECT_EQ(VxCdTrackGet(), 0);
  VxCdTrackPlay(5);
  EXPECT_EQ(plat_cd_current(), 0) << "closed: nothing plays";
  EXPECT_EQ(g_vxCdTrack, 5);
}

TEST_F(Music, UseCountsBalance) {
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    SetUp();
    start(mode);
    VxDispatch_100025C0(nullptr);  // a second start-up only counts
    EXPECT_EQ(g_vxCdUses, 2);
    VxCdTrackPlay(4);
    answer();
    EXPECT_EQ(VxCdStopRelease(), 1);
    EXPECT_EQ(g_vxCdUses, 1);
    EXPECT_EQ(plat_cd_current(), 0) << "stopped";
    EXPECT_EQ(g_vxCdOpen, 1) << "still open";
    EXPECT_EQ(VxCdStopRelease(), 1);
    EXPECT_EQ(g_vxCdUses, 0);
    EXPECT_EQ(g_vxCdOpen, mode == 1 ? 0 : 1) << "the CD device closes at zero";
    EXPECT_EQ(VxCdStopRelease(), 1);
    EXPECT_EQ(g_vxCdUses, 0) << "no use below zero";
    EXPECT_EQ(VxCdTrackPlay(6), 1);
    EXPECT_EQ(g_vxCdTrack, 4) << "not started: nothing happens";
  }
}

TEST_F(Music, ClosedCdDevice) {
  start(1);
  // A play that fails closes the device.
  vx_cd_close();
  VxCdTrackPlay(5);
  EXPECT_EQ(notices(), 1);
  VxCdMciReplay();
  EXPECT_EQ(g_vxCdOpen, 0);
  EXPECT_EQ(VxCdTrackGet(), 0);
  VxCdTrackPlay(6);
  EXPECT_EQ(notices(), 0) << "a closed device gets no requests";
  VxCdMciReplay();
  EXPECT_EQ(plat_cd_current(), 0);
  // A pause and a stop that fail close it too.
  SetUp();
  start(1);
  vx_cd_close();
  EXPECT_EQ(VxCdPause(), 0);
  EXPECT_EQ(g_vxCdOpen, 0);
  EXPECT_EQ(VxCdPause(), 1);
  SetUp();
  start(1);
  vx_cd_close();
  EXPECT_EQ(VxCdStop(), 0);
  EXPECT_EQ(g_vxCdOpen, 0);
}

TEST_F(Music, ModeZeroDoesNothing) {
  start(1);
  VxCdTrackPlay(7);
  answer();
  DAT_1007b074 = 0;
  std::vector<int32_t> got;
  for (int32_t (*fn)(void) : {VxCdTrackGet, VxCdTrackPrev, VxCdTrackNext, VxCdTrackNextWrap, VxCdTrackRandom,
                              VxCdPause, VxCdResume, VxCdStop, VxCdStopRelease})
    got.push_back(fn());
  got.push_back(VxCdTrackPlay(3));
  got.push_back(VxCdVolumeSet(0));
  EXPECT_EQ(got, std::vector<int32_t>(11, 1));
  EXPECT_EQ(plat_cd_current(), 7);
  EXPECT_EQ(g_vxCdTrack, 7);
  EXPECT_EQ(g_vxCdUses, 1);
  EXPECT_EQ(g_vxCdOn, 1);
  EXPECT_EQ(notices(), 0);
}

}  // namespace
