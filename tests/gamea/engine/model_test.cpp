// Models and tracks: loading from packed cartridge files and relocation,
// the paint, vertex animation, model drawing with the scene-node walk and
// the start lights, and the menu turntable views.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_menu3d.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "platform/sdk/sdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_dl.h"
#include "tests/fixtures/gamea_model.h"
#include "tests/fixtures/packed_file.h"

using namespace HLV_NS;

namespace {

// Loads cars, generic models and tracks from packed files built in memory, then checks relocated
// pointers, animated vertices and emitted display-list commands. The fixtures build on one
// another: VxModels supplies the data file, VxTracks adds track records and scene nodes, VxDraw
// opens a frame and reads back its commands. Loading must come before animation or drawing, since
// both follow pointers that the loader turned into console addresses. Malformed files check that a
// bad count or pointer is reported and that memory outside the model stays as it was.
constexpr u32 kModel = 0x80200000;  // where generic models are loaded
constexpr s32 kKind = 4;

u8* at(u32 addr) { return hlv_ptr32_as<u8>(addr); }
// Loaded model data keeps the console's big-endian order, so it is read through this helper; be
// and bef take console addresses, not host pointers.
u32 be(u32 addr) { return hlv_be32(at(addr)); }
f32 bef(u32 addr) { return std::bit_cast<f32>(be(addr)); }
u8* kind_rec(s32 k) { return at(VX_KIND_TABLE + VX_KIND_REC * u32(k)); }
// Kind records hold words in host order, unlike model data, so a plain reference serves for both
// reading and writing.
s32& kind_s32(s32 k, u32 off) { return *reinterpret_cast<s32*>(kind_rec(k) + off); }
// A slot is 57224 bytes, so slot 2 starts 114448 bytes after slot 0.
u32 slot_addr(s32 s) { return VX_CAR_SLOT0 + u32(s) * VX_CAR_SLOT; }

class VxModels : public Engine {
 protected:
  std::vector<u8> file_ = std::vector<u8>(0x40000, 0);
  // Next free offset in file_, kept a multiple of 16. Starting at 0x100 keeps offset 0 unused.
  u32 next_ = 0x100;

  void SetUp() override {
    Engine::SetUp();
    hlv_romdata = file_.data();
    hlv_romdata_end = file_.data() + file_.size();
    hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
    // Engine globals outlive a fixture, so values left by an earlier test are put back before the
    // next one loads anything.
    D_80272D40 = D_80272D44 = 0;
    D_80368AC0 = D_80368AC4 = nullptr;
    D_8028B940 = 0;
    D_8026FF54[0] = nullptr;
  }
  void TearDown() override { hlv_romdata = hlv_romdata_end = nullptr; }

  // Bytes placed in the data file; their cartridge offset.
  u32 cart(const std::vector<u8>& bytes) {
    const u32 off = next_;
    std::memcpy(&file_[off], bytes.data(), bytes.size());
    // Rounds up to 16: 100 bytes placed at 0x100 end at 0x164, and the next file starts at 0x170.
    next_ = (off + u32(bytes.size()) + 15) & ~15u;
    return HLV_CART_BASE + off;
  }
  // Sets only the file address and the present flag; the unpacked size is filled in by the first
  // install.
  void car_kind(s32 k, const std::vector<u8>& model) {
    kind_s32(k, VX_KIND_ROM) = s32(cart(packed_file(model)));
    kind_s32(k, VX_KIND_PRESENT) = 1;
  }
};

}  // namespace

// ---- car models -------------------------------------------------------------

TEST_F(VxModels, CarModelInSlotZeroIsUnchangedAndInSlotTwoMovesEveryInternalPointer) {
  const std::vector<u8> car = car_model_file();
  car_kind(kKind, car);
  EXPECT_TRUE(VxCarModelPresent(kKind));
  EXPECT_FALSE(VxCarModelPresent(kKind + 1));
  // Kind 13 lies past the table and must be answered without reading a record there.
  EXPECT_FALSE(VxCarModelPresent(13));
  VxCarModelInstall(0, kKind, nullptr);
  // The size stored here is what a later install from a source block copies, so an install from
  // the cartridge has to come first.
  EXPECT_EQ(kind_s32(kKind, VX_KIND_SIZE), s32(CAR_BYTES));
  EXPECT_EQ(D_8031B238[0], kKind);
  // The file is linked for slot 0, where the distance to move is zero, so the bytes must match
  // exactly.
  EXPECT_EQ(0, std::memcmp(at(slot_addr(0)), car.data(), car.size()));

  VxCarModelInstall(2, kKind, nullptr);
  EXPECT_EQ(D_8031B238[2], kKind);
  // Pointers in the file are based on slot 0 (S). In slot 2 those that point into the model grow
  // by d = 2 x 57224.
  const u32 A = slot_addr(2), S = CAR_SLOT0, d = 114448;
  ASSERT_EQ(A - S, d);
  // The material count sits directly before the table pointer and must not be shifted with it.
  EXPECT_EQ(be(A + 16), CAR_MATERIALS);
  EXPECT_EQ(be(A + 20), S + d + CAR_MAT);
  // The three list pointers are 40 bytes apart in the header and the lists 0x40 bytes apart in the
  // model. Within a list only vertex and texture image addresses are shifted.
  for (u32 g = 0; g < 3; ++g) {
    const u32 l = A + CAR_LIST + 0x40 * g;
    EXPECT_EQ(be(A + 24 + 40 * g), S + d + CAR_LIST + 0x40 * g) << g;
    EXPECT_EQ(be(l + 4), S + d + CAR_VERTS) << "vertex command";
    EXPECT_EQ(be(l + 12), S + d + CAR_TEXELS) << "texture image command";
    EXPECT_EQ(be(l + 20), S + 0x10) << "a call word is not moved";
    EXPECT_EQ(be(l + 28), CAR_OUTSIDE);
    EXPECT_EQ(be(l + 44), S + 0x20) << "the walk stops at the end command";
  }
  // An address outside the model belongs to something that did not move with the slot, so it is
  // kept.
  EXPECT_EQ(be(A + 28), CAR_OUTSIDE);
  EXPECT_EQ(be(A + 188), S + d + CAR_OPT);
  EXPECT_EQ(be(A + CAR_OPT + 4), S + d + CAR_VERTS + 16);
  EXPECT_EQ(be(A + 144), S + d + 0x100);
  EXPECT_EQ(be(A + 148), 0x8000F000u);
  // Material entries are 36 bytes; the first word leads to the texels and the second to the
  // palette, and both move.
  for (u32 i = 0; i < CAR_MATERIALS; ++i) {
    EXPECT_EQ(be(A + CAR_MAT + 36 * i), S + d + CAR_TEXELS + 0x40 * i);
    EXPECT_EQ(be(A + CAR_MAT + 36 * i + 4), S + d + CAR_PAL + 0x20 * i);
  }
  EXPECT_EQ(be(A + 284), S + d + CAR_TABLE12);
  // Entry 5 holds a value that does not point into the model, which shows that the range is
  // checked entry by entry.
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(be(A + CAR_TABLE12 + 4 * i), i == 5 ? 0x12345678u : S + d + 0x10 * i);
  // These floats lie between relocated header words; shifting them would corrupt the numbers.
  EXPECT_EQ(bef(A + 176), 1.5f);
  EXPECT_EQ(bef(A + 184), 0.75f);

  // From a source block: the kind's size copied, then relocated for slot 1.
  VxCarModelInstall(1, kKind, car.data());
  // Slot 1 is one slot length from slot 0, so the shift is 57224 here.
  EXPECT_EQ(be(slot_addr(1) + 20), S + VX_CAR_SLOT + CAR_MAT);
  EXPECT_EQ(last_fatal(), "");
}

TEST_F(VxModels, CarModelsThatDoNotFitAreRefused) {
  // One byte more than a slot holds.
  std::vector<u8> big(VX_CAR_SLOT + 1, 0);
  car_kind(kKind, big);
  // The pattern covers the slot and 64 bytes beyond it, so the first byte written would show. The
  // kind recorded for the slot must survive the refusal as well.
  std::memset(at(slot_addr(3)), 0x5A, VX_CAR_SLOT + 64);
  D_8031B238[3] = 7;
  VxCarModelInstall(3, kKind, nullptr);
  EXPECT_EQ(last_fatal(), "Car 4 too big (57225 vs. 57224)");
  // The size is stored even though the install is refused, and that is why the copy from a source
  // block below is refused too.
  EXPECT_EQ(kind_s32(kKind, VX_KIND_SIZE), 57225);
  EXPECT_EQ(at(slot_addr(3))[0], 0x5A) << "nothing written";
  EXPECT_EQ(D_8031B238[3], 7);
  // The old message is cleared, so the same text below has to come from the second call.
  D_8028A88C[0] = nullptr;
  VxCarModelInstall(3, kKind, big.data());  // the stored size is too big for a copy too
  EXPECT_EQ(last_fatal(), "Car 4 too big (57225 vs. 57224)");
  EXPECT_EQ(at(slot_addr(3))[0], 0x5A);
  VxCarModelInstall(4, kKind, nullptr);  // no such slot
  VxCarModelInstall(0, 13, nullptr);     // no such kind

  // A material count past the slot stops at the slot's end.
  std::vector<u8> car = car_model_file();
  packed_put_be32(car, 16, 0x7FFFFFFF);
  car_kind(5, car);
  D_8028A88C[0] = nullptr;
  VxCarModelInstall(1, 5, nullptr);
  EXPECT_EQ(last_fatal(), "ERROR: car materials (2147483647) past the model");
  // The bad count is reported, but the install is still completed and the kind recorded.
  EXPECT_EQ(D_8031B238[1], 5);
}

TEST_F(VxModels, PaintWritesBothEntriesOfEachPairKeepingAlphaAndTheLightEntries) {
  car_kind(kKind, car_model_file());
  VxCarModelInstall(1, kKind, nullptr);
  const u32 A = slot_addr(1);
  u8* m = at(A);
  // The bytes from offset 272 are material indices used by the paint. Replacing the eighth means
  // that material 7 is no longer named and keeps its palette.
  m[272 + 7] = 200;  // an index past the material count is skipped
  VxEntPaintTexture(m, 31, 0, 0);
  // A palette is 0x20 bytes, 16 colours of two bytes; i picks the palette and e the colour.
  auto pal = [&](u32 i, u32 e) { return hlv_be16(at(A + CAR_PAL + 0x20 * i + 2 * e)); };
  // Red 31 goes to the top five bits: 31 << 11 is 0xF800, and the alpha bit already there makes
  // 0xF801.
  EXPECT_EQ(pal(0, 0), 0xF801) << "full colour, alpha bit kept";
  // The shade has half the red, rounded down: 15 << 11 = 0x7800.
  EXPECT_EQ(pal(0, 1), 0x7800) << "shade";
  EXPECT_EQ(pal(CAR_FLAT_MAT, 0), 0x0001) << "not colour-indexed";
  EXPECT_EQ(pal(7, 0), 0x0001) << "its index was replaced by one past the table";
  // The sixth pair names the head- and rear-light textures: their first two
  // entries are painted, the light entries are left to the car drawing.
  for (u32 i : {10u, 11u}) {
    EXPECT_EQ(pal(i, 0), 0xF801);
    for (u32 e = 12; e < 16; ++e) EXPECT_EQ(pal(i, e), 0x1235);
  }

  // Five-bit colours widen to eight bits by repeating their top bits: 16 gives 128 + 4 = 0x84, 8
  // gives 64 + 2 = 0x42, and 31 gives 0xFF.
  VxEntPaintTexture(m, 31, 16, 8);
  VxVehicle car{};
  VxCarColourFromModel(&car, m);
  EXPECT_EQ(car.rgb[0], 0xFF);
  EXPECT_EQ(car.rgb[1], 0x84);
  EXPECT_EQ(car.rgb[2], 0x42);
}

// ---- generic models ---------------------------------------------------------

TEST_F(VxModels, GenericModelLoadRelocatesAnimationAndLists) {
  model_spec spec;
  spec.parts = {model_part_spec{}, model_part_spec{}};
  // The second part has no list, so its zero must stay zero instead of turning into the model's
  // own address.
  spec.parts[1].list = false;
  spec.keys = {{0, {}, {}}, {1, {}, {}}};
  model_layout L;
  const std::vector<u8> bytes = model_file(spec, &L);
  ASSERT_EQ(VxModelLoad(kModel, cart(packed_file(bytes))), L.size);
  const u32 A = kModel;
  // Generic files store offsets from their own start, and loading adds the load address. The chain
  // runs from the header to the table, from there to the channel, and on to its vertices and keys.
  EXPECT_EQ(be(A + 4), A + L.anim);
  EXPECT_EQ(be(A + L.anim), 1u);
  EXPECT_EQ(be(A + L.anim + 4), A + L.channel);
  EXPECT_EQ(be(A + L.channel + 4), A + L.verts);
  EXPECT_EQ(be(A + L.channel + 8), A + L.verts + 16);
  EXPECT_EQ(be(A + L.channel + 32), A + L.keys);
  EXPECT_EQ(be(A + L.channel + 36), A + L.keys + 24);
  EXPECT_EQ(be(A + 8), A + L.lists);
  EXPECT_EQ(be(A + 28), 0u) << "a part without a list keeps 0";
  EXPECT_EQ(be(A + L.lists + 4), A + L.verts);
  EXPECT_EQ(be(A + L.lists + 12), A + L.verts + 16);
  EXPECT_EQ(be(A + L.lists + 20), MODEL_OUTSIDE) << "console addresses stay";

  // Without an animation table the lists are still relocated; a raw read
  // relocates the same way.
  spec.keys.clear();
  const std::vector<u8> plain = model_file(spec, &L);
  const u32 rom = cart(plain);
  // The raw read takes the file's start and end on the cartridge and returns the size, here for
  // bytes that were never packed.
  ASSERT_EQ(VxModelReadRaw(kModel + 0x1000, rom, rom + u32(plain.size())), L.size);
  EXPECT_EQ(be(A + 0x1000 + 4), 0u);
  EXPECT_EQ(be(A + 0x1000 + 8), A + 0x1000 + L.lists);
  EXPECT_EQ(be(A + 0x1000 + L.lists + 4), A + 0x1000 + L.verts);
  EXPECT_EQ(last_fatal(), "");
}

TEST_F(VxModels, GenericModelCountsAreCheckedAgainstTheModel) {
  model_spec spec;
  spec.keys = {{0, {}, {}}, {1, {}, {}}};
  model_layout L;
  std::vector<u8> bytes = model_file(spec, &L);
  // The pointers of 100000 keys would run far beyond the file, so the count has to be refused
  // before the first one is moved.
  packed_put_be32(bytes, L.channel + 12, 100000);  // keys
  ASSERT_EQ(VxModelLoad(kModel, cart(packed_file(bytes))), L.size);
  EXPECT_EQ(last_fatal(), "ERROR: animation channel 0: 100000 keys past the model");
  // Still the plain offset from the file; the damage is confined to the channel, and part lists
  // are relocated as usual.
  EXPECT_EQ(be(kModel + L.channel + 32), L.keys) << "no key moved";
  EXPECT_EQ(be(kModel + 8), kModel + L.lists) << "the parts still are";

  bytes = model_file(spec, &L);
  // Four bytes for each of this many channels no longer fit in 32 bits, so a size check done in 32
  // bits would see a wrapped value.
  packed_put_be32(bytes, L.anim, 0xFFFFFFF0u);  // channels
  packed_put_be32(bytes, 0, 1000);              // parts
  D_8028A88C[0] = nullptr;
  ASSERT_EQ(VxModelLoad(kModel, cart(packed_file(bytes))), L.size);
  EXPECT_EQ(last_fatal(), "ERROR: model parts (1000) past the model");
  // With a refused part count, no list offset is touched.
  EXPECT_EQ(be(kModel + 8), L.lists);

  // A list without an end command stops at the model's end.
  bytes = model_file(spec, &L);
  // The end command becomes one more vertex command. Memory behind the model is filled with the
  // same command byte, so a walk that ran on would find more to relocate there.
  packed_put_be32(bytes, L.lists + 24, 0x04000000u);
  packed_put_be32(bytes, L.lists + 28, 0x10);
  std::memset(at(kModel + L.size), 0x04, 64);
  ASSERT_EQ(VxModelLoad(kModel, cart(packed_file(bytes))), L.size);
  // The last command inside the model is still relocated, from 0x10 to the load address plus 0x10.
  EXPECT_EQ(be(kModel + L.lists + 28), kModel + 0x10);
  EXPECT_EQ(be(kModel + L.size + 4), 0x04040404u) << "nothing past the model";
}

// The animation writes its channels and their vertices: a table, a channel
// or a vertex run outside the model is dropped at load, and nothing outside
// the model changes when it plays.
TEST_F(VxModels, AnimationOutsideItsModelIsDropped) {
  model_spec spec;
  spec.keys = {{0, {{5, 5, 5}, {5, 5, 5}}, {}}, {1, {{9, 9, 9}, {9, 9, 9}}, {}}};
  spec.now = 0.5f;
  model_layout L;
  // Built once just for the layout, because the edits below need its offsets.
  model_file(spec, &L);
  // A foreign table and channel at MODEL_OUTSIDE, naming the vertices there.
  const u32 far = MODEL_OUTSIDE, far_ch = far + 8, far_vtx = far + 0x100;
  // One word at offset at is replaced by value. table_kept tells whether only the channel's entry
  // is cleared or the model loses its whole table.
  struct edit {
    const char* what;
    u32 at, value;
    const char* fatal;
    bool table_kept;
  };
  // Two vertices take 32 bytes, so a run starting 16 bytes before the model's end is half outside
  // and is refused as a whole.
  const edit cases[] = {
      {"vertices at a console address", L.channel + 4, far_vtx, "ERROR: animation channel 0: 2 vertices outside the model", true},
      {"vertices past the model's end", L.channel + 4, L.size - 16, "ERROR: animation channel 0: 2 vertices outside the model", true},
      {"a channel at a console address", L.anim + 4, far_ch, "ERROR: animation channel 0 outside the model", true},
      {"a channel past the model's end", L.anim + 4, L.size, "ERROR: animation channel 0 outside the model", true},
      {"a table at a console address", 4, far, "ERROR: model animation table (0 channels) past the model", false},
  };
  for (const edit& c : cases) {
    std::memset(at(far), 0, 0x200);
    // The foreign table is complete and playable: one channel, valid keys and vertices outside the
    // model. If the loader let such an address through, the update would really write there and
    // the comparison would fail.
    hlv_put_be32(at(far), 1);
    hlv_put_be32(at(far + 4), far_ch);
    // A channel is 32 bytes followed by a pointer for each key, two here.
    std::memcpy(at(far_ch), model_file(spec).data() + L.channel, 32 + 4 * 2);
    hlv_put_be32(at(far_ch + 4), far_vtx);
    hlv_put_be32(at(far_ch + 32), kModel + L.keys);
    hlv_put_be32(at(far_ch + 36), kModel + L.keys + 24);
    std::vector<u8> bytes = model_file(spec);
    packed_put_be32(bytes, c.at, c.value);
    D_8028A88C[0] = nullptr;
    ASSERT_EQ(VxModelLoad(kModel, cart(packed_file(bytes))), L.size) << c.what;
    EXPECT_EQ(last_fatal(), c.fatal) << c.what;
    if (c.table_kept) {
      EXPECT_EQ(be(kModel + L.anim + 4), 0u) << c.what << ": the channel's entry is cleared";
    }
    EXPECT_EQ(be(kModel + 4), c.table_kept ? kModel + L.anim : 0u) << c.what;
    // Taken after loading and before playing, so a difference can only come from the update.
    std::vector<u8> before(at(far), at(far) + 0x200), tail(at(kModel + L.size), at(kModel + L.size) + 64);
    D_8028AAD8 = 0.25f;
    VxAnimUpdate(at(kModel));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), at(far))) << c.what << ": nothing outside changed";
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), at(kModel + L.size))) << c.what;
  }
}

// A table that names one channel over and over stops after a bounded amount
// of work in one update.
TEST_F(VxModels, AnimationWorkOfOneUpdateIsBounded) {
  model_spec spec;
  spec.keys = {{0, {}, {}}, {1, {}, {}}};
  spec.end = 1;
  model_layout L;
  ASSERT_EQ(VxModelLoad(kModel, cart(packed_file(model_file(spec, &L)))), L.size);
  // 300000 entries naming one channel would cost 1200000 vertices and keys at four per entry, more
  // than the 1048576 allowed in an update.
  constexpr u32 kTable = 0x80400000, kEntries = 300000;
  hlv_put_be32(at(kTable), kEntries);
  for (u32 i = 0; i < kEntries; ++i) hlv_put_be32(at(kTable + 4 + 4 * i), kModel + L.channel);
  // Put in after loading, because the loader drops a table outside the model.
  hlv_put_be32(at(kModel + 4), kTable);
  D_8028AAD8 = 1;
  VxAnimUpdate(at(kModel));
  // The channel advances by 1 each time it is played, so its time counts the plays: 1048576 / 4 =
  // 262144.
  EXPECT_EQ(bef(kModel + L.channel + 28), 262144.0f) << "2 vertices and 2 keys a channel, 1 << 20 in all";
  EXPECT_EQ(last_fatal(), "ERROR: model animation past 1048576 vertices and keys");
}

// ---- animation --------------------------------------------------------------

namespace {
// Vertex 0 sits at (x, x + 1, -x) and vertex 1 at (2x, 0, 0), so mixing up axes or vertices
// changes the result. The byte triples carry e in vertex 0 and -e in vertex 1.
model_key key(f32 t, s16 x, s8 e) { return {t, {{x, s16(x + 1), s16(-x)}, {s16(2 * x), 0, 0}}, {{e, 0, 0}, {0, 0, s8(-e)}}}; }
}  // namespace

TEST_F(VxModels, AnimationCases) {
  // The time step is added first, or taken away when playing backward, then the time is brought
  // into range and the keys blended. Ping-pong: 2 + 0.5 = 2.5 turns back to 1.5, three quarters of
  // the span, so x = 75. With three keys, time 2 lies halfway between 1 and 3, so x = 200. Playing
  // once leaves the time running on to 6.5 while the last key is held.
  const struct {
    const char* what;
    std::vector<model_key> keys;
    u8 play;
    f32 start, end, now, dt;
    s16 x;        // vertex 0's x after the update
    s8 e;         // vertex 0's byte 12
    f32 t;        // the channel's time after it
    u8 backward;  // the backward bit after it
  } cases[] = {
      {"two keys, a quarter in", {key(0, 0, 0), key(2, 100, 40)}, 0, 0, 2, 0, 0.5f, 25, 10, 0.5f, 0},
      {"negative steps floor", {key(0, 0, 0), key(2, -100, -40)}, 0, 0, 2, 0, 0.5f, -25, -10, 0.5f, 0},
      {"three keys, second span", {key(0, 0, 0), key(1, 100, 0), key(3, 300, 0)}, 0, 0, 3, 1, 1, 200, 0, 2, 0},
      {"before the start: key 0", {key(0, 7, 3), key(2, 100, 0)}, 0, 1, 2, 0, 0.5f, 7, 3, 0.5f, 0},
      {"once: stops on the last key", {key(0, 0, 0), key(2, 100, 40)}, 0, 0, 2, 1.5f, 5, 100, 40, 6.5f, 0},
      {"loop wraps 2.5 to 0.5", {key(0, 0, 0), key(2, 100, 40)}, 1, 0, 2, 2, 0.5f, 25, 10, 0.5f, 0},
      {"loop wraps many spans", {key(0, 0, 0), key(2, 100, 40)}, 1, 0, 2, 0, 8.5f, 25, 10, 0.5f, 0},
      {"ping-pong turns back at 1.5", {key(0, 0, 0), key(2, 100, 40)}, 3, 0, 2, 2, 0.5f, 75, 30, 1.5f, 4},
      {"ping-pong past a round trip", {key(0, 0, 0), key(2, 100, 40)}, 3, 0, 2, 2, 2.5f, 25, 10, 0.5f, 0},
      {"backward, then forward at the start", {key(0, 0, 0), key(2, 100, 40)}, 7, 0, 2, 0.5f, 1, 25, 10, 0.5f, 0},
      {"backward past the end: unchanged", {key(0, 5, 0), key(2, 100, 40)}, 4, 0, 2, 3, 0.5f, 0, 0, 2.5f, 4},
      {"zero-length span: last key", {key(0, 0, 0), key(2, 100, 40)}, 1, 2, 2, 0, 5, 100, 40, 5, 0},
      {"one key: not played", {key(0, 9, 9)}, 0, 0, 2, 0, 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    model_spec spec;
    spec.keys = c.keys;
    spec.play = c.play, spec.start = c.start, spec.end = c.end, spec.now = c.now;
    model_layout L;
    ASSERT_EQ(VxModelLoad(kModel, cart(packed_file(model_file(spec, &L)))), L.size);
    D_8028AAD8 = c.dt;
    VxAnimUpdate(at(kModel));
    const u32 v = kModel + L.verts;
    EXPECT_EQ(s16(hlv_be16(at(v))), c.x) << c.what;
    EXPECT_EQ(s8(at(v)[12]), c.e) << c.what;
    EXPECT_EQ(bef(kModel + L.channel + 28), c.t) << c.what;
    // Byte 17 of the channel holds the play flags: the low two bits select the mode (0 once, 1
    // loop, 3 ping-pong) and bit 4 means backward.
    EXPECT_EQ(at(kModel + L.channel + 17)[0] & 4, c.backward) << c.what;
    // Vertex 1 is twice as far along x in the keys. Cases that leave the vertices alone, or give
    // zero, have nothing to compare.
    if (c.x && c.keys.size() > 1) {
      EXPECT_EQ(s16(hlv_be16(at(v + 16))), s16(2 * c.x)) << c.what << ": second vertex";
    }
  }
  EXPECT_EQ(last_fatal(), "");
}

TEST_F(VxModels, AnimationFlagsAndAKeySearchThatStaysInside) {
  model_spec spec;
  spec.keys = {key(0, 0, 0), key(2, 100, 40)};
  // Starts with the backward bit set, so the three mode calls can be seen to change the low bits
  // alone.
  spec.play = 4 | 2;
  spec.start = 0, spec.end = 2;
  model_layout L;
  VxModelLoad(kModel, cart(packed_file(model_file(spec, &L))));
  void* m = at(kModel);
  u8* fl = at(kModel + L.channel + 17);
  VxAnimSetOnce(m);
  EXPECT_EQ(*fl, 4) << "the backward bit is kept";
  VxAnimSetLoop(m);
  EXPECT_EQ(*fl, 5);
  VxAnimSetPingPong(m);
  EXPECT_EQ(*fl, 7);
  // A stored key index past the keys starts the search at 0.
  *fl = 0;
  // The channel remembers where its last key search ended. With only two keys, 999 would index far
  // outside them.
  hlv_put_be16(at(kModel + L.channel + 18), 999);
  D_8028AAD8 = 1;
  VxAnimUpdate(m);
  EXPECT_EQ(s16(hlv_be16(at(kModel + L.verts))), 50);
  // Equal key times give a fraction of 0 (a search started past the key).
  spec.keys = {key(0, 0, 0), key(1, 50, 0), key(1, 80, 0), key(2, 100, 0)};
  spec.play = 0;
  VxModelLoad(kModel, cart(packed_file(model_file(spec, &L))));
  // Key 2 at time 1 is already past 0.5, so the span ends there and begins at key 1, also at time
  // 1. Its length is zero and key 1's 50 is used; a search from key 0 would have given 25.
  hlv_put_be16(at(kModel + L.channel + 18), 2);
  D_8028AAD8 = 0.5f;
  VxAnimUpdate(m);
  EXPECT_EQ(s16(hlv_be16(at(kModel + L.verts))), 50);
  fl = at(kModel + L.channel + 17);
  // A time far past the span of a loop ends.
  hlv_put_be32(at(kModel + L.channel + 28), std::bit_cast<u32>(1e30f));
  *fl = 1;
  // At 1e30 a float does not change when 2 is subtracted, so wrapping by repeated subtraction
  // would never finish. The time must still come back below the end of the loop.
  VxAnimUpdate(m);
  EXPECT_LT(bef(kModel + L.channel + 28), 2.0f);
}

// ---- tracks -----------------------------------------------------------------

namespace {
// A uniform scale with a translation of (1, 2, 3) in the last row, which must not count towards
// the scale.
std::array<f32, 16> scaled(f32 s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 1, 2, 3, 1}; }
}  // namespace

class VxTracks : public VxModels {
 protected:
  u8* info(s32 t) { return D_80270854 + VX_TRACK_INFO * u32(t); }
  void set(s32 t, u32 off, u32 v) { *reinterpret_cast<u32*>(info(t) + off) = v; }
  // Fills a track record with a packed track and two extra blocks. Heads and bodies have different
  // fill bytes (0x11 and 0x22, 0x33 and 0x44), so data copied to the wrong buffer is recognised.
  void track(s32 t, const track_spec& spec, u32 body1 = 16, u32 body2 = 16) {
    // The number of tracks; indices from 8 on count as absent.
    D_8028AE04 = 8;
    set(t, VX_TI_ROM, cart(packed_file(track_file(spec))));
    set(t, VX_TI_PRESENT, 1);
    std::array<u8, 32> h1{}, h2{};
    h1.fill(0x11), h2.fill(0x22);
    set(t, VX_TI_BLOCK1, cart(track_block(h1, std::vector<u8>(body1, 0x33))));
    set(t, VX_TI_BLOCK2, cart(track_block(h2, std::vector<u8>(body2, 0x44))));
  }
  // Nodes are numbered from 1 and take 0x20 bytes. The tests use byte 17 for the kind, byte 22 for
  // the mark and byte 23 for the skip bit.
  u8* node(u32 n) { return at(TRACK_ADDR + TRACK_NODE + 0x20 * (n - 1)); }
};

TEST_F(VxTracks, LoadUnpacksBlocksScalesInstancesAndWalksTheScene) {
  track_spec spec;
  std::array<f32, 16> rot = scaled(1);
  rot[0] = 0, rot[1] = 2, rot[4] = -2, rot[5] = 0;  // turned a quarter, scale 2
  spec.instances = {scaled(2), rot, scaled(0), scaled(1)};
  track(3, spec);
  EXPECT_TRUE(VxTrackIsPresent(3));
  EXPECT_FALSE(VxTrackIsPresent(2));
  EXPECT_FALSE(VxTrackIsPresent(8)) << "past the count";
  // Preset to something other than -1, so the values checked below must come from the load.
  D_8028AA7C = D_8028AA88 = 5;
  D_8028B940 = 3;
  VxTrackLoad(3);
  EXPECT_EQ(last_fatal(), "");
  const u32 rom = *reinterpret_cast<u32*>(info(3) + VX_TI_ROM);
  EXPECT_EQ(D_8028A87C, rom);
  EXPECT_EQ(D_8028A880, rom + u32(packed_file(track_file(spec)).size()));
  EXPECT_EQ(D_8028AA7C, -1);
  EXPECT_EQ(D_8028AA88, -1);
  EXPECT_EQ(D_80373EB0[31], 0x11);
  EXPECT_EQ(D_803736B0[15], 0x33);
  EXPECT_EQ(D_803746D0[0], 0x22);
  EXPECT_EQ(D_80373ED0[0], 0x44);
  // An instance is 84 bytes: a 4 x 4 matrix, the inverse of its scale at offset 64 and flags at
  // offset 76.
  const u32 inst = TRACK_ADDR + TRACK_INST;
  // Scale 2 is stored as its inverse, 1 / 2.
  EXPECT_EQ(bef(inst + 64), 0.5f);
  EXPECT_EQ(at(inst + 76)[0], 0x20);
  // The quarter turn puts the 2 off the diagonal, but the row length is still 2, so the inverse is
  // 0.5. Only the flag for a pure scale is missing.
  EXPECT_EQ(bef(inst + 84 + 64), 0.5f);
  EXPECT_EQ(at(inst + 84 + 76)[0], 0) << "rotated: not a scalar";
  // A zero scale has no inverse, so the field is left alone instead of being divided into.
  EXPECT_EQ(bef(inst + 168 + 64), 0.0f) << "zero length: left";
  EXPECT_EQ(at(inst + 252 + 76)[0], 0x20);
  // The scene walk on track 3 turned kind 2 into 0 and left no marks.
  EXPECT_EQ(node(1)[17], 0);
  EXPECT_EQ(node(3)[17], 0);
  EXPECT_EQ(node(2)[17], 1);
  for (u32 n = 1; n <= 3; ++n) EXPECT_EQ(node(n)[22], 0) << n;

  // On another track only the marks change, and they are cleared again.
  D_8028B940 = 4;
  VxTrackLoad(3);
  // Kind 2 survives here, while the same load with track 3 selected changed it to 0.
  EXPECT_EQ(node(1)[17], 2);
  EXPECT_EQ(node(1)[22], 0);
}

TEST_F(VxTracks, LoadRefusals) {
  track_spec spec;
  spec.instances = {scaled(2)};
  // Too big: refused before anything is written.
  D_8028AE04 = 8;
  // The header alone is enough, since the unpacked size in its second word already makes the load
  // refuse.
  std::vector<u8> head(16, 0);
  packed_put_be32(head, 0, 16);
  packed_put_be32(head, 4, VX_TRACK_MAX + 1);
  set(0, VX_TI_ROM, cart(head));
  std::memset(at(TRACK_ADDR), 0x77, 64);
  VxTrackLoad(0);
  EXPECT_EQ(last_fatal(), "Track 0 too big (1512449 vs. 1512448)");
  EXPECT_EQ(at(TRACK_ADDR)[0], 0x77);

  // Extra bodies that pass their 2,048 bytes are not unpacked.
  track(1, spec, VX_TRACK_EXTRA + 1, VX_TRACK_EXTRA);
  // Cleared because loads in earlier tests left bytes of the same pattern in these buffers.
  std::memset(D_803736B0, 0, 4096);
  D_8028A88C[0] = nullptr;
  VxTrackLoad(1);
  EXPECT_EQ(last_fatal(), "Track block too big (2049 vs. 2048)");
  EXPECT_EQ(D_803736B0[0], 0);
  // An oversized body costs only itself: its head and the whole second block are still loaded.
  EXPECT_EQ(D_80373EB0[0], 0x11) << "the head is still read";
  EXPECT_EQ(D_80373ED0[2047], 0x44) << "the second fits exactly";
  EXPECT_EQ(D_803746D0[32], 0) << "and nothing is written past it";

  // Instance counts and header sizes stop the load before the instances.
  const struct {
    u32 header;
    s64 count;
    const char* msg;
  } bad[] = {{560, 2049, "ERROR: instances (2049) > MAX_INSTANCES (2048)"},
             {561, 1, "ERROR: Track header size mismatch! (561!=560)"}};
  // Both cases are caught before the instance pass, so the inverse scale stays 0 where a finished
  // load would have written 0.5.
  for (const auto& b : bad) {
    spec.header_size = b.header, spec.instance_count = b.count;
    track(2, spec);
    D_8028A88C[0] = nullptr;
    VxTrackLoad(2);
    EXPECT_EQ(last_fatal(), b.msg);
    EXPECT_EQ(bef(TRACK_ADDR + TRACK_INST + 64), 0.0f) << b.msg;
  }
}

TEST_F(VxTracks, SceneWalkSkipsMarksOnceAndStopsOnLoops) {
  track_spec spec;
  track(3, spec);
  D_8028B940 = 8;
  VxTrackLoad(3);
  const u32 root = TRACK_ADDR + TRACK_ROOT;
  // The mark pass alone: every reachable node marked once (node 3 is reached
  // twice), a node with the skip bit and its children untouched.
  node(2)[23] = 1;
  node(1)[17] = 2;
  node(3)[17] = 2;
  // Node 3 can be reached by two ways, and the mark is what stops a second visit. The clear pass
  // has to follow from the same root, or the next mark pass would take these nodes as already
  // done.
  VxNodeMarkPass(root);
  EXPECT_EQ(node(1)[22], 0x80);
  EXPECT_EQ(node(3)[22], 0x80);
  EXPECT_EQ(node(2)[22], 0);
  EXPECT_EQ(node(3)[17], 0);
  VxNodeClearMarkPass(root);
  EXPECT_EQ(node(1)[22] | node(3)[22] | at(root)[22], 0);
  EXPECT_EQ(last_fatal(), "");

  // A sibling chain that loops ends with a report.
  node(2)[23] = 0;
  // The word at offset 4 links to the next sibling. Node 2 now leads back to node 1, so following
  // the chain would never reach its end.
  hlv_put_be32(node(2) + 4, TRACK_ADDR + TRACK_NODE);
  VxScenePassRun();
  EXPECT_EQ(last_fatal(), "ERROR: scene nodes loop or nest too deep");
  // A chain of 100 children nests too deep.
  D_8028A88C[0] = nullptr;
  const u32 chain = 0x80300000;
  // The first word of a node links to its child, so node i leads to node i + 1, and only the last
  // holds 0.
  for (u32 i = 0; i < 100; ++i) put32((chain & 0x7FFFFF) + 32 * i, i < 99 ? chain + 32 * (i + 1) : 0);
  VxNodeMarkPass(chain);
  EXPECT_EQ(last_fatal(), "ERROR: scene nodes loop or nest too deep");
}

// ---- drawing ----------------------------------------------------------------

class VxDraw : public VxTracks {
 protected:
  // Start of the commands not yet looked at, inside the frame's display list.
  u8* mark_ = nullptr;
  void SetUp() override {
    VxTracks::SetUp();
    D_80271D98 = 0;
    D_8028AA48 = 0;
    D_8028A8A8 = D_8028A8AC = 0;
    // Four distinct colours, so the one a part picks can be told from the others.
    for (u32 i = 0; i < 4; ++i) D_80271D9C[i] = 0x10203000u * (i + 1);
    // Opens the display list that the draw calls write into; mark_ can only be taken after it.
    VxFrameBegin(0);
    mark_ = static_cast<u8*>(D_8028A858[0]);
  }
  // Returns the commands written since the last call and moves the mark, so consecutive draws are
  // examined separately. A call that ignores the result just discards them.
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
  // A model with parts: the first in the second sweep, a part without a list.
  model_layout model(u32 addr, std::vector<model_part_spec> parts) {
    model_spec spec;
    spec.parts = parts;
    model_layout L;
    VxModelLoad(addr, cart(packed_file(model_file(spec, &L))));
    return L;
  }
};

namespace {
bool has(const cmds& c, cmd x) { return std::find(c.begin(), c.end(), x) != c.end(); }
// Returns the length of the list when nothing matches, so callers compare with size() before using
// the index.
size_t find(const cmds& c, cmd x, size_t from = 0) {
  for (size_t i = from; i < c.size(); ++i)
    if (c[i] == x) return i;
  return c.size();
}
}  // namespace

TEST_F(VxDraw, ModelDrawSweepsStatesAndTheOneShotDepthSwitch) {
  model_part_spec late, lit, none;
  // The first part carries the flag for the second sweep and is listed first on purpose: file
  // order and draw order then differ.
  late.flags = 8 | 0x80;
  lit.light = 4, lit.flags = 4 | 2;
  none.list = false;
  const model_layout L = model(kModel, {late, lit, none});
  D_8028AA48 = 1;
  D_80271D98 = 1;
  f32 m[4][4];
  sdk::guScaleF(m, 1, 1, 1);
  VxModelDraw(at(kModel), m);
  const cmds c = emitted();
  ASSERT_GT(c.size(), 30u);
  EXPECT_EQ(c[0], (cmd{0xE7000000, 0}));
  // Without the switch the same command ends in 0x38. The missing bits 0x30 are depth compare and
  // depth update.
  EXPECT_EQ(c[2], (cmd{0xB900031D, 0x0C192008})) << "without depth";
  EXPECT_EQ(D_80271D98, 0);
  EXPECT_EQ(c[18], (cmd{0xB7000000, 0x000A2205}));
  EXPECT_EQ(c[19].w0, 0x03840010u);
  EXPECT_EQ(c[20].w0, 0x03820010u);
  EXPECT_EQ(c[20].w1, c[19].w1 + 16);
  EXPECT_EQ(c[21].w0, 0x01040040u);
  // The part lists are 32 bytes apart, so the second part's list starts at the lists' offset plus
  // 32.
  const size_t lit_dl = find(c, {0x06000000, kModel + L.lists + 32});
  const size_t late_dl = find(c, {0x06000000, kModel + L.lists});
  ASSERT_LT(lit_dl, c.size());
  ASSERT_LT(late_dl, c.size());
  EXPECT_LT(lit_dl, late_dl) << "the second sweep comes after";
  EXPECT_EQ(find(c, {0x06000000, kModel + L.lists + 64}), c.size()) << "no list, no draw";
  // The third colour from the set-up, 3 x 0x10203000 = 0x30609000.
  EXPECT_TRUE(has(c, {0xBC00200A, D_80271D9C[2]}));
  // Both culling bits are cleared first and then back-face culling alone is set, so no bit is left
  // over from an earlier part.
  EXPECT_TRUE(has(c, {0xB6000000, 0x00003000}));
  EXPECT_TRUE(has(c, {0xB7000000, 0x00002000}));
  EXPECT_TRUE(has(c, {0xBC00240A, 0x40404000}));
  // Smooth shading is switched off before this part's list and on again after it, so what is drawn
  // next is not flat by accident.
  EXPECT_EQ(c[late_dl - 4], (cmd{0xB6000000, 0x00000200})) << "flat";
  EXPECT_EQ(c[late_dl + 2], (cmd{0xB7000000, 0x00000200}));
  // The last command pops the model's matrix, leaving the matrix stack as the caller had it.
  EXPECT_EQ(c.back(), (cmd{0xBD000000, 0}));

  VxModelDraw(at(kModel), m);
  EXPECT_EQ(emitted()[2], (cmd{0xB900031D, 0x0C192038})) << "the switch was one-shot";

  // More parts than matrices left: nothing drawn.
  hlv_put_be32(at(kModel), 300);
  // The free count is worked out before the call, from the matrices already used in this frame.
  const std::string left = std::to_string(VX_MTX_SLOTS - 1 - D_8028DFB0);
  VxModelDraw(at(kModel), m);
  EXPECT_TRUE(emitted().empty());
  EXPECT_EQ(last_fatal(), "ERROR: model parts (300) > free matrices (" + left + ")");
}

TEST_F(VxDraw, ModelTreeThroughTheInterpreter) {
  model_part_spec late, first;
  late.flags = 8;
  // Moves this part 16 units along x, which tells the two triangles apart on screen.
  late.off[0] = 16;
  model(kModel, {late, first});
  // Both parts draw one triangle of a list of the test.
  const u32 kTri = 0x180000, kVtx = 0x181000, kId = 0x182000;
  put_vtx(kVtx, -32, -32, 0);
  put_vtx(kVtx + 16, 32, -32, 0);
  put_vtx(kVtx + 32, 0, 32, 0);
  dlist(kTri).vtx(0x80000000 | kVtx, 3, 0).tri1(0, 1, 2).end();
  // Part records are 20 bytes apart, which puts the two list pointers at offsets 8 and 28.
  hlv_put_be32(at(kModel + 8), 0x80000000 | kTri);
  hlv_put_be32(at(kModel + 28), 0x80000000 | kTri);
  // 64 units reach the edge of the screen, so one unit is 160 / 64 = 2.5 pixels across and 120 /
  // 64 = 1.875 down.
  f32 p[16] = {1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 1};
  put_mtx(kId, p);
  put_mtx(kId + 64, kIdent);
  VxEmit(0x01030040u, kId);
  VxEmit(0x01020040u, kId + 64);
  VxViewportSet(0, 0, 320, 240, 0);
  f32 m[4][4];
  sdk::guTranslateF(m, 0, 8, 0);
  VxModelDraw(at(kModel), m);
  // Ends the list by hand, because the frame is not closed before the interpreter runs over it.
  VxEmit(0xB8000000u, 0);
  interpret(hlv_addr32(mark_));
  // The back end gets each triangle in screen space (and its edge pass).
  std::vector<const rdr_call*> tris;
  // Lists of three vertices only, which leaves out the edge pass.
  for (const rdr_call* t : calls(OP_TRIS))
    if (t->v.size() == 3) tris.push_back(t);
  ASSERT_EQ(tris.size(), 2u);
  // The part without the flag first, moved by the model's matrix (8 up);
  // the other by its own offset too (16 across: 40 pixels).
  EXPECT_FLOAT_EQ(tris[0]->v[0].pos[0], 80);
  // y = -32 + 8 = -24, and 120 + 24 x 1.875 = 165.
  EXPECT_FLOAT_EQ(tris[0]->v[0].pos[1], 165);
  // x = -32 + 16 = -16, and 160 - 16 x 2.5 = 120.
  EXPECT_FLOAT_EQ(tris[1]->v[0].pos[0], 120);
  EXPECT_FLOAT_EQ(tris[1]->v[0].pos[1], 165);
}

TEST_F(VxDraw, StartLightsAnimateAndStandAcrossTheRoad) {
  track_spec spec;
  spec.root_flags = 1;  // as main path record: a branch; as scene root: skipped
  track(3, spec);
  D_8028B940 = 3;
  VxTrackLoad(3);
  EXPECT_EQ(node(1)[17], 2) << "the root's subtree was skipped";

  model_spec ms;
  ms.keys = {key(0, 0, 0), key(2, 100, 40)};
  ms.end = 2;
  model_layout L;
  VxModelLoad(kModel, cart(packed_file(model_file(ms, &L))));
  D_8026FF54[0] = at(kModel);
  D_8028AAD8 = 0.5f;
  // The value of D_8026FF58 controls the animation: -1 and 0 hold the time where it is, 1 lets it
  // advance. The global time step must read 0.5 again afterwards, as other animations depend on
  // it.
  D_8026FF58 = -1;
  VxSceneAnimate();
  EXPECT_EQ(bef(kModel + L.channel + 28), 0.0f) << "frozen";
  EXPECT_EQ(D_8028AAD8, 0.5f);
  D_8026FF58 = 1;
  VxSceneAnimate();
  // Half a second into a span of two seconds is a quarter of the way to 100.
  EXPECT_EQ(s16(hlv_be16(at(kModel + L.verts))), 25);
  D_8026FF58 = 0;
  VxSceneAnimate();
  EXPECT_EQ(bef(kModel + L.channel + 28), 0.5f);

  D_8026FF5C = 0;
  VxSceneModelDraw();
  EXPECT_TRUE(emitted().empty());
  D_8026FF5C = 1;
  D_8026FF60 = 4;
  // The command carries the physical address, so 0x80183000 appears below as 0x00183000.
  D_8028A878[0] = at(0x80183000);
  VxSceneModelDraw();
  const cmds c = emitted();
  ASSERT_GT(c.size(), 26u);
  EXPECT_EQ(c[0], (cmd{0x01060040, hlv_addr32(D_8028A8C0) & 0x1FFFFFFF}));
  EXPECT_EQ(c[1], (cmd{0x01030040, 0x00183000}));
  f32 m[4][4];
  // The command lost the top address bits, so they are put back before the matrix is read from
  // memory.
  sdk::guMtxL2F(m, hlv_ptr32_as<sdk::mtx>(0x80000000 | c[23].w1));
  EXPECT_EQ(c[23].w0, 0x01040040u);
  // Forward along +y from A to B: row 0 = x, row 1 = y, scaled by 1/1024;
  // the position back 0.3 along x and 0.6 along y, lifted 2 + 4.
  const f32 k = 1.0f / 1024;
  // Worked from the point (10, 20, 1): 10 - 0.3 = 9.7, 20 - 0.6 = 19.4 and 1 + 2 + 4 = 7, the 4
  // being the height set in D_8026FF60. The tolerance is one step of the fixed-point matrix.
  const f32 want[4][3] = {{k, 0, 0}, {0, k, 0}, {0, 0, k}, {9.7f, 19.4f, 7}};
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(m[r][col], want[r][col], 1.0f / 65536) << r << col;
}

TEST_F(VxDraw, ObjectViewerResetsTheDebugCursor) {
  // With this set the cursor goes to (64, 32), without it to (16, 16).
  D_8028A850 = 1;
  D_8028DDD8 = 1;
  VxObjViewFrame();
  EXPECT_EQ(D_8028DDD0, 64);
  EXPECT_EQ(D_8028DDD4, 32);
  EXPECT_EQ(D_8028DDDC, 0xFFFF);
  EXPECT_EQ(D_8028DDD8, 0);
  D_8028A850 = 0;
  VxObjViewReset();
  EXPECT_EQ(D_8028DDD0, 16);
  EXPECT_EQ(D_8028DDD4, 16);
}

// ---- menu views -------------------------------------------------------------

TEST_F(VxDraw, BackdropDiscAndHeads) {
  VxMenuCameraSet();
  // Discards the camera's commands, so the exact comparison below sees the backdrop alone.
  emitted();
  // Zero makes the call build the vertices; the second half of the test sets it to show that they
  // are then left alone.
  D_8028C360 = 0;
  VxMenuBackdropBegin();
  const cmds c = emitted();
  const u32 proj = hlv_addr32(D_8028A878[0]) & 0x1FFFFFFF;
  EXPECT_EQ(c, (cmds{{0x01030040, proj}, {0xBC00000E, D_8028A874}, {0x06000000, hlv_addr32(D_8028C368)}}));
  auto vx = [](u32 i, u32 f) { return s16(hlv_be16(D_80351A20 + 16 * i + 2 * f)); };
  EXPECT_EQ(vx(0, 0) | vx(0, 1) | vx(0, 2), 0) << "the centre";
  // The angle is 12 degrees, a thirtieth of a circle. The rim is vertices 1 to 30, so vertex 15
  // lies at 180 degrees and has x = -256.
  EXPECT_EQ(vx(1, 0), s16(256 * sdk::cosf(0.20943952f)));
  EXPECT_EQ(vx(15, 0), -256);
  // The cosine of a full turn can fall just short of 1, and the cut to an integer then gives 255
  // instead of 256.
  EXPECT_GE(vx(30, 0), 255) << "vertex 30 closes the circle";
  EXPECT_LE(std::abs(vx(30, 1)), 1);
  EXPECT_EQ(D_80351A20[16 * 30 + 15], 0xFF);
  f32 m[4][4];
  sdk::guMtxL2F(m, reinterpret_cast<const sdk::mtx*>(D_803519E0));
  // A scale of 1 / 102.4 turned by 45 degrees, hence the same size in both entries and the
  // opposite sign in the second.
  EXPECT_NEAR(m[0][0], 0.009765625f * 0.70710678f, 1e-4);
  EXPECT_NEAR(m[0][1], -0.009765625f * 0.70710678f, 1e-4);
  // Once built and switched off, the vertices are kept.
  D_8028C360 = 1;
  // A value the builder would not produce; if the disc were built again, it would be replaced by
  // 250.
  hlv_put_be16(D_80351A20 + 16, 1);
  VxMenuBackdropBegin();
  EXPECT_EQ(vx(1, 0), 1);
  VxMenu3DBegin();
  EXPECT_EQ(emitted().back(), (cmd{0x06000000, hlv_addr32(D_8028C4F0)}));
}

TEST_F(VxDraw, MenuCarTurntableOverFrames) {
  VxVehicle car{};
  car.model = slot_addr(2);
  // The car is tied to its dimensions in two steps: its model address gives the slot, and the kind
  // recorded for that slot gives length and width.
  D_8031B238[2] = 6;
  *reinterpret_cast<f32*>(kind_rec(6) + VX_KIND_LEN) = 512;
  *reinterpret_cast<f32*>(kind_rec(6) + VX_KIND_WIDTH) = 64;
  D_802A9EF0 = 0.5f;
  for (s32 frame = 0; frame < 3; ++frame) {
    // A new frame starts its commands afresh, so the mark has to be taken again before anything is
    // drawn.
    VxFrameBegin(0);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    VxMenuCameraSet();
    VxMenuBackdropBegin();
    f32 (*cm)[4] = reinterpret_cast<f32 (*)[4]>(car.mat);
    sdk::guRotateF(cm, 30.0f * f32(frame), 0, 0, 1);
    // Must come after the rotation, which writes the whole matrix and would reset the height to 0.
    cm[3][2] = 1;
    VxMenuCarDraw(&car);
    const cmds c = emitted();
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(c.back(), (cmd{0x06000000, hlv_addr32(D_8028C5D8)}));
    // The disc's list is the last command, and the matrix placing it comes just before.
    const cmd& mc = c[c.size() - 2];
    ASSERT_EQ(mc.w0, 0x01040040u);
    f32 m[4][4];
    sdk::guMtxL2F(m, hlv_ptr32_as<sdk::mtx>(0x80000000 | mc.w1));
    const f32 a = 30.0f * f32(frame) * 3.14159265f / 180;
    // In frame 2 the car is turned by 60 degrees, so the entry is 2 x 0.5 = 1.
    EXPECT_NEAR(m[0][0], 2 * sdk::cosf(a), 1e-3) << frame;  // 512 / 256
    EXPECT_NEAR(m[1][1], 0.5f * sdk::cosf(a), 1e-3) << frame;  // 64 x 2 / 256
    EXPECT_NEAR(m[2][2], 1.0f / 256, 1e-4);
    // The car's height 1 less the 0.5 set in D_802A9EF0.
    EXPECT_NEAR(m[3][2], 0.5f, 1e-4) << "the height taken off";
  }
  // A model outside the slots draws nothing.
  for (u32 bad : {VX_CAR_SLOT0 - 8, slot_addr(4), 0u}) {
    car.model = bad;
    VxMenuCarDraw(&car);
    EXPECT_TRUE(emitted().empty()) << bad;
  }
}
