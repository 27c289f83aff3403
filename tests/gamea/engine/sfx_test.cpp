// Effect voices, volume masks, loops, Doppler, panning and distance, and the
// ambient voice's offers and hand-back after a beep.
#include "gamea/engine/vx_sfx.h"

#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace HLV_NS;

namespace {

// Checks the sound-effect voices by calling the effect functions and reading the voice records and
// the nearest-source record they leave in shared memory. Voices are started, looped and given
// volumes directly; pan, distance and Doppler are computed from positions against a camera record.
// The ambient voice joins these: each frame the old candidate is invalidated, sources are offered,
// and the commit turns the nearest one into a sound on voice 3. No mixer runs here, so a test
// moves a voice's position or ends it by hand.
#define D_8028B940 HLV_GLOBAL(HLV_NS::s32, 0x8028B940, 0x8028B940)
constexpr u32 kCars = 0x8031B760;
constexpr u32 kCamera = 0x80200000 - 0x1000;  // a camera record in free memory

VxSfxVoice* voices() { return D_802A4920; }

// A camera record at the origin with its side axis along +x.
u8* camera_at(f32 x, f32 y, f32 z) {
  // The mask turns the console address into an offset in the memory image, here 0x1FF000.
  u8* c = hlv_rdram + (kCamera & 0x7FFFFF);
  memset(c, 0, 64);
  const f32 side[3] = {1, 0, 0}, pos[3] = {x, y, z};
  memcpy(c + 16, side, 12);
  memcpy(c + 48, pos, 12);
  return c;
}

class VxSfx : public ::testing::Test {
 protected:
  // Voices, car records and the nearest source are globals that outlive a test, so each test
  // starts by clearing them.
  void SetUp() override {
    memset(voices(), 0, 6 * sizeof(VxSfxVoice));
    memset(hlv_rdram + (kCars & 0x7FFFFF), 0, 4 * 8336);
    D_8031B2C8[4] = 0;
    D_8031B2C8[9] = 1;
    D_8028AB0C = 1;
    // The frame's length in seconds, by which Doppler turns a movement into a speed.
    D_8028AAD8 = 1.0f;
    VxSndNearestReset();
  }
};

}  // namespace

TEST_F(VxSfx, FreeVoicesAreTheMixedOnes) {
  for (s32 v : {0, 1, 2}) VxSfxVoiceStart(v, 0x80100000, 100, 0);
  EXPECT_EQ(VxSfxFreeVoice(), 3);
  for (s32 v : {3, 4}) VxSfxVoiceStart(v, 0x80100000, 100, 0);
  EXPECT_EQ(VxSfxFreeVoice(), -1) << "voice 5 is never handed out: the effect mixer does not play it";
  // The step is 32.32 fixed point, so 1 << 32 advances one sample at a time.
  EXPECT_EQ(voices()[0].step, 1ull << 32);
  // A plain start asks for volume 32 on both sides, while VxSfxVoicePlay below leaves the request
  // at 0.
  EXPECT_EQ(voices()[0].req, 0x00200020u);
  VxSfxVoicePlay(1, 0x80100000, 100, 0);
  EXPECT_EQ(voices()[1].req, 0u);
}

TEST_F(VxSfx, VolumeHalvesAboveThirtyTwoKeepOnlyBitFive) {
  // A half up to 32 passes unchanged; above that it is masked with 32. So 40 gives 32, but 64 and
  // 95 give 0, as neither has bit 5 set.
  struct {
    u32 in, out;
  } const cases[] = {{40u << 16 | 64, 32u << 16 | 0}, {32u << 16 | 33, 32u << 16 | 32}, {95u << 16 | 5, 0u << 16 | 5}};
  for (const auto& c : cases) {
    VxSfxVoiceVolume(2, c.in);
    EXPECT_EQ(voices()[2].req, c.out) << std::hex << c.in;
  }
}

TEST_F(VxSfx, LoopsWrapAndOneShotsEnd) {
  VxSfxVoiceStart(0, 0x80100000, 1000, 100);
  VxSfxVoiceStart(1, 0x80100000, 1000, 0);
  VxSfxVoiceStart(2, 0x80100000, 1000, 5000);  // longer than the sample: no loop
  for (u32 v = 0; v < 3; ++v) voices()[v].pos = 0x80100000 + 1000 + 250;
  VxSfxLoopSamples();
  // The position is 250 past the end and the loop is 100 long: 250 mod 100 leaves 50, counted from
  // the loop's start at 1000 - 100.
  EXPECT_EQ(voices()[0].pos, 0x80100000u + 900 + 50);
  EXPECT_EQ(voices()[1].step, 0u);
  EXPECT_EQ(voices()[2].step, 0u);
}

TEST_F(VxSfx, DopplerOfAListenerApproaching) {
  D_8028AAD8 = 0.5f;
  // The listener covers 17.15 units in half a second, 34.3 a second; with sound at 343 that is a
  // tenth, hence 1.1. Swapping the two listener positions makes it recede, hence 0.9.
  const f32 src[3] = {100, 0, 0}, lnow[3] = {17.15f, 0, 0}, lprev[3] = {0, 0, 0};
  EXPECT_NEAR(VxSndDoppler(src, src, lnow, lprev), 1.1f, 1e-5) << "34.3 units a second toward a still source";
  EXPECT_NEAR(VxSndDoppler(src, src, lprev, lnow), 0.9f, 1e-5);
  EXPECT_NEAR(f64(VxSfxStep(11000)) / 4294967296.0, 1.0, 1e-6);
  EXPECT_EQ(VxSfxStep(-5), 0u);
}

TEST_F(VxSfx, PanAndDistance) {
  const u8* cam = camera_at(0, 0, 0);
  // The camera's side axis is +x, so a source at +12 sounds only on the left and one at -10 only
  // on the right; one straight along y gets the fixed 0.8 and 0.85.
  struct {
    f32 x, y;
    f32 left, right;
    s32 volume;
  } const cases[] = {
      {0, 16, 0.8f, 0.85f, 32}, {0, 64, 0.8f, 0.85f, 16}, {0, 2000, 0.8f, 0.85f, 0},
      {12, 0, 1.0f, 0.0f, 32},  {-10, 0, 0.0f, 1.0f, 32},
  };
  for (const auto& c : cases) {
    const f32 pos[3] = {c.x, c.y, 0};
    f32 l, r;
    s32 v;
    VxSndPan(pos, cam, &l, &r, &v, 0);
    EXPECT_NEAR(l, c.left, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(r, c.right, 1e-6) << c.x << "," << c.y;
    EXPECT_EQ(v, c.volume) << c.x << "," << c.y;
  }
  // Left goes in the high half and right in the low, both truncated: 25.6 becomes 25 and 27.2
  // becomes 27.
  EXPECT_EQ(VxSndPack(0.8f, 0.85f, 32), (25u << 16) + 27u);
  EXPECT_EQ(VxSndPack(1e6f, 1e6f, 1e6f), 0xFFFFFFFFu) << "saturates";
}

TEST_F(VxSfx, TrackAndDefaultOffersByCourse) {
  const u8* cam = camera_at(0, 0, 0);
  const f32 near[3] = {5, 0, 0}, far[3] = {50, 0, 0};
  D_8028B940 = 0;
  VxSndNearestInvalidate();
  VxSndNearestOfferTrack(1, near, cam);
  EXPECT_EQ(D_8028B7A0.id, -1) << "no track source on course 0";
  D_8028B940 = 4;
  // The far source is offered first, so the default one has to replace a candidate already held.
  VxSndNearestOfferTrack(1, far, cam);
  VxSndNearestOfferDefault(2, near, cam);
  EXPECT_EQ(D_8028B7A0.id, 2) << "the nearer default source wins on course 4";
  EXPECT_EQ(D_8028B7A0.sound, 15);
  EXPECT_EQ(D_8028B7A0.volume, 384);
}

TEST_F(VxSfx, AmbientComesBackAfterTheBeepAtHalfThenFull) {
  // The beep and the ambient sound have different sample addresses, so the position of voice 3
  // tells which of them holds it.
  D_8028BC04[13] = {0x80100000, 0, 0, 1000, 0, 0};
  D_8028BC04[15] = {0x80110000, 0, 0, 1000, 1000, 0};
  u8* cam = camera_at(0, 0, 0);
  hlv_put_be32(hlv_rdram + (kCars & 0x7FFFFF) + 7656, 0);
  const f32 src[3] = {0, 16, 0};
  auto frame = [&] {
    VxSndNearestInvalidate();
    VxSndNearestOfferDefault(7, src, cam);
    VxSndNearestCommit();
  };
  D_8028B940 = 4;
  VxSfxSrcBeep();
  frame();
  EXPECT_EQ(voices()[3].pos, 0x80100000u) << "the beep keeps the voice";
  // A step of 0 is what marks a voice as idle.
  voices()[3].step = 0;  // the beep ended
  frame();
  EXPECT_EQ(voices()[3].step, 0u) << "first frame back: a new candidate only fades";
  frame();
  // 384 * 32 >> 8 is 48, which packs as 38 on the left and 40 on the right.
  const u32 full = VxSndPack(0.8f, 0.85f, f32((384 * 32) >> 8));
  EXPECT_EQ(voices()[3].pos, 0x80110000u) << "the ambient sample starts on the second frame";
  // Both halves are shifted at once, giving 19 and 20; the mask drops a bit that the high half
  // would push into the top of the low one.
  EXPECT_EQ(voices()[3].req, (full >> 1) & 0x7FFF7FFFu);
  frame();
  EXPECT_EQ(voices()[3].req, full);
  EXPECT_NEAR(f64(voices()[3].step) / 4294967296.0, 1.0, 1e-6) << "a still source at 11,000 Hz";
}
