// CD music from generated WAV and FLAC tracks: the track range, the order of
// extensions, play ranges with VX_CDLEN and their one end notice, silent
// plays, the MCI-like device and the EAR channel, and play and stop from
// several threads while the mixer drains the ring.
#include "gameb/platform/cdaudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gameb/platform/kernel.h"
#include "gameb/platform/sound.h"
#include "gameb/platform/window.h"
#include "host/host.h"
#include "tests/fixtures/music_track.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {

// A music folder of its own; the host is pointed at it when a test's fresh
// process starts.
struct MusicDir {
  std::string dir = make_temp_dir();
  ~MusicDir() { remove_tree(dir); }
  // The one constant value fills the whole track, so a test can tell which track it hears from the
  // sample value alone. It must not be 0, which heard_until_end takes for silence.
  void add(int track, MusicFormat f, double seconds, float value, int channels = 1) const {
    char name[64];
    snprintf(name, sizeof name, "/track%02d.%s", track, f == MusicFormat::wav ? "wav" : "flac");
    // The length is passed in frames: 0.3 seconds gives 0.3 * 44100 = 13230. A failing ASSERT
    // leaves only add(), and the calling test goes on.
    ASSERT_TRUE(write_music_track(dir + name, f, int64_t(seconds * 44100), 44100, channels, value, value));
  }
};

// Output through the audio log: on, with no device, so the test drives the mixer.
void start(const MusicDir& m) {
  setenv("VX_MUSICDIR", m.dir.c_str(), 1);
  host_init(0, nullptr);
  ASSERT_EQ(plat_audio_start(), 1);
}

// Runs body in a fresh process (which builds its own music folder, and
// removes it at the end) with the output going to the audio log.
void with_log(const MusicDir& m, const std::function<void()>& body, const char* cdlen = nullptr,
              const char* music = nullptr) {
  // The log lies inside the music folder, so removing the folder removes it too.
  std::string log = m.dir + "/audio.log";
  in_fresh_process({{"VX_VCLOCK", "33"}, {"VX_AUDIOLOG", log.c_str()}, {"VX_CDLEN", cdlen}, {"VX_MUSIC", music}},
                   [&] {
                     body();
                     // A failing ASSERT inside body returns from body alone, so the folder is
                     // still removed.
                     remove_tree(m.dir);
                   });
}

// Points the host at the folder but starts no audio output, for tests that only ask about tracks
// and files.
void in_music_process(const MusicDir& m, const std::function<void()>& body) {
  in_fresh_process({}, [&] {
    setenv("VX_MUSICDIR", m.dir.c_str(), 1);
    host_init(0, nullptr);
    body();
    remove_tree(m.dir);
  });
}

// Mixes until a message arrives for the main window; false when none came.
bool wait_message(uint32_t message, VxOsMessage* out) {
  std::vector<float> block(2 * 1024);
  // Each round sleeps at least 200 microseconds, so 20000 rounds wait at least 4 seconds before
  // giving up.
  for (int i = 0; i < 20000; ++i) {
    mix(block.data(), 1024);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    while (vx_os_peek(out)) {  // the pump runs the end routine
      vx_os_get(out);
      // Messages of other kinds are taken off the queue and dropped. After a false return, out may
      // still hold one of them.
      if (out->message == message) return true;
    }
  }
  return false;
}

// Counts end notices. A test that waits with heard_until_end sets it to 0 before the play, since
// that loop stops as soon as it is not 0.
int g_ends;
void count_end(void* arg) {
  ++g_ends;
  // The argument given to plat_cd_play must come back unchanged.
  EXPECT_EQ(arg, &g_ends);
}

// Mixes until the play ends (or the time runs out) and counts the frames
// heard of each value.
std::map<int, int> heard_until_end(double seconds_limit = 20) {
  // Keys are sample values in hundredths, rounded to whole numbers so that float noise cannot
  // split a track: 0.25 is counted under 25 and -0.25 under -25.
  std::map<int, int> heard;
  std::vector<float> out(2 * 1024);
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds_limit);
  while (g_ends == 0 && std::chrono::steady_clock::now() < until) {
    mix(out.data(), 1024);
    int got = 0;
    for (int k = 0; k < 1024; ++k) {
      // A zero sample is silence, from a ring that ran dry or a play that is over, and is not
      // counted.
      if (out[2 * k] == 0.0f) continue;
      ++got;
      ++heard[int(lround(out[2 * k] * 100))];
      EXPECT_FLOAT_EQ(out[2 * k], out[2 * k + 1]);
    }
    plat_cd_poll();
    // A block with gaps means the mixer has caught up with the feeder, so give the feeder time to
    // refill the ring.
    if (got < 1024) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return heard;
}

TEST(CdAudio, TrackRange) {
  MusicDir m;
  // Odd tracks are WAV and even ones FLAC, so the range has to be found across both formats.
  for (int t = 2; t <= 7; ++t) m.add(t, t % 2 ? MusicFormat::wav : MusicFormat::flac, 0.01, 0.1f);
  // Track 8 is missing, so track 9 must not extend the range.
  m.add(9, MusicFormat::wav, 0.01, 0.1f);
  in_music_process(m, [&] {
    int32_t first = 0, last = 0;
    plat_cd_tracks(&first, &last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 7) << "the first gap ends the range";
  });
}

TEST(CdAudio, TrackRangeWithoutTrackTwo) {
  MusicDir none;
  none.add(3, MusicFormat::wav, 0.01, 0.1f);
  in_music_process(none, [&] {
    int32_t first = 0, last = 0;
    plat_cd_tracks(&first, &last);
    // Track 3 exists here, yet the last track is still 13: without track 2 the files do not set
    // the range.
    EXPECT_EQ(last, 13) << "without track 2";
    uint32_t id = 0, count = 0;
    EXPECT_EQ(vx_cd_open(&id, &count), 0);
    EXPECT_EQ(id, 1u);
    // The device reports the last track of the same range as its count.
    EXPECT_EQ(count, 13u);
  });
}

TEST(CdAudio, ExtensionsAreTriedInOrder) {
  MusicDir m;
  // Track 2 exists in both formats and the FLAC file must win; track 3 has only a WAV file to fall
  // back on.
  m.add(2, MusicFormat::wav, 0.01, 0.1f);
  m.add(2, MusicFormat::flac, 0.01, 0.1f);
  m.add(3, MusicFormat::wav, 0.01, 0.1f);
  in_music_process(m, [&] {
    char path[1200];
    ASSERT_TRUE(plat_cd_track_path(2, path, sizeof path));
    EXPECT_EQ(std::string(path), m.dir + "/track02.flac");
    ASSERT_TRUE(plat_cd_track_path(3, path, sizeof path));
    EXPECT_EQ(std::string(path), m.dir + "/track03.wav");
    EXPECT_FALSE(plat_cd_track_path(4, path, sizeof path));
  });
}

TEST(CdAudio, CappedRangePlaysEachTrackThenEndsOnce) {
  MusicDir m;
  // Each track has its own value and lasts two seconds, twice the cap of one second set by
  // VX_CDLEN below. Track 4 is stereo and the others mono, so both layouts pass through the same
  // play.
  m.add(3, MusicFormat::flac, 2.0, 0.25f);
  m.add(4, MusicFormat::wav, 2.0, 0.5f, 2);
  m.add(5, MusicFormat::flac, 2.0, -0.25f);
  with_log(m, [&] {
    start(m);
    g_ends = 0;
    EXPECT_EQ(plat_cd_play(3, 5, count_end, &g_ends), 1);
    EXPECT_EQ(plat_cd_current(), 3);
    std::map<int, int> heard = heard_until_end();
    EXPECT_EQ(g_ends, 1);
    ASSERT_EQ(heard.size(), 3u);
    for (int v : {25, 50, -25}) {
      // One second is 44100 frames. A track may run up to 4096 frames past the cap, still far
      // below its uncut 88200.
      EXPECT_GE(heard[v], 44100) << v;
      EXPECT_LE(heard[v], 44100 + 4096) << v;
    }
    // Polling after the end must not deliver the notice again.
    for (int i = 0; i < 10; ++i) plat_cd_poll();
    EXPECT_EQ(g_ends, 1) << "one notice";
    EXPECT_EQ(plat_cd_current(), 0);
  }, "1");
}

TEST(CdAudio, RangeBelowTheTrackPlaysOneTrack) {
  MusicDir m;
  m.add(4, MusicFormat::wav, 0.3, 0.5f);
  m.add(5, MusicFormat::wav, 0.3, 0.75f);
  with_log(m, [&] {
    start(m);
    g_ends = 0;
    // The last track, 2, lies below the first, 4. Track 4 must still play, and track 5 with its
    // value of 0.75 must not be heard.
    EXPECT_EQ(plat_cd_play(4, 2, count_end, &g_ends), 1);
    std::map<int, int> heard = heard_until_end();
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(heard.size(), 1u);
    // With no VX_CDLEN the count is exact: 0.3 * 44100 = 13230 frames, none lost or repeated.
    EXPECT_EQ(heard[50], 13230) << "the whole track";
  });
}

TEST(CdAudio, MissingTrackIsSilentReportedOnceAndNeverEnds) {
  MusicDir m;
  m.add(2, MusicFormat::wav, 0.1, 0.5f);
  with_log(m, [&] {
    start(m);
    g_ends = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_cd_play(6, 6, count_end, &g_ends), 0);
    EXPECT_EQ(plat_cd_play(6, 6, count_end, &g_ends), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("track 6"), std::string::npos) << err;
    // The first and the last match are at the same place, so the text occurs once although the
    // play was tried twice.
    EXPECT_EQ(err.find("track 6"), err.rfind("track 6")) << "reported once: " << err;
    // A silent play still counts as the current track.
    EXPECT_EQ(plat_cd_current(), 6);
    // No end notice is expected, so a short limit is what ends this wait.
    heard_until_end(0.2);
    EXPECT_EQ(g_ends, 0);
    // A damaged file is reported the same way, and the game goes on.
    write_file(m.dir + "/track07.wav", "RIFF1234WAVEjunk", 16);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_cd_play(7, 7, count_end, &g_ends), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("track 7 cannot be read"), std::string::npos) << err;
    // A good track must still play after the failed ones.
    EXPECT_EQ(plat_cd_play(2, 2, count_end, &g_ends), 1);
  });
  with_log(m, [&] {
    start(m);
    // Track 2 played in the process above, so the 0 here comes from VX_MUSIC.
    EXPECT_EQ(plat_cd_play(2, 2, count_end, &g_ends), 0) << "VX_MUSIC=0";
  }, nullptr, "0");
}

TEST(CdAudio, PauseHoldsTheRingAndGainRamps) {
  MusicDir m;
  m.add(2, MusicFormat::wav, 3.0, 0.5f);
  with_log(m, [&] {
    start(m);
    plat_cd_play(2, 2, nullptr, nullptr);
    std::vector<float> out(2 * 4410);
    // The caller keeps the gain between calls, and plat_cd_mix moves it towards the volume.
    float gain = 1.0f;
    // Wait for the feeder's first blocks.
    for (int i = 0; i < 2000 && out[0] == 0.0f; ++i) {
      plat_cd_mix(out.data(), 1, 1.0f, &gain);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NEAR(out[0], 0.5f, 1e-4);
    plat_cd_pause(1);
    // The buffer is cleared first, so a sample that is not 0 could only come from the paused play.
    std::fill(out.begin(), out.end(), 0.0f);
    plat_cd_mix(out.data(), 4410, 1.0f, &gain);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    plat_cd_pause(0);
    plat_cd_volume(0.5f);
    // Starting again from 0 makes the whole ramp towards the new volume visible.
    gain = 0.0f;
    std::fill(out.begin(), out.end(), 0.0f);
    int32_t n = 0;
    while (n < 4410) {  // frames may lag behind the feeder: take what the ring holds
      std::vector<float> part(2 * 4410, 0.0f);
      plat_cd_mix(part.data(), 4410 - n, 1.0f, &gain);
      // Counts the leading frames that hold sound. The first zero marks where the ring ran dry;
      // the frames before it are appended to out, and the rest is asked for again.
      int32_t k = 0;
      while (k < 4410 - n && part[2 * k] != 0.0f) ++k;
      std::copy(part.begin(), part.begin() + 2 * k, out.begin() + 2 * n);
      n += k;
      if (n < 4410) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The gain grows by 2/44100 a frame, so the first frame is sample 0.5 times volume 0.5 times
    // 2/44100, about 0.0000113.
    EXPECT_NEAR(out[0], 0.5f * 0.5f * (2.0f / 44100), 1e-6) << "the gain starts from 0";
    // After 4410 frames the gain factor is 4410 * 2/44100 = 0.2, which gives 0.5 * 0.5 * 0.2 =
    // 0.05.
    EXPECT_NEAR(out[2 * 4409], 0.5f * 0.5f * 0.2f, 1e-5) << "a tenth of a second is a fifth of the swing";
    EXPECT_EQ(vx_music_volume(), 0.5f);
  });
}

TEST(CdAudio, ClosedDeviceAndTheEndNotification) {
  MusicDir m;
  m.add(2, MusicFormat::wav, 0.2, 0.5f);
  with_log(m, [&] {
    start(m);
    VxOsWindow* w = vx_os_window_open(nullptr, 640, 480, "music");
    // Until vx_cd_open succeeds the track reads 0 and the other calls return VX_CD_NOT_OPEN.
    EXPECT_EQ(vx_cd_track(), 0);
    EXPECT_EQ(vx_cd_play(w, 2, 2), VX_CD_NOT_OPEN);
    EXPECT_EQ(vx_cd_stop(), VX_CD_NOT_OPEN);
    EXPECT_EQ(vx_cd_pause(), VX_CD_NOT_OPEN);
    EXPECT_EQ(vx_cd_close(), VX_CD_NOT_OPEN);
    uint32_t id = 0, count = 0;
    ASSERT_EQ(vx_cd_open(&id, &count), 0);
    // The count is the number of the last track: the folder holds one file, track 2, and the
    // answer is 2.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(vx_cd_play(w, 2, 2), 0);
    EXPECT_EQ(vx_cd_track(), 2);
    VxOsMessage msg{};
    ASSERT_TRUE(wait_message(MM_MCINOTIFY, &msg));
    EXPECT_EQ(msg.window, w);
    EXPECT_EQ(msg.wparam, 1u);
    EXPECT_EQ(msg.lparam, 1u);
    EXPECT_EQ(vx_cd_close(), 0);
    EXPECT_EQ(vx_cd_track(), 0);
    // Closing brings back the state from before the open, so another play needs a new open.
    EXPECT_EQ(vx_cd_play(w, 2, 2), VX_CD_NOT_OPEN);
  });
}

TEST(CdAudio, EarMusicChannel) {
  MusicDir m;
  m.add(2, MusicFormat::wav, 0.1, 0.5f);
  m.add(3, MusicFormat::wav, 0.1, 0.5f);
  with_log(m, [&] {
    start(m);
    VxOsWindow* w = vx_os_window_open(nullptr, 640, 480, "music");
    EXPECT_EQ(vx_ear_AssignHwnd(w), 1);
    EXPECT_EQ(vx_ear_RegisterChannel(5, 1, 2000), 1);
    EXPECT_EQ(vx_ear_ChangeChannelControl(5, 0x10000040), 0) << "not the music channel";
    // Registering channel 5 leaves the music volume alone; only channel 7, registered below with
    // 6, drives it.
    EXPECT_EQ(vx_music_volume(), 1.0f);
    EXPECT_EQ(vx_ear_RegisterChannel(7, 6, 2500), 1);
    // The level is in ten-thousandths: 2500 gives 0.25, and 10000 below gives 1.0.
    EXPECT_FLOAT_EQ(vx_music_volume(), 0.25f);
    EXPECT_EQ(vx_ear_ChangeChannelControl(7, 0x10000020), 2);
    EXPECT_EQ(vx_ear_ChangeChannelControl(7, 0x10000040), 3);
    EXPECT_EQ(vx_ear_ChangeChannelControl(7, 99), 0);
    EXPECT_EQ(vx_ear_SetAttenuationLevel(5, 0), 0);
    // The call returns 0 for both channels, so only the volume shows that channel 5 was ignored.
    EXPECT_FLOAT_EQ(vx_music_volume(), 0.25f);
    EXPECT_EQ(vx_ear_SetAttenuationLevel(7, 10000), 0);
    EXPECT_FLOAT_EQ(vx_music_volume(), 1.0f);
    // The second number of an event is the track. A null event or track 0 returns 1, while track 3
    // starts the music and returns VX_EAR_MUSIC_EVENT.
    const int32_t none[2] = {0, 0}, three[2] = {0, 3};
    EXPECT_EQ(vx_ear_MixEvent(nullptr), 1);
    EXPECT_EQ(vx_ear_MixEvent(none), 1);
    EXPECT_EQ(vx_ear_MixEvent(three), VX_EAR_MUSIC_EVENT);
    EXPECT_EQ(plat_cd_current(), 3);
    EXPECT_EQ(vx_ear_ChangeChannelControl(7, 4), 1);
    EXPECT_EQ(vx_ear_ChangeChannelControl(7, 12), 1);
    VxOsMessage msg{};
    // The end of the play reaches the assigned window as a message registered by name, not as
    // MM_MCINOTIFY.
    ASSERT_TRUE(wait_message(vx_os_message_id("EAR Interactive Around-Sound"), &msg));
    EXPECT_EQ(msg.window, w);
    EXPECT_EQ(msg.wparam, uint64_t(VX_EAR_MUSIC_EVENT));
    EXPECT_EQ(msg.lparam, 2u);
    // Starts the track again, so that clearing channel 5 has a play it must leave running and
    // clearing channel 7 one it must stop.
    vx_ear_MixEvent(three);
    EXPECT_EQ(vx_ear_ClearChannel(5), 0);
    EXPECT_EQ(plat_cd_current(), 3);
    EXPECT_EQ(vx_ear_ClearChannel(7), 0);
    EXPECT_EQ(plat_cd_current(), 0);
    EXPECT_EQ(vx_ear_GetVersion(), 256);
    EXPECT_EQ(vx_ear_InitializeEar(), 1);
    EXPECT_EQ(vx_ear_ShutDownChannel(7), 0);
  });
}

TEST(CdAudio, PlayAndStopFromTwoThreadsWhileTheMixerRuns) {
  MusicDir m;
  for (int t = 2; t <= 5; ++t) m.add(t, t % 2 ? MusicFormat::flac : MusicFormat::wav, 0.5, 0.1f * float(t));
  with_log(m, [&] {
    start(m);
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
      std::vector<float> out(2 * 512);
      while (!stop) {
        mix(out.data(), 512);
        plat_cd_poll();
      }
    });
    auto player = [&](int base) {
      for (int i = 0; i < 150; ++i) {
        // One thread starts at tracks 2 to 4 and the other at 3 to 5, so their plays keep
        // replacing each other. The cap of 0.2 seconds keeps the tracks short.
        plat_cd_play(base + i % 3, 5, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 5)));
        if (i % 4 == 0) plat_cd_stop();
        // Multiples of 7 are even and odd in turn, so this alternates between resume (0, 14, 28)
        // and pause (7, 21, 35).
        if (i % 7 == 0) plat_cd_pause(i % 2);
      }
    };
    std::thread a(player, 2), b(player, 3);
    a.join();
    b.join();
    // Both players have finished, so no later play can follow this stop and the current track must
    // end as 0. The mixer is still running, so the stop is tested against it as well.
    plat_cd_stop();
    // Must come before the join, or the mixer loop would never end.
    stop = true;
    mixer.join();
    EXPECT_EQ(plat_cd_current(), 0);
  }, "0.2");
}

}  // namespace
