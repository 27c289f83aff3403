// Fog and light tint per weather kind, the fog fraction of a point, and the
// weather patches of the track's and cars' display lists.
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_dl.h"

using namespace HLV_NS;

namespace {

// Plants track, camera, car and display-list records straight in the console image and checks what
// each weather kind makes of them. kind() sets the weather flags; VxFogSetup turns them, with the
// track header and positions, into the fog colour, alpha and range and emits two commands.
// VxFrameTintSetup blends that colour and alpha into the lights. VxDlRaceKindPatch rewrites a list
// in place from a table, and VxRaceSetKind applies it to track instances and cars. Header and list
// words are big-endian, whereas positions are host floats.
constexpr u32 kHdr = VX_TRACK_HDR & 0x7FFFFF;
constexpr u32 kCam = 0x200000, kCar = 0x200400;  // camera and car records (host order)

// Copies the float's bits into a word so that put32 can store it in the image's byte order, as the
// track header needs.
void put_f32(u32 off, f32 v) {
  u32 w;
  memcpy(&w, &v, 4);
  put32(off, w);
}
// Works for the camera and the car alike, as both are given their position at VX_CAM_POS, in host
// order and without a byte swap.
void set_pos(u32 off, f32 x, f32 y, f32 z) {
  const f32 p[3] = {x, y, z};
  memcpy(hlv_rdram + off + VX_CAM_POS, p, sizeof p);
}

// Weather kinds as the race sets them.
void kind(s32 k) {
  // The first flag means any weather at all. Kind 1 sets nothing else, while kinds 2, 3 and 4 each
  // add one flag of their own.
  D_8028AA78 = k >= 1;
  D_8028AA8C = k == 2;
  D_8028AA84 = k == 3;
  D_8028AA80 = k == 4;
}

class VxFog : public Engine {
 protected:
  u8* mark_ = nullptr;
  void SetUp() override {
    Engine::SetUp();
    D_8028AAF4[0] = hlv_rdram + kCam;
    D_8028AAF0[0] = hlv_rdram + kCar;
    // A track other than 0, whose fog colour depends on the camera's place, and an idle lightning
    // state, so neither alters the fog unless a test asks for it.
    D_8028B940 = 3;
    D_8028C818 = -1;
    VxFrameBegin(1);
    // Taken after VxFrameBegin, so the commands that opens the frame with are not counted.
    mark_ = static_cast<u8*>(D_8028A858[0]);
  }
  // The pointers lead into this suite's records, so they are cleared before another suite can
  // follow them.
  void TearDown() override { D_8028AAF0[0] = D_8028AAF4[0] = nullptr; }
  // Moves the mark up to the write pointer, so that a loop over cases sees just the commands of
  // its own round.
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
  void expect_fog(s32 r, s32 g, s32 b, const char* what) {
    EXPECT_EQ(D_8028AB20, r) << what;
    EXPECT_EQ(D_8028AB24, g) << what;
    EXPECT_EQ(D_8028AB28, b) << what;
  }
};

TEST_F(VxFog, SetupPerWeatherKindAndPlayers) {
  put8(kHdr + VX_TRACK_FOG_RGB, 10), put8(kHdr + VX_TRACK_FOG_RGB + 1, 20), put8(kHdr + VX_TRACK_FOG_RGB + 2, 30);
  put_f32(kHdr + VX_TRACK_Z_LO, 0), put_f32(kHdr + VX_TRACK_Z_HI, 100);
  // Halfway between the heights 0 and 100, hence the alpha of 127 (127.5 cut) expected for kind 1.
  set_pos(kCar, 0, 0, 50);
  // The fog word packs 128000 / (far - near) above (500 - near) × 256 / (far - near). For 950 to
  // 1000 that is 2560 = 0x0A00 and -2304 = 0xF700; for 800 to 1050 it is 512 and -307.2, cut to
  // -307.
  const struct {
    s32 kind, players;
    s32 r, g, b, alpha, near, far;
    u32 fog;  // second word of the fog command
  } cases[] = {
      {0, 1, 0, 0, 0, 255, 0, 1000, 0x00800080},
      {3, 2, 184, 184, 216, 64, 950, 1000, 0x0A00F700},  // offset -2304
      {3, 1, 184, 184, 216, 64, 800, 1050, u32(512) << 16 | u16(-307)},
      {4, 1, 0, 0, 0, 64, 968, 1020, u32(2461) << 16 | u16(-2304)},
      {4, 2, 0, 0, 0, 64, 992, 1020, u32(4571) << 16 | u16(-4498)},
      {2, 1, 96, 104, 112, 64, 850, 1025, u32(731) << 16 | u16(-512)},
      {1, 1, 10, 20, 30, 127, 980, 1000, u32(6400) << 16 | u16(-6144)},  // half way up the height range
      {1, 2, 10, 20, 30, 127, 995, 1000, u32(25600) << 16 | u16(-25344)},
  };
  for (const auto& c : cases) {
    kind(c.kind);
    D_8026FF08 = c.players;
    VxFogSetup();
    const std::string what = "kind " + std::to_string(c.kind) + ", players " + std::to_string(c.players);
    expect_fog(c.r, c.g, c.b, what.c_str());
    EXPECT_EQ(D_8028AB2C, c.alpha) << what;
    EXPECT_EQ(D_8028AB30, c.near) << what;
    EXPECT_EQ(D_8028AB34, c.far) << what;
    // The colour command carries a fixed 0xFF in its low byte; the computed alpha stays in
    // D_8028AB2C.
    const u32 colour = u32(c.r) << 24 | u32(c.g) << 16 | u32(c.b) << 8 | 0xFF;
    EXPECT_EQ(emitted(), (cmds{{0xBC000008, c.fog}, {0xF8000000, colour}})) << what;
  }
}

TEST_F(VxFog, LightningLightsTheStormFog) {
  kind(2);
  set_pos(kCam, 500, 700, 10);
  // A lit state moves the storm colour towards (240, 248, 255), by less the farther the strike is.
  // At 100 units the share is one half: 96 + 144 / 2 = 168 and 112 + 143 / 2 = 183.5, cut to 183.
  const struct {
    s32 state;
    f32 dx;
    s32 r, g, b;
  } cases[] = {
      {3, 0, 240, 248, 255},    // lit, at the strike
      {1, 100, 168, 176, 183},  // lit, half way in colour
      {2, 0, 96, 104, 112},     // counting down between flashes
      {-1, 0, 96, 104, 112},    // idle
  };
  for (const auto& c : cases) {
    D_8028C818 = c.state;
    D_803634F8[0] = 500 + c.dx, D_803634F8[1] = 700, D_803634F8[2] = 900;  // height does not count
    VxFogSetup();
    expect_fog(c.r, c.g, c.b, ("state " + std::to_string(c.state)).c_str());
  }
}

TEST_F(VxFog, BaseWeatherColourAndHeightFraction) {
  kind(1);
  put8(kHdr + VX_TRACK_FOG_RGB, 100), put8(kHdr + VX_TRACK_FOG_RGB + 1, 0), put8(kHdr + VX_TRACK_FOG_RGB + 2, 255);
  put_f32(kHdr + VX_TRACK_Z_LO, 10), put_f32(kHdr + VX_TRACK_Z_HI, 20);
  // Track 0 lifts the colour towards 160 by the camera's place: g = 0.3955.
  D_8028B940 = 0;
  set_pos(kCam, 1000, 2048, 0);
  VxFogSetup();
  // Each channel moves 0.3955 of its way to 160: 100 + 60 × 0.3955 = 123.7, 0 + 63.3 and 255 - 95
  // × 0.3955 = 217.4, all cut to whole numbers.
  expect_fog(123, 63, 217, "track 0, camera far up the track");
  set_pos(kCam, 1000, 1024, 0);
  VxFogSetup();
  // At y = 1024 the share is 0 and the header's colour comes through unchanged.
  expect_fog(100, 0, 255, "track 0, camera at the start");

  // Alpha is (z - h0) / (h1 - h0), held to 0..1 and scaled by 255. Reversed heights work as well:
  // (12 - 20) / (10 - 20) = 0.8 gives 204. Equal heights give 0 instead of a division by zero.
  const struct {
    f32 h0, h1, z;
    s32 alpha;
  } heights[] = {{10, 20, 5, 0}, {10, 20, 15, 127}, {10, 20, 40, 255}, {20, 10, 12, 204}, {10, 10, 50, 0}};
  for (const auto& h : heights) {
    put_f32(kHdr + VX_TRACK_Z_LO, h.h0), put_f32(kHdr + VX_TRACK_Z_HI, h.h1);
    set_pos(kCar, 0, 0, h.z);
    VxFogSetup();
    EXPECT_EQ(D_8028AB2C, h.alpha) << h.h0 << ".." << h.h1 << " at " << h.z;
  }
  D_8028AAF0[0] = nullptr;
  VxFogSetup();
  EXPECT_EQ(D_8028AB2C, 0) << "no current car";
}

TEST_F(VxFog, AmountOfAPoint) {
  memcpy(D_8031AA50, kIdent, sizeof kIdent);  // z' / w' = z
  // With multiplier and offset both 128 the fog is (128z + 128) / 255: z = 0 gives 128/255, z = -2
  // falls below 0 and z = 5 rises above 1, and both are clamped.
  D_8028AB3C = 128, D_8028AB38 = 128;
  const f32 mid[3] = {3, 4, 0}, near[3] = {0, 0, -2}, far[3] = {0, 0, 5};
  kind(0);
  EXPECT_EQ(VxFogAmount(mid), 0.0f) << "no weather, no fog";
  EXPECT_EQ(VxFogAmount(far), 0.0f);
  kind(1);
  EXPECT_FLOAT_EQ(VxFogAmount(mid), 128.0f / 255.0f);
  EXPECT_EQ(VxFogAmount(near), 0.0f);
  EXPECT_EQ(VxFogAmount(far), 1.0f);
  D_8031AA50[3][3] = 0;  // w' = 0
  EXPECT_EQ(VxFogAmount(mid), 0.0f);
  // A negative w' is treated like zero: the point gets no fog and no quotient is formed from it.
  D_8031AA50[3][3] = -1;
  EXPECT_EQ(VxFogAmount(mid), 0.0f);
}

TEST_F(VxFog, TintPerWeatherKind) {
  // For kind 1 the alpha is the blend weight. At 255 the light goes half way to the fog colour,
  // (255 + 100) / 2 = 177 = 0xB1, and the ambient reaches 0.8 of it, 80 = 0x50. At 0 both keep the
  // values of kind 0.
  const struct {
    s32 kind, fr, fg, fb, alpha;
    u32 light, ambient;
    u32 ramp[4];
  } cases[] = {
      {0, 0, 0, 0, 255, 0xFFFFCC00, 0x66667700, {0x3F3F3300, 0x7F7F6600, 0xBEBE9900, 0xFFFFCC00}},
      {3, 184, 184, 216, 64, 0xEDEDCF00, 0x73738700, {0xD0D0F000, 0xE0E0FF00, 0xF0F0FF00, 0xFFFFFF00}},
      {2, 96, 104, 112, 64, 0xD7D9B500, 0x3C414600, {0x35362D00, 0x6B6C5A00, 0xA0A28700, 0xD7D9B500}},
      {4, 0, 0, 0, 64, 0xDDEEFF00, HLV_BY_BUILD(0x3C393600u, 0x4C494600u),
       {0x22222200, 0x44444400, 0x66666600, 0xFFFFFF00}},
      {1, 100, 50, 0, 255, 0xB1986600, 0x50280000, {0x2C261900, 0x584C3300, 0x84724C00, 0xB1986600}},
      {1, 100, 50, 0, 0, 0xFFFFCC00, 0x66667700, {0x3F3F3300, 0x7F7F6600, 0xBEBE9900, 0xFFFFCC00}},
  };
  for (const auto& c : cases) {
    kind(c.kind);
    D_8028AB20 = c.fr, D_8028AB24 = c.fg, D_8028AB28 = c.fb, D_8028AB2C = c.alpha;
    // A marker no unit vector can contain, which shows whether the direction was written.
    D_8031B338[0] = D_8031B338[1] = D_8031B338[2] = 7;
    VxFrameTintSetup();
    const std::string what = "kind " + std::to_string(c.kind) + ", alpha " + std::to_string(c.alpha);
    EXPECT_EQ(D_8028AB58, c.light) << what;
    EXPECT_EQ(D_8028AB5C, c.ambient) << what;
    EXPECT_EQ(D_8028AB40[0], s32(c.light >> 24)) << what;
    EXPECT_EQ(D_8028AB4C[2], s32(c.ambient >> 8 & 0xFF)) << what;
    // Each ramp step is kept twice, as a packed word and with its red and blue bytes in separate
    // arrays, and the copies must agree.
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(D_8031B360[i], c.ramp[i]) << what << ", step " << i;
      EXPECT_EQ(D_8031B350[i], c.ramp[i] >> 24) << what;
      EXPECT_EQ(D_8031B358[i], c.ramp[i] >> 8 & 0xFF) << what;
    }
    if (c.kind == 4) {
      EXPECT_EQ(D_8031B338[0], 7.0f) << "kind 4 keeps its light direction";
    } else {
      // The direction is (15, 10, 20) brought to unit length, √725 = 26.93, so its first component
      // is 0.557.
      const f32 n = std::sqrt(15.0f * 15 + 10 * 10 + 20 * 20);
      EXPECT_NEAR(D_8031B338[0], 15 / n, 1e-6) << what;
      EXPECT_NEAR(D_8031B338[2], 20 / n, 1e-6) << what;
    }
  }
}

// ---- patches ----------------------------------------------------------------

constexpr u32 kList = 0x100000;

// Entry e matches B9 0000e0 / e and writes B9 00c0e0 / c << 8 | e in column c.
void fill_tables() {
  for (u32* t : {D_8028ABA8, D_8028AC68, D_8028AD28}) {
    // The tag marks which of the three tables a replacement came from: entry 0, column 2 of the
    // second one writes 0xB9120000.
    const u32 tag = t == D_8028ABA8 ? 0 : t == D_8028AC68 ? 0x10 : 0x20;
    for (u32 e = 0; e < 6; ++e) {
      // A row is four word pairs: the pair to match, then the replacements of columns 1 to 3.
      t[8 * e] = 0xB9000000u | e << 8, t[8 * e + 1] = e;
      for (u32 c = 1; c <= 3; ++c) t[8 * e + 2 * c] = 0xB9000000u | (tag | c) << 16 | e << 8, t[8 * e + 2 * c + 1] = c << 8 | e;
    }
  }
  // Two combiner tables, each of two pairs. In the first, a match on FC111111 is replaced by
  // FC333333; a match on either pair of the second arms the colour patch.
  D_8028AB88[0] = 0xFC111111, D_8028AB88[1] = 0x22222222, D_8028AB88[2] = 0xFC333333, D_8028AB88[3] = 0x44444444;
  D_8028AB98[0] = 0xFC555555, D_8028AB98[1] = 0x66666666, D_8028AB98[2] = 0xFC777777, D_8028AB98[3] = 0x88888888;
}
u32 word(u32 off) { return hlv_be32(hlv_rdram + off); }
u32 othermode(u32 e) { return 0xB9000000u | e << 8; }

TEST_F(VxFog, PatchColumnsPerKind) {
  fill_tables();
  const struct {
    s32 kind;
    u32 column;
  } cases[] = {{0, 1}, {1, 2}, {3, 2}, {2, 3}, {4, 3}};
  for (const auto& c : cases) {
    kind(c.kind);
    // Built anew for each kind, because the patch overwrites the list in place. The third command
    // has entry 1's first word but a different second word, so it must survive.
    dlist(kList).cmd(othermode(1), 1).cmd(othermode(4), 4).cmd(othermode(1), 2).end();
    EXPECT_EQ(VxDlRaceKindPatch(0x80000000u | kList, D_8028ABA8), 1) << "entry 4 matched";
    EXPECT_EQ(word(kList), 0xB9000000u | c.column << 16 | 1 << 8) << "kind " << c.kind;
    EXPECT_EQ(word(kList + 4), c.column << 8 | 1);
    EXPECT_EQ(word(kList + 12), c.column << 8 | 4);
    EXPECT_EQ(word(kList + 16), othermode(1)) << "both words must match";
  }
  kind(0);
  dlist(kList).cmd(othermode(2), 2).end();
  EXPECT_EQ(VxDlRaceKindPatch(0x80000000u | kList, D_8028ABA8), 0) << "entries 0-2 give 0";
  EXPECT_EQ(VxDlRaceKindPatch(0, D_8028ABA8), 0) << "no list";
}

TEST_F(VxFog, CombinerAndColourPatch) {
  fill_tables();
  // Each run needs a fresh list for the same reason. The second word of command n lies at 8n + 4,
  // so offsets 28 and 36 are the two armed colours and 52 is the one after the disarm.
  const auto list = [] {
    dlist(kList)
        .cmd(0xFA000000, 0x01020304)
        .cmd(0xFC111111, 0x22222222)  // replaced unless kind 2 or 4
        .cmd(0xFC777777, 0x88888888)  // arms the colour patch
        .cmd(0xFA000000, 0x01020304)
        .cmd(0xFB000000, 0x05060708)
        .cmd(0xFC000000, 0)           // disarms it
        .cmd(0xFB000000, 0x05060708)
        .end();
  };
  kind(3);
  list();
  // The patch clears this permission when it finishes, so it has to be set again before every call
  // that is to change colours.
  D_8028ADE8 = 1;
  VxDlRaceKindPatch(0x80000000u | kList, D_8028ABA8);
  EXPECT_EQ(word(kList + 4), 0x01020304u) << "not armed yet";
  EXPECT_EQ(word(kList + 8), 0xFC333333u);
  EXPECT_EQ(word(kList + 12), 0x44444444u);
  EXPECT_EQ(word(kList + 28), 0x60789000u);
  EXPECT_EQ(word(kList + 36), 0x8C9CA800u);
  EXPECT_EQ(word(kList + 52), 0x05060708u) << "disarmed";
  EXPECT_EQ(D_8028ADE8, 0) << "cleared at the end";

  list();
  D_8028ADE8 = 0;
  VxDlRaceKindPatch(0x80000000u | kList, D_8028ABA8);
  EXPECT_EQ(word(kList + 28), 0x01020304u) << "colour patch not allowed";

  kind(2);
  list();
  D_8028ADE8 = 1;
  VxDlRaceKindPatch(0x80000000u | kList, D_8028ABA8);
  EXPECT_EQ(word(kList + 8), 0xFC111111u) << "kind 2 keeps the combiner";
  EXPECT_EQ(word(kList + 28), 0x01020304u) << "only kind 3 patches colours";
}

TEST_F(VxFog, PatchWalkStopsAtTheCapAndTheImageEnd) {
  fill_tables();
  kind(0);
  // One command more than the cap and no end command, so nothing but the cap can stop the walk.
  for (u32 i = 0; i <= VX_PATCH_CAP; ++i) put32(kList + 8 * i, othermode(0)), put32(kList + 8 * i + 4, 0);
  EXPECT_EQ(VxDlRaceKindPatch(0x80000000u | kList, D_8028ABA8), 0);
  EXPECT_EQ(word(kList + 8 * (VX_PATCH_CAP - 1)), 0xB9010000u) << "the last command under the cap";
  EXPECT_EQ(word(kList + 8 * VX_PATCH_CAP), othermode(0)) << "past the cap";

  // Exactly two commands fit before the image ends, again without an end command.
  const u32 tail = HLV_RDRAM_SIZE - 16;
  for (u32 i = 0; i < 2; ++i) put32(tail + 8 * i, othermode(3)), put32(tail + 8 * i + 4, 3);
  EXPECT_EQ(VxDlRaceKindPatch(0x80000000u | tail, D_8028ABA8), 1) << "stops at the image's end";
  EXPECT_EQ(word(tail + 8), 0xB9010300u);
  // Four bytes remain where a command needs eight, so nothing is read and the result is 0.
  EXPECT_EQ(VxDlRaceKindPatch(0x80000000u | (HLV_RDRAM_SIZE - 4), D_8028ABA8), 0) << "half a command left";
}

TEST_F(VxFog, FlagsApplyToTrackInstancesAndCars) {
  fill_tables();
  constexpr u32 kInst = 0x300000, kModel = 0x310000;
  put32(kHdr + VX_TRACK_INST_TABLE, 0x80000000u | kInst);
  put32(kHdr + VX_TRACK_INST_COUNT, 3);
  for (u32 i = 0; i < 3; ++i) {
    const u32 dl = kList + 0x100 * i;
    put32(kInst + VX_INST_REC * i + VX_INST_DL, 0x80000000u | dl);
    dlist(dl).cmd(othermode(i == 2 ? 1 : 5), 0).cmd(0xFC555555, 0x66666666).cmd(0xFA000000, 1).end();
    // Fills in the second word that the builder left at 0; without it the first command would not
    // match its table entry.
    put32(dl + 4, i == 2 ? 1 : 5);
  }
  put8(kInst + VX_INST_REC + VX_INST_FLAGS, 4);  // instance 1: no colour patch, not patched at all
  // Cars: car 0 without a model, car 1 fading with one list of each group.
  D_8028B7F4 = 2;
  // Car 0 keeps a model of 0 and has to be passed over without its lists being followed.
  D_8031B760[1].model = 0x80000000u | kModel;
  D_8031B760[1].fade = 2;
  put32(kModel + 40 * 2 + 24 + 4 * 9, 0x80000000u | (kList + 0x400));  // level 2, last list
  put32(kModel + 12 * 1 + 196, 0x80000000u | (kList + 0x500));         // level 1, third extra list
  dlist(kList + 0x400).cmd(othermode(0), 0).end();
  dlist(kList + 0x500).cmd(othermode(0), 0).end();

  D_8028B940 = 1;
  // Sets the flags, then patches the instances and both groups of car lists, each from its own
  // table, as the tags 0x00, 0x10 and 0x20 in the results show.
  VxRaceSetKind(3);
  EXPECT_TRUE(D_8028AA78 && D_8028AA84 && !D_8028AA80 && !D_8028AA8C);
  EXPECT_EQ(word(kList), 0xB9020500u) << "instance 0, column 2";
  // The patch's result of 1 is stored as bit 8 of the instance's flags; entry 1 yields 0 and
  // leaves the bit clear.
  EXPECT_EQ(hlv_rdram[kInst + VX_INST_FLAGS], 8) << "entry 5 matched";
  // Offset 20 is the colour after the FC555555 combiner, which armed the patch.
  EXPECT_EQ(word(kList + 20), 0x60789000u) << "colour patch on track 1";
  EXPECT_EQ(word(kList + 0x100), othermode(5)) << "instance 1 is skipped";
  EXPECT_EQ(hlv_rdram[kInst + VX_INST_REC + VX_INST_FLAGS], 4);
  EXPECT_EQ(word(kList + 0x200), 0xB9020100u);
  EXPECT_EQ(hlv_rdram[kInst + 2 * VX_INST_REC + VX_INST_FLAGS], 0) << "entry 1: no flag";
  EXPECT_EQ(word(kList + 0x400), 0xB9120000u) << "fading car: its own table";
  EXPECT_EQ(word(kList + 0x500), 0xB9220000u) << "fading car's extra lists";
  EXPECT_EQ(D_8028ADE8, 0);

  // Track 2 allows no colour patch; a huge count is held to the table's size.
  put32(kHdr + VX_TRACK_INST_COUNT, 0x7FFFFFFF);
  // Placed so that VX_INST_MAX records end exactly at the image's last byte; a walk that trusted
  // the count would run off it.
  put32(kHdr + VX_TRACK_INST_TABLE, 0x80000000u | (HLV_RDRAM_SIZE - VX_INST_REC * VX_INST_MAX));
  VxRaceSetKind(3);  // walks 2048 empty instances (no lists) without leaving the image
  put32(kHdr + VX_TRACK_INST_TABLE, 0x80000000u | kInst);
  put32(kHdr + VX_TRACK_INST_COUNT, 1);
  D_8028B940 = 2;
  // The earlier run changed this list, so it is rebuilt with its arming combiner; the colour
  // staying at 1 is then due to the track alone.
  dlist(kList).cmd(0xFC555555, 0x66666666).cmd(0xFA000000, 1).end();
  VxRaceSetKind(3);
  EXPECT_EQ(word(kList + 12), 1u) << "no colour patch on track 2";

  VxRaceSetKind(0);
  EXPECT_TRUE(!D_8028AA78 && !D_8028AA84);
  VxRaceSetKind(9);
  EXPECT_FALSE(D_8028AA78 || D_8028AA80 || D_8028AA84 || D_8028AA8C) << "other kinds clear the three";
}

}  // namespace
