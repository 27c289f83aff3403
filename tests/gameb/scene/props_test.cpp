// Prop models, the track's special object and the special model's animation gate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/trackload.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/scenedl.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/scene/emitted.h"

using namespace VX_NS;

// Checks prop drawing by reading back the display-list commands it writes. A test lays out a model
// as raw bytes, usually inside the track image, aims the shared command pointer at a local buffer,
// runs a draw and compares the command words and the matrices they refer to. A refused draw shows
// as a pointer still at the buffer's start. The animation test instead reads the record's time and
// the node's value back from the image. Much of the input is global state, so the settings and the
// pointer's rewind must come before each draw.
VX_NS_BEGIN
void vx_prim_blocks(void);
VX_NS_END

namespace {

VxGbiCmd s_main[1024];

struct Part {
  uint32_t list;
  uint16_t flags;
  float off[3];
};

// Builds an 8-byte header (part count at 2, animation handle at 4) and 20-byte part records (list
// at 0, flags at 4, offset at 8). One part gives 28 bytes, with its offset at bytes 16 to 27. The
// count is passed separately so that a header can claim more parts than the bytes hold.
std::vector<uint8_t> model_bytes(const std::vector<Part>& parts, uint16_t count, uint32_t anims = 0) {
  std::vector<uint8_t> m(8 + 20 * parts.size());
  memcpy(m.data() + 2, &count, 2);
  memcpy(m.data() + 4, &anims, 4);
  for (size_t i = 0; i < parts.size(); ++i) {
    uint8_t* p = m.data() + 8 + 20 * i;
    memcpy(p, &parts[i].list, 4);
    memcpy(p + 4, &parts[i].flags, 2);
    memcpy(p + 8, parts[i].off, 12);
  }
  return m;
}
std::vector<uint8_t> model_bytes(const std::vector<Part>& parts) {
  return model_bytes(parts, uint16_t(parts.size()));
}

struct Props : ::testing::Test {
  VxTrackFixture t;
  void SetUp() override {
    vx_dl_block_add(s_main, sizeof s_main);
    vx_prim_blocks();
    g_vxMtxCount = g_vxPool16Count = g_vxPool32Count = 0;
    g_VxGfxPtr = s_main;
    g_vxRaceCtl[4] = 1;
    g_vxRaceFade = 0.0f, g_vxSpecialLiftK = 0.0f, g_vxPropsOneShot = 0;
    // Each entry gets its own value, so the colour in a command tells which entry was read: entry
    // 2 is 0x30303000 and entry 3 is 0x40404000.
    for (uint32_t i = 0; i < 4; ++i) g_aVxPropAmbient[i] = 0x10101000u * (i + 1);
    const float eye[3] = {1, 0, 1}, at[3] = {0, 0, 0};
    memcpy(g_aVxPropLookEye, eye, sizeof eye);
    memcpy(g_aVxPropLookAt, at, sizeof at);
  }
  // These globals outlive the fixture and SetUp does not set the last four, so a value left here
  // would leak into the next test.
  void TearDown() override {
    g_vxRaceCtl[4] = 0;
    g_pVxSpecialModel = nullptr;
    g_vxSmoothShadeOn = 0, g_vxRaceBeginDifficulty = 0, g_vxRaceAnimGate = 0;
  }
  void install(const std::vector<uint8_t>& model) {
    t.model = model;
    t.install();
    // The pointer must lead into the track image, not to the caller's vector, because the draw
    // refuses a model outside the image.
    g_pVxSpecialModel = g_abVxTrkImage + t.model_at;
  }
  std::vector<VxGbiCmd> emitted() const { return emitted_commands(s_main); }
  void reset_list() { g_VxGfxPtr = s_main; }
};

std::vector<uint32_t> calls(const std::vector<VxGbiCmd>& c) {
  std::vector<uint32_t> v;
  for (const VxGbiCmd& k : c)
    if (k.w0 == 0x06000000u) v.push_back(k.w1);
  return v;
}

// The commands of the first part: from the one after the last tile set-up to
// the final matrix pop.
std::vector<VxGbiCmd> first_part(const std::vector<VxGbiCmd>& c) {
  // The list must hold this tile command with at least one more after it, since the slice starts
  // one past the match. With a one-part model the slice is exactly that part's commands.
  size_t i = 0;
  while (i < c.size() && c[i].w0 != 0xF5000100u) ++i;
  return std::vector<VxGbiCmd>(c.begin() + long(i + 1), c.end() - 1);
}

// Part matrices use the same command word, so this relies on the model's matrix being emitted
// first. Returns null when the list has none.
const float* model_matrix(const std::vector<VxGbiCmd>& c) {
  for (const VxGbiCmd& k : c)
    if (k.w0 == 0x01040040u) return static_cast<const float*>(vx_ptr32(k.w1));
  return nullptr;
}

// The heading is the aim offset divided by its full 3D length, with z then dropped. (3, 4, 0) has
// length 5 and gives f = (0.6, 0.8) and r = (0.8, -0.6), while (1, 0, 1) leaves only 0.7071 in the
// plane. A zero offset must give zeros, not NaN.
TEST_F(Props, SpecialObjectMatrixFollowsTheFlattenedHeading) {
  struct Case {
    const char* what;
    float aim[3];
    float r[2], f[2];
  } cases[] = {
      {"level", {3, 4, 0}, {0.8f, -0.6f}, {0.6f, 0.8f}},
      {"raised 45 degrees: shrunk", {1, 0, 1}, {0.0f, -0.70710678f}, {0.70710678f, 0.0f}},
      {"straight above: r = 0", {0, 0, 5}, {0, 0}, {0, 0}},
      {"at the position itself", {0, 0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.special = true;
    t.special_pos = {10.0f, 20.0f, 3.0f};
    for (int k = 0; k < 3; ++k) t.special_aim[k] = t.special_pos[k] + c.aim[k];
    install(model_bytes({{0x100, 0, {0, 0, 0}}}));
    g_vxRaceFade = 2.0f, g_vxSpecialLiftK = 0.5f;
    reset_list();
    FUN_10011d20();
    const std::vector<VxGbiCmd> cmd = emitted();
    ASSERT_GE(cmd.size(), 3u);
    EXPECT_EQ(cmd[0].w0, 0x01060040u);
    EXPECT_EQ(vx_ptr32(cmd[0].w1), g_aVxBaseMtx);
    EXPECT_EQ(cmd[1].w0, 0x01030040u);
    const float* m = model_matrix(cmd);
    ASSERT_NE(m, nullptr);
    const float k = 1.0f / 1024.0f;
    // For the level case the origin is 10 - 0.24 - 0.36 = 9.4 in x, 20 + 0.18 - 0.48 = 19.7 in y
    // and 3 + 2 - 0.5 = 4.5 in z. The z axis keeps its 1/1024 scale even when r and f vanish.
    const float want[16] = {c.r[0] * k, c.r[1] * k, 0, 0, c.f[0] * k, c.f[1] * k, 0, 0, 0, 0, k, 0,
                            10.0f - 0.3f * c.r[0] - 0.6f * c.f[0], 20.0f - 0.3f * c.r[1] - 0.6f * c.f[1],
                            3.0f + 2.0f - 0.5f, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-5f) << i;
    EXPECT_EQ(calls(cmd), std::vector<uint32_t>{0x100u});
  }
}

TEST_F(Props, SpecialObjectDrawsNothingWhenInactiveOrWithoutARecord) {
  t.special = true;
  install(model_bytes({{0x100, 0, {0, 0, 0}}}));
  g_vxRaceCtl[4] = 0;
  FUN_10011d20();
  EXPECT_EQ(g_VxGfxPtr, s_main) << "race word 4 clear";
  // Set again before the loop, otherwise the cleared word alone would explain the empty lists
  // below.
  g_vxRaceCtl[4] = 1;
  // Zero means no record; the other handle starts inside the image but leaves only 96 bytes, too
  // few for the record.
  for (uint32_t root : {0u, VxTrackFixture::handle(VX_TRK_IMAGE_SIZE - 96)}) {
    g_vxTrkHdr.root = root;
    FUN_10011d20();
    EXPECT_EQ(g_VxGfxPtr, s_main) << "record absent or past the image: " << root;
  }
}

// Header +112 read both ways on one loaded track: the loader's node pass
// walks it as the root of the node tree (console links, big-endian flags),
// the special object reads its position and aim point from the same record.
TEST_F(Props, HeaderRecordIsTheNodeTreeRootAndTheSpecialObject) {
  t.special = true;
  t.special_pos = {10.0f, 20.0f, 3.0f};
  t.special_aim = {13.0f, 24.0f, 3.0f};
  install(model_bytes({{0x100, 0, {0, 0, 0}}}));
  VxSegSetBases(VX_TRK_CONSOLE, g_abVxTrkImage, VX_TRK_IMAGE_SIZE);
  constexpr uint32_t k_child = 0x380000;
  uint8_t* root = g_abVxTrkImage + t.special_at;
  uint8_t* child = g_abVxTrkImage + k_child;
  // The walk reads console addresses in big-endian order, so the link is swapped before it is
  // stored.
  const uint32_t link = __builtin_bswap32(VX_TRK_CONSOLE + k_child);
  memcpy(root, &link, 4);  // first child; no next node
  root[17] = child[17] = 2;
  const int32_t mode = g_Vx0B380C;
  g_Vx0B380C = 9;  // this mode clears byte 17 of each walked node holding 2
  VxNodeRunMarkPass();
  g_Vx0B380C = mode;
  EXPECT_EQ(root[17], 0) << "the root was walked";
  EXPECT_EQ(child[17], 0) << "and its child reached through the root's link";
  EXPECT_EQ(root[22] << 8 | root[23], 0) << "the walk's mark is cleared again";

  // Drawing after the walk shows that the walk left the position and aim floats intact. Fade and
  // lift are zero here, so the height stays 3.
  FUN_10011d20();
  const float* m = model_matrix(emitted());
  ASSERT_NE(m, nullptr);
  const float k = 1.0f / 1024.0f;
  EXPECT_NEAR(m[0], 0.8f * k, 1e-6f);  // heading (0.6, 0.8) from position to aim point
  EXPECT_NEAR(m[12], 10.0f - 0.3f * 0.8f - 0.6f * 0.6f, 1e-5f);
  EXPECT_NEAR(m[13], 20.0f + 0.3f * 0.6f - 0.6f * 0.8f, 1e-5f);
  EXPECT_NEAR(m[14], 3.0f, 1e-5f);
}

// A part's list handle doubles as its label, so the call order shows the sweeps: the mixed model
// gives 0x100 and 0x300 first, then 0x200. Parts with a zero list emit no call.
TEST_F(Props, TwoSweepsOpaqueThenTranslucentSkippingEmptyParts) {
  const uint16_t T = VX_PROP_TRANSLUCENT;
  struct Case {
    const char* what;
    std::vector<Part> parts;
    std::vector<uint32_t> order;
  } cases[] = {
      {"mixed", {{0x100, 0, {}}, {0x200, T, {}}, {0, T, {}}, {0x300, 0, {}}, {0, 0, {}}}, {0x100, 0x300, 0x200}},
      {"all translucent: each part once, in the second sweep", {{0x100, T, {}}, {0x200, T, {}}}, {0x100, 0x200}},
      {"empty parts only", {{0, 0, {}}, {0, T, {}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    install(model_bytes(c.parts));
    reset_list();
    const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    VxScenePropsDraw(g_pVxSpecialModel, I);
    const std::vector<VxGbiCmd> cmd = emitted();
    EXPECT_EQ(calls(cmd), c.order);
    ASSERT_FALSE(cmd.empty());
    EXPECT_EQ(cmd.back().w0, 0xBD000000u) << "the model matrix is popped";
  }
  // The part matrix is the translation by the part's offset.
  install(model_bytes({{0x100, 0, {1.5f, -2.0f, 4.0f}}}));
  reset_list();
  const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  VxScenePropsDraw(g_pVxSpecialModel, I);
  const std::vector<VxGbiCmd> p = first_part(emitted());
  ASSERT_GE(p.size(), 3u);
  ASSERT_EQ(p[2].w0, 0x01040040u);
  const float* m = static_cast<const float*>(vx_ptr32(p[2].w1));
  EXPECT_FLOAT_EQ(m[12], 1.5f);
  EXPECT_FLOAT_EQ(m[13], -2.0f);
  EXPECT_FLOAT_EQ(m[14], 4.0f);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
}

// The expected slice is the flag's own commands, five fixed ones for any part, then the commands
// that undo the flag. Double-sided clears both bits of 0x3000 but puts back only one: 0x2000
// normally, 0x1000 when mirrored.
TEST_F(Props, PartFlagsSetAndRestoreTheirModes) {
  using C = std::vector<VxGbiCmd>;
  const C own_on = {{0xBC00000Au, 0}, {0xBC00040Au, 0}, {0xBC00200Au, 0x30303000u}, {0xBC00240Au, 0x30303000u}};
  const C own_off = {{0xBC00000Au, 0xFFFFFF00u}, {0xBC00040Au, 0xFFFFFF00u}, {0xBC00200Au, 0x40404000u},
                     {0xBC00240Au, 0x40404000u}};
  struct Case {
    const char* what;
    uint16_t flags;
    int smooth, mirrored;
    C before, after;
  } cases[] = {
      {"plain", 0, 1, 0, {}, {}},
      {"own colours, ambient entry 2", 0x0402, 0, 0, own_on, own_off},
      {"double-sided", 0x0004, 0, 0, {{0xB6000000u, 0x3000u}}, {{0xB7000000u, 0x2000u}}},
      {"double-sided, mirrored", 0x0004, 0, 1, {{0xB6000000u, 0x3000u}}, {{0xB7000000u, 0x1000u}}},
      {"flat with smooth shading", 0x0080, 1, 0, {{0xB6000000u, 0x200u}}, {{0xB7000000u, 0x200u}}},
      {"flat without smooth shading", 0x0080, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Despite its name, g_vxRaceBeginDifficulty is what selects mirrored drawing here.
    g_vxSmoothShadeOn = c.smooth, g_vxRaceBeginDifficulty = c.mirrored;
    install(model_bytes({{0x100, c.flags, {}}}));
    reset_list();
    const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    VxScenePropsDraw(g_pVxSpecialModel, I);
    const C p = first_part(emitted());
    C want = c.before;
    for (const VxGbiCmd& k : C{{0xBB000001u, 0xFFFFFFFFu}, {0xE8000000u, 0}, {0x01040040u, 0}, {0x06000000u, 0x100},
                               {0xBD000000u, 0}})
      want.push_back(k);
    want.insert(want.end(), c.after.begin(), c.after.end());
    ASSERT_EQ(p.size(), want.size());
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(p[i].w0, want[i].w0) << i;
      // The matrix command carries a run-time address, so only its first word is compared.
      if (want[i].w0 != 0x01040040u) {
        EXPECT_EQ(p[i].w1, want[i].w1) << i;
      }
    }
    // The mirrored geometry word of the model's state.
    bool seen = false;
    // The whole list is searched because this word is emitted before the part's slice begins.
    for (const VxGbiCmd& k : emitted()) seen |= k.w0 == 0xB7000000u && k.w1 == (c.mirrored ? 0xA1205u : 0xA2205u);
    EXPECT_TRUE(seen);
  }
}

TEST_F(Props, OneShotSelectsTheFirstRenderModeOnce) {
  install(model_bytes({{0x100, 0, {}}}));
  const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Redraws from a rewound list and returns the first render-mode word, or 0 if none was emitted.
  auto mode = [&] {
    reset_list();
    VxScenePropsDraw(g_pVxSpecialModel, I);
    for (const VxGbiCmd& k : emitted())
      if (k.w0 == 0xB900031Du) return k.w1;
    return 0u;
  };
  g_vxPropsOneShot = 1;
  EXPECT_EQ(mode(), 0x0C192008u);
  // The first draw consumes the flag, so the second must pick the other mode without any reset.
  EXPECT_EQ(g_vxPropsOneShot, 0);
  EXPECT_EQ(mode(), 0x0C192038u);
}

TEST_F(Props, ModelsWhosePartsRunPastTheImageAreRefused) {
  t.install();
  const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // 8 + 20 = 28 bytes remain. A count of 2 would need 48, and 0xFFFF would need 1310708, yet the
  // bytes copied always fit because only the count is false.
  uint8_t* at = g_abVxTrkImage + VX_TRK_IMAGE_SIZE - 28;  // the header and one part
  for (uint16_t count : {uint16_t(2), uint16_t(0xFFFF)}) {
    const std::vector<uint8_t> m = model_bytes({{0x100, 0, {}}}, count);
    memcpy(at, m.data(), m.size());
    VxScenePropsDraw(at, I);
    EXPECT_EQ(g_VxGfxPtr, s_main) << count;
  }
  const std::vector<uint8_t> m = model_bytes({{0x100, 0, {}}}, 1);
  memcpy(at, m.data(), m.size());
  VxScenePropsDraw(at, I);
  EXPECT_EQ(calls(emitted()), std::vector<uint32_t>{0x100u}) << "one part fits";
  reset_list();
  // The same bytes were accepted just above, so only their address can cause this refusal.
  std::vector<uint8_t> outside = m;
  VxScenePropsDraw(outside.data(), I);
  EXPECT_EQ(g_VxGfxPtr, s_main) << "a model outside the track image";
}

TEST_F(Props, AnimationGateStillPosedOrRunning) {
  // One animation of one node: keys at 0 s (node value 0) and 1 s (100).
  t.install();
  const uint32_t base = 0x300000;
  auto put = [&](uint32_t off, const auto& v) { memcpy(g_abVxTrkImage + base + off, &v, sizeof v); };
  put(0, uint32_t(1)), put(4, VxTrackFixture::handle(base + 16));  // the list
  // The record starts at time 0.5, halfway between the keys, and drives the node value at base +
  // 128.
  VxAnimRec r{1, VxTrackFixture::handle(base + 128), 0, 2, 0, 0, 0.0f, 1.0f, 0.5f};
  put(16, r);
  put(48, VxTrackFixture::handle(base + 64)), put(52, VxTrackFixture::handle(base + 80));
  put(64, 0.0f), put(80, 1.0f), put(84, int16_t(100));
  const std::vector<uint8_t> m = model_bytes({}, 0, VxTrackFixture::handle(base));
  memcpy(g_abVxTrkImage + base + 256, m.data(), m.size());
  g_pVxSpecialModel = g_abVxTrkImage + base + 256;
  g_VxK08F52C = 4096.0f;
  struct Case {
    int32_t gate;
    // Gate 0 leaves the node alone, -1 poses it at the current time (0.5 gives 50) without
    // advancing, and 1 advances by the step first (0.5 + 0.25 = 0.75 gives 75).
    float time, node;
  } cases[] = {{0, 0.5f, -7.0f}, {-1, 0.5f, 50.0f}, {1, 0.75f, 75.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gate);
    put(16, r);
    // -7 lies outside the keys' range of 0 to 100, so it survives only if the node was not posed.
    // It and the record are rewritten for each case because a draw changes them.
    put(128, -7.0f);
    g_vxRaceAnimGate = c.gate;
    g_vxRaceFlyStep = 0.25f;
    VxS17DrawGated();
    float time, node;
    memcpy(&time, g_abVxTrkImage + base + 16 + 28, 4);
    memcpy(&node, g_abVxTrkImage + base + 128, 4);
    EXPECT_FLOAT_EQ(time, c.time);
    EXPECT_FLOAT_EQ(node, c.node);
    EXPECT_FLOAT_EQ(g_vxRaceFlyStep, 0.25f) << "the step is restored";
  }
}

}  // namespace
