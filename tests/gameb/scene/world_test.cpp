// World entities, track-object animations and the weather recolouring.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_track.h"

using namespace VX_NS;

namespace {

// An object with one animation of one node and two keys, written into the
// track image as the loader leaves it (host order, handles).
struct AnimFixture {
  // The regions follow one another in the image. Of the record's 256 bytes the first 32 are its
  // header and the rest holds key handles of 4 bytes, so at most 56 keys fit before the handles
  // run into the nodes.
  static constexpr uint32_t kObj = 0x300000, kList = kObj + 64, kRec = kList + 16, kNodes = kRec + 256,
                            kKeys = kNodes + 64;
  struct Key {
    float time;
    int16_t a[3];
    int8_t b[3];
  };
  float t0 = 0.0f, t1 = 1.0f, time = 0.0f;
  uint16_t flags = 0, hint = 0;
  std::vector<Key> keys{{0.0f, {0, 0, 0}, {0, 0, 0}}, {1.0f, {4096, 100, -100}, {64, -64, 0}}};

  uint8_t* at(uint32_t off) { return g_abVxTrkImage + off; }
  template <typename T>
  void put(uint32_t off, T v) { memcpy(at(off), &v, sizeof v); }

  // Builds the chain from object to keys: the object's word at +4 leads to a list of a count and
  // one handle, and that to the record with its node and key handles. The members are copied here,
  // so set them before the call.
  void install() {
    VxTrackFixture t;
    t.install();
    put(kObj + 4, VxTrackFixture::handle(kList));
    put(kList, 1u);
    put(kList + 4, VxTrackFixture::handle(kRec));
    VxAnimRec r{1, VxTrackFixture::handle(kNodes), 0, uint32_t(keys.size()), flags, hint, t0, t1, time};
    put(kRec, r);
    for (size_t i = 0; i < keys.size(); ++i) {
      const uint32_t k = kKeys + uint32_t(i) * 16;
      put(kRec + 32 + uint32_t(i) * 4, VxTrackFixture::handle(k));
      put(k, keys[i].time);
      memcpy(at(k + 4), keys[i].a, 6);
      memcpy(at(k + 10), keys[i].b, 3);
    }
    // Filler that no test expects, so a node value the update fails to write does not pass for a
    // right one.
    memset(at(kNodes), 0xEE, 32);
    g_VxK08F514 = 2.0f, g_VxK08F534 = 0.5f, g_VxK08F52C = 4096.0f, g_VxK08F530 = 1.0f;
  }
  void* object() { return at(kObj); }
  VxAnimRec* rec() { return reinterpret_cast<VxAnimRec*>(at(kRec)); }
  float node(int i) {
    float v;
    memcpy(&v, at(kNodes + 4 * i), 4);
    return v;
  }
  void step(float s) {
    g_vxRaceFlyStep = s;
    VxAnimUpdate(object());
  }
};

// Time is not clamped on the way in: -1 + 0.5 gives -0.5, which shows the first key, and a further
// 1.0 gives 0.5, half of 4096, 100 and 64. Clamping to T0 would have put that second step on the
// last key.
TEST(WorldAnim, OnceInterpolatesAndHoldsTheEndKeys) {
  AnimFixture f;
  f.time = -1.0f;
  f.install();
  f.step(0.5f);  // before T0: the first key
  EXPECT_EQ(f.node(0), 0.0f);
  f.step(1.0f);  // 0.5: half way
  EXPECT_EQ(f.node(0), 2048.0f);
  EXPECT_EQ(f.node(1), 50.0f);
  EXPECT_EQ(f.node(2), -50.0f);
  EXPECT_EQ(f.node(5), 32.0f);  // B0 at +20
  EXPECT_EQ(f.node(6), -32.0f);
  f.step(1.0f);  // past T1: the last key
  EXPECT_EQ(f.node(0), 4096.0f);
  EXPECT_EQ(f.node(5), 64.0f);
}

TEST(WorldAnim, LoopWrapsAndPingPongRunsBack) {
  AnimFixture f;
  f.time = 0.9f;
  f.flags = VX_ANIM_LOOP;
  f.install();
  f.step(0.3f);  // 1.2 wraps to 0.2
  EXPECT_NEAR(f.rec()->time, 0.2f, 1e-5f);
  // 0.2 x 4096 = 819.2 and the fraction is dropped; 0.8 x 4096 = 3276.8 gives 3276 below, which
  // rounding would not.
  EXPECT_EQ(f.node(0), 819.0f);

  AnimFixture p;
  p.time = 0.9f;
  p.flags = VX_ANIM_LOOP | VX_ANIM_PINGPONG;
  p.install();
  p.step(0.3f);  // 1.2 reflects to 0.8, running back
  EXPECT_NEAR(p.rec()->time, 0.8f, 1e-5f);
  EXPECT_TRUE(p.rec()->flags & VX_ANIM_BACK);
  EXPECT_EQ(p.node(0), 3276.0f);
  p.step(0.3f);
  EXPECT_NEAR(p.node(0), 2048.0f, 1.0f);
  p.step(0.6f);  // below T0: turns forward again at 0.1
  EXPECT_FALSE(p.rec()->flags & VX_ANIM_BACK);
  EXPECT_NEAR(p.rec()->time, 0.1f, 1e-5f);
  EXPECT_NEAR(p.node(0), 409.0f, 1.0f);

  AnimFixture far;  // a time from the file far past the end still ends the wrap
  // At 1e30 a float cannot represent a change of 1, so taking off one length at a time would leave
  // the time as it is and never end.
  far.time = 1e30f;
  far.flags = VX_ANIM_LOOP;
  far.install();
  far.step(0.0f);
  EXPECT_LE(far.rec()->time, 1.0f);
}

// The two low bits hold the mode: 3 for ping-pong, 1 for loop, 0 for once. A setter has to clear
// what the last one set, yet leave the running-back bit and the unrelated 0x10 alone.
TEST(WorldAnim, FlagSettersKeepOtherBits) {
  AnimFixture f;
  f.flags = VX_ANIM_BACK | 0x10;
  f.install();
  VxAnimSetPingPong(f.object());
  EXPECT_EQ(f.rec()->flags, VX_ANIM_BACK | 0x10 | 3);
  VxAnimSetLoop(f.object());
  EXPECT_EQ(f.rec()->flags, VX_ANIM_BACK | 0x10 | 1);
  VxAnimSetOnce(f.object());
  EXPECT_EQ(f.rec()->flags, VX_ANIM_BACK | 0x10);
}

// Sound means T1 above T0, at least one key and a hint below the key count; hint 1 of 2 keys is
// the last that passes. The update is stepped after a failed check too, and must then leave the
// time alone.
TEST(WorldAnim, UnsoundAnimationsAreRefused) {
  struct Case {
    const char* what;
    float t0, t1;
    int keys;
    uint16_t hint;
    bool ok;
  } cases[] = {
      {"sound", 0.0f, 1.0f, 2, 1, true},       {"end at start", 1.0f, 1.0f, 2, 0, false},
      {"end before start", 1.0f, 0.5f, 2, 0, false}, {"no keys", 0.0f, 1.0f, 0, 0, false},
      {"hint at count", 0.0f, 1.0f, 2, 2, false},    {"hint past count", 0.0f, 1.0f, 2, 900, false},
  };
  for (const Case& c : cases) {
    AnimFixture f;
    f.t0 = c.t0, f.t1 = c.t1, f.hint = c.hint, f.flags = VX_ANIM_LOOP;
    f.keys.resize(c.keys);
    f.install();
    EXPECT_EQ(VxAnimCheck(f.object()), c.ok ? 1 : 0) << c.what;
    f.step(0.25f);
    if (!c.ok) {
      EXPECT_EQ(f.rec()->time, 0.0f) << c.what;  // never advanced
    }
  }
  AnimFixture out;  // a key handle outside the track image
  out.install();
  // The handle itself points inside the image, 8 bytes before its end, but a key takes 13 bytes,
  // so the check has to cover the key's whole extent.
  out.put(AnimFixture::kRec + 32, VxTrackFixture::handle(VX_TRK_IMAGE_SIZE - 8));
  EXPECT_EQ(VxAnimCheck(out.object()), 0);
  AnimFixture none;  // an object without animations passes
  none.install();
  none.put(AnimFixture::kObj + 4, 0u);
  EXPECT_EQ(VxAnimCheck(none.object()), 1);
}

// Recolouring: entry e matches (0xB9000000 | e, e) and replaces it with
// (0xB9000000 | e, 100 e + mode).
void weather(int kind) {
  // Entry 30 is set for each kind but 0 and alone means kind 1; entries 33, 32 and 31 tell kinds
  // 2, 3 and 4 apart. The four are cleared first because they keep the values of the last call.
  for (int i = 30; i < 34; ++i) g_aVxEntRecs[i] = 0;
  if (kind) g_aVxEntRecs[30] = 1;
  if (kind == 4) g_aVxEntRecs[31] = 1;
  if (kind == 3) g_aVxEntRecs[32] = 1;
  if (kind == 2) g_aVxEntRecs[33] = 1;
}

// A list in registered display-list memory, as the loaders register theirs.
bool recolor(uint32_t* list, uint32_t bytes, const uint32_t (*table)[4][2]) {
  // The registered size is what stops the walk when a list has no end command. The block is
  // dropped again because the callers' lists are local arrays that do not outlive their test.
  vx_dl_block_add(list, bytes);
  const bool trim = VxDlRecolor(list, table);
  vx_dl_block_drop(list);
  return trim;
}

struct RecolorFixture {
  uint32_t table[6][4][2];
  RecolorFixture() {
    for (uint32_t e = 0; e < 6; ++e) {
      table[e][0][0] = 0xB9000000u | e, table[e][0][1] = e;
      for (uint32_t m = 1; m < 4; ++m) table[e][m][0] = 0xB9000000u | e, table[e][m][1] = 100 * e + m;
    }
    const uint32_t block[8] = {0xFC000001u, 1, 0xFC000002u, 2, 0xFC000002u, 2, 0xFC000003u, 3};
    memcpy(DAT_100aa048, block, sizeof block);
    g_value1441 = 0;
  }
};

TEST(WorldRecolor, RenderModesFollowTheWeatherKind) {
  RecolorFixture f;
  // Kinds 1 and 3 share mode 2, kinds 2 and 4 share mode 3. Under kind 4 entry 2 becomes 203 and
  // entry 4 becomes 403; entry 4 makes the call return true, entry 2 alone does not.
  const struct {
    int kind;
    uint32_t mode;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 2}, {4, 3}};
  for (const auto& c : cases) {
    weather(c.kind);
    uint32_t list[] = {0xB9000002u, 2, 0xB9000004u, 4, 0xB8000000u, 0};
    EXPECT_TRUE(recolor(list, sizeof list, f.table)) << c.kind;
    EXPECT_EQ(list[1], 200 + c.mode) << c.kind;
    EXPECT_EQ(list[3], 400 + c.mode) << c.kind;
  }
  uint32_t body[] = {0xB9000002u, 2, 0xB8000000u, 0};
  EXPECT_FALSE(recolor(body, sizeof body, f.table));  // no trim entry matched
  // Nothing here may change: entry 7 lies past the table's 0 to 5, and the colour follows no
  // trigger combine.
  uint32_t other[] = {0x06000000u, 5, 0xB9000007u, 7, 0xFA000000u, 9, 0xB8000000u, 0};
  uint32_t copy[sizeof other / 4];
  memcpy(copy, other, sizeof other);
  EXPECT_FALSE(recolor(other, sizeof other, f.table));
  EXPECT_EQ(memcmp(copy, other, sizeof other), 0);
  EXPECT_FALSE(VxDlRecolor(nullptr, f.table));
  uint32_t open[] = {0xB9000004u, 4, 0xB9000001u, 1};  // no end command
  EXPECT_TRUE(recolor(open, sizeof open, f.table)) << "the walk stops where the block ends";
  EXPECT_EQ(open[1], 403u);  // weather kind 4 still set
}

TEST(WorldRecolor, CombineAndWeatherThreeColours) {
  RecolorFixture f;
  weather(0);  // plain: the combine is replaced, no colour swap
  uint32_t plain[] = {0xFC000001u, 1, 0xFA000000u, 9, 0xB8000000u, 0};
  recolor(plain, sizeof plain, f.table);
  EXPECT_EQ(plain[0], 0xFC000002u);
  EXPECT_EQ(plain[3], 9u);

  weather(3);  // with the switch: a trigger combine swaps the colours that follow
  g_value1441 = 1;
  uint32_t list[] = {0xFC000003u, 3, 0xFA000000u, 9, 0xFB000000u, 8, 0xB8000000u, 0};
  recolor(list, sizeof list, f.table);
  EXPECT_EQ(list[3], 0x60789000u);
  EXPECT_EQ(list[5], 0x8C9CA800u);
  EXPECT_EQ(g_value1441, 0);  // cleared at the end
  uint32_t again[] = {0xFC000003u, 3, 0xFA000000u, 9, 0xB8000000u, 0};
  recolor(again, sizeof again, f.table);  // without the switch nothing is swapped
  EXPECT_EQ(again[3], 9u);
  weather(0);
}

TEST(WorldEnt, ControlRecordsAndCars) {
  VxEntInit(&g_aVxEnts[5]);
  EXPECT_EQ(g_aVxEnts[5].slot, 5);
  // Each slot takes 6 bytes: 5 x 6 = 30.
  EXPECT_EQ(g_aVxEnts[5].pad, reinterpret_cast<uint8_t*>(g_aVxEntRecs) + 30);
  VxCar& car = g_aVxRaceCar[3];
  VxEntityBindAux(&car);
  EXPECT_EQ(car.ctl, &g_aVxEnts[3]);
  EXPECT_EQ(car.ribbonMat[5], 1.0f);
  VxEntitySetIndex(&car, 15);
  EXPECT_EQ(car.altSet, 0u);
  EXPECT_EQ(car.modelIndex, 15);
  // A set has sixteen models: 15 is the last of set 0, and 16 = 1 x 16 + 0 is the first of set 1.
  VxEntitySetIndex(&car, 16);
  EXPECT_EQ(car.altSet, 1u);
  EXPECT_EQ(car.modelIndex, 0);

  g_VxCarCount = 4;
  for (int i = 0; i < 4; ++i) g_aVxRaceCar[i].control = nullptr;
  g_aVxRaceCar[1].control = g_aVxRaceCar[3].control = [](VxCar*) {};
  g_aVxRaceCar[5].control = [](VxCar*) {};  // beyond the count
  EXPECT_EQ(VxEntityCountActive(), 2);
  g_aVxRaceCar[5].control = nullptr;
}

TEST(WorldEnt, ResetTakesTheModelsParameters) {
  static VxCarModel model;
  uint8_t* m = reinterpret_cast<uint8_t*>(&model);
  // Each byte holds its own offset, so a copy taken from the wrong place does not match. The
  // signed bytes 0xFE and 0xF0 have to widen to -2 and -16.
  for (int i = 150; i < 217; ++i) m[i] = uint8_t(i);
  m[150] = 0xFE, m[151] = 3, m[216] = 0xF0;
  VxCar& car = g_aVxRaceCar[2];
  car.modelSlot = &model;
  car.settings[3] = 77;
  car.mat[3] = 5.0f, car.mat[15] = 0.0f;
  car.lapsDone = 9;
  VxEntReset(&car);
  const uint8_t* c = reinterpret_cast<const uint8_t*>(&car);
  EXPECT_EQ(memcmp(c + 3936, m + 152, 48), 0);
  int32_t w[4];
  memcpy(w, c + 3984, 16);
  // The four words come from model byte 216, model byte 150, the car's own settings[3] and model
  // byte 151, in that order.
  EXPECT_EQ(w[0], -16);
  EXPECT_EQ(w[1], -2);
  EXPECT_EQ(w[2], 77);
  EXPECT_EQ(w[3], 3);
  EXPECT_EQ(memcmp(c + 872, m + 200, 16), 0);
  EXPECT_EQ(car.mat[3], 0.0f);
  EXPECT_EQ(car.mat[15], 1.0f);
  EXPECT_EQ(car.lapsDone, 0);
  EXPECT_EQ(car.camCur, car.cam[0]);
  EXPECT_FLOAT_EQ(reinterpret_cast<VxCamView*>(car.cam)[4 + 1].fov, 0.5235988f);
  // The reset empties the slot through which it reads the parameters, so the copying has to come
  // first.
  EXPECT_EQ(car.modelSlot, nullptr);
}

}  // namespace
