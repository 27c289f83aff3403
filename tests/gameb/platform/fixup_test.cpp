// Model and display-list fix-ups on synthetic console images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_files.h"
#include "tests/gameb/platform/files_fixture.h"

using namespace VX_NS;

namespace {
// Builds big-endian console images in memory, converts them in place and checks the words that
// result. VxSegSetBases comes first, as it sets the address range that decides which pointers are
// valid; a valid one becomes a 32-bit value that vx_ptr32 turns back into a host pointer, others
// become 0. The list registry, the vertex cache and the vertex pool are globals, so their counts
// show whether shared data was converted once. ld reads a converted word in host order through
// memcpy, which works at unaligned offsets too.
uint32_t ld(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

class Fixup : public testing::Test {
 protected:
  void SetUp() override {
    DAT_100773a0 = 0.5f;
    // The write pointer and the count describe the same place in the pool, so they are reset
    // together.
    g_pVxVtxOut = g_pVxVtxOutBase;
    g_vxVtxOutCount = 0;
  }
};
}  // namespace

TEST_F(Fixup, PointerRuleKeepsToTheImage) {
  std::vector<uint8_t> img(64);
  // With 64 bytes from 0x80025C00 the last valid word is 0x80025C3F, offset 63. 0x80025C40 is one
  // past the end and becomes 0, as does 0x80025BFF just below the start.
  VxSegSetBases(0x80025C00u, img.data(), uint32_t(img.size()));
  const struct {
    uint32_t word;
    int32_t offset;  // -1: becomes 0
  } cases[] = {{0, -1}, {0x80025BFFu, -1}, {0x80025C00u, 0}, {0x80025C3Fu, 63}, {0x80025C40u, -1},
               {0x7FFFFFFFu, -1}, {0xFFFFFFFFu, -1}};
  for (const auto& c : cases) {
    uint32_t w = c.word;
    VxSegPtrFixup(&w);
    if (c.offset < 0)
      EXPECT_EQ(w, 0u) << std::hex << c.word;
    else
      EXPECT_EQ(vx_ptr32(w), img.data() + c.offset) << std::hex << c.word;
  }
  // Far past the image: 0, without taking an address window.
  uint32_t w = 0x80025C00u + 0x7000000u;
  VxSegPtrFixup(&w);
  EXPECT_EQ(w, 0u);
}

TEST_F(Fixup, SharedListAndVerticesAreConvertedOnce) {
  vxfile::Model m = vxfile::shared_list_model();
  std::vector<uint8_t>& b = m.img.bytes();
  VxSegSetBases(0, b.data(), uint32_t(b.size()));
  VxModelSwap(b.data(), uint32_t(b.size()));
  EXPECT_EQ(g_vxPtrListCount, 1) << "one list for two parts";
  EXPECT_EQ(g_vxVtxCacheCount, 2) << "the block with count 3 and with count 2";
  // A cached block is reused only for the same count, so the same address with counts 3 and 2 is
  // expanded twice: 3 + 2 = 5 vertices.
  EXPECT_EQ(g_vxVtxOutCount, 5);
  uint16_t h;
  memcpy(&h, b.data() + 12, 2);
  EXPECT_EQ(h, 0x0102) << "part fields in host order";
  const uint8_t* list = static_cast<uint8_t*>(vx_ptr32(ld(b.data() + 8)));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ld(b.data() + 28), ld(b.data() + 8));
  // vtx, tri1, vtx, tri2, vtx, end
  EXPECT_EQ(ld(list + 0) >> 24, 0x04u);
  EXPECT_EQ(ld(list + 4), ld(list + 20)) << "same block, same count: one expansion";
  EXPECT_NE(ld(list + 4), ld(list + 36));
  // The file stores vertex indices doubled, here 0, 2, 4. One halving gives 0, 1, 2; converting
  // the shared list a second time would give 0, 0, 1.
  EXPECT_EQ(ld(list + 12), 0x00000102u) << "indices halved once";
  EXPECT_EQ(ld(list + 24), 0xB1000102u);
  EXPECT_EQ(ld(list + 28), 0x00020100u);
  EXPECT_EQ(ld(list + 40), 0xB8000000u);
  const VxExpVertex* v = static_cast<const VxExpVertex*>(vx_ptr32(ld(list + 4)));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0].x, 1.0f);
  EXPECT_EQ(v[0].z, 3.0f);
  EXPECT_EQ(v[0].s, 64.0f);
  EXPECT_EQ(v[0].t, -64.0f);
  EXPECT_EQ(v[0].nx, 63.5f);
  EXPECT_EQ(v[0].ny, -64.0f);
  EXPECT_EQ(v[1].y, 5.0f);
  EXPECT_EQ(v[1].nz, -32.0f);
}

TEST_F(Fixup, ListWalkStopsAtTheImageEndAndBoundsItsPointers) {
  vxfile::BeImage img(0x80025C00u);
  const uint32_t vtx = img.vertices({{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}});
  vxfile::BeImage::List l = img.list();
  // Each command takes 8 bytes, so the operands checked below sit at 4, 12, 20, 28 and 36. With no
  // end command, the image size has to stop the walk.
  l.vtx(40, vtx).vtx(0, vtx).call(0x100000).cmd(0xFD100000u, img.addr(0)).tri1(2, 4, 6);  // no end
  std::vector<uint8_t> b = img.bytes();
  // Asks for the spare capacity to be dropped, so that a memory checker can notice a read past the
  // last command.
  b.shrink_to_fit();
  VxSegSetBases(0x80025C00u, b.data(), uint32_t(b.size()));
  VxF3DListFixup(b.data() + l.start);
  const uint8_t* c = b.data() + l.start;
  EXPECT_EQ(ld(c + 4), 0u) << "40 vertices would run past the image";
  EXPECT_EQ(vx_ptr32(ld(c + 12)), b.data() + vtx) << "count 0: rebased, nothing expanded";
  EXPECT_EQ(ld(c + 20), 0u) << "a call outside the image";
  EXPECT_EQ(vx_ptr32(ld(c + 28)), b.data());
  EXPECT_EQ(ld(c + 36), 0x00020406u) << "stored doubled";
  EXPECT_EQ(g_vxVtxOutCount, 0);
}

TEST_F(Fixup, ModelListPointerNotOnACommandBecomesZero) {
  // A skew of 4 is still word aligned but lands in the middle of an 8-byte command, so it must be
  // refused like the odd halfword at 2.
  const struct {
    uint32_t skew;
    bool kept;
  } cases[] = {{0, true}, {2, false}, {4, false}};
  for (const auto& c : cases) {
    // SetUp runs once for the three rounds. A new model may get the address of the one just freed,
    // and entries left from it would then pass as already converted.
    g_vxPtrListCount = 0;
    g_vxVtxCacheCount = 0;
    g_vxVtxOutCount = 0;
    g_pVxVtxOut = g_pVxVtxOutBase;
    vxfile::Model m = vxfile::shared_list_model();
    m.img.ptr(8, m.img.get32(8) - m.img.addr(0) + c.skew);  // part 0; part 1 keeps the list's start
    std::vector<uint8_t>& b = m.img.bytes();
    ASSERT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 8, 0u);
    VxSegSetBases(0, b.data(), uint32_t(b.size()));
    VxModelSwap(b.data(), uint32_t(b.size()));
    EXPECT_EQ(ld(b.data() + 8), c.kept ? ld(b.data() + 28) : 0u) << c.skew;
    EXPECT_EQ(g_vxPtrListCount, 1) << c.skew << ": the list converted once, from its start";
    const uint8_t* l = static_cast<uint8_t*>(vx_ptr32(ld(b.data() + 28)));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ld(l + 40), 0xB8000000u) << c.skew;
  }
}

using FixupDeath = Fixup;

TEST_F(FixupDeath, FullRegistryCacheOrPoolRefusesTheLoad) {
  std::vector<uint8_t> img(16 * 1040);
  EXPECT_EXIT(
      {
        vx_child();
        VxSegSetBases(0, img.data(), uint32_t(img.size()));
        for (int i = 0; i < 2049; ++i) VxPtrListAdd(uint32_t(i + 1));
      },
      testing::ExitedWithCode(1), "registry full");
  EXPECT_EXIT(
      {
        vx_child();
        VxSegSetBases(0, img.data(), uint32_t(img.size()));
        for (int i = 1; i <= 2049; ++i) {
          // The offsets repeat after 1024 steps while the count rises, so the pairs stay distinct
          // and none is a cache hit: i = 1 gives offset 32 with count 1, i = 1025 gives offset 32
          // with count 2.
          uint32_t w = uint32_t(16 + 16 * (i % 1024));  // word 0 would be null
          VxSegPtrFixup(&w);
          VxVtxCacheResolve(&w, 1 + i / 1024);
        }
      },
      testing::ExitedWithCode(1), "vertex cache full");
  // One vertex of room is left and two are asked for, so the load has to stop before it writes
  // past the pool.
  EXPECT_EXIT(
      {
        vx_child();
        VxSegSetBases(0, img.data(), uint32_t(img.size()));
        g_vxVtxOutCount = VX_VTX_POOL - 1;
        g_pVxVtxOut = g_afVxVtxOut + size_t(g_vxVtxOutCount) * 32;
        uint32_t w = 16;
        VxSegPtrFixup(&w);
        VxVtxCacheResolve(&w, 2);
      },
      testing::ExitedWithCode(1), "vertex pool full");
}

TEST_F(Fixup, CarModelWithoutLightTextureClearsTheLightWords) {
  for (bool menus : {false, true}) {
    vxfile::CarFile c = vxfile::car_file(0x12345678u, 2, false);
    c.file.resize(VX_CAR_SLOT);
    g_AC300 = menus;
    VxRcaFixup(c.file.data());
    for (int i = 124; i < 148; i += 4) EXPECT_EQ(ld(c.file.data() + i), 0u) << i;
    uint8_t* img = c.file.data() + VX_CAR_IMAGE;
    EXPECT_EQ(ld(img + 16), 2u);
    // The second round expects 1 as well, with no reset in between, so the count has to start
    // afresh for each car.
    EXPECT_EQ(g_vxPtrListCount, 1) << "one list behind three pointers";
    EXPECT_EQ(ld(img + 24), ld(img + 188));
    EXPECT_EQ(vx_ptr32(ld(img + 20)), img + c.records);
    EXPECT_EQ(ld(img + c.records + 32), 64u) << "record flags in host order";
  }
  g_AC300 = 0;
}

TEST_F(Fixup, CarModelWithTooManyRecordsTouchesNone) {
  vxfile::CarFile c = vxfile::car_file(0x12345678u, 2, true);
  c.file.resize(VX_CAR_SLOT);
  uint8_t* img = c.file.data() + VX_CAR_IMAGE;
  // Writes the record count in big-endian order, as the bytes 00 10 00 00.
  for (int i = 0; i < 4; ++i) img[16 + i] = uint8_t(0x00100000u >> (24 - 8 * i));  // a million records
  // Covers both 36-byte records; converting even the first before noticing the bad count would
  // change these bytes.
  const std::vector<uint8_t> before(img + c.records, img + c.records + 72);
  VxRcaFixup(c.file.data());
  EXPECT_EQ(std::vector<uint8_t>(img + c.records, img + c.records + 72), before);
}

// Records copied from the blob under the copy switch: a null palette pointer
// is skipped in both record forms, and the records after it are converted.
TEST_F(Fixup, NullPaletteIsSkippedAndTheOtherRecordsConvert) {
  vxfile::BeImage img(0x80025C00u);
  const uint32_t head = img.alloc(512);  // what a null palette would land on as an offset
  for (uint32_t i = 0; i < 512; ++i) img.bytes()[head + i] = 0x5A;
  const uint32_t rec = img.alloc(3 * 36), texels = img.alloc(16), pal = img.alloc(32), src = img.alloc(8 + 12);
  img.put16(src + 2, 1);
  img.put32(src + 8, 0), img.put32(src + 12, 0), img.put32(src + 16, 64);  // texels at 0, palette at 64
  // 0: source list, null palette; 1: plain, null palette; 2: plain, 16-entry palette.
  img.ptr(rec, texels), img.ptr(rec + 8, src), img.put32(rec + 32, 0x01100010u);
  img.ptr(rec + 36, texels), img.put32(rec + 36 + 8, 3), img.put32(rec + 36 + 32, 0x01000010u);
  // Record 2 has a palette and no texels. Its 16 entries of 2 bytes take 32 bytes, and source word
  // 1 leads to blob bytes 32 to 63.
  img.ptr(rec + 72 + 4, pal), img.put32(rec + 72 + 8, 1), img.put32(rec + 72 + 32, 0x01000000u);
  std::vector<uint8_t> blob(1024);
  // Each byte holds its own offset modulo 256, so copied data shows where it came from.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = uint8_t(i);
  std::vector<uint8_t>& b = img.bytes();
  VxSegSetBases(0x80025C00u, b.data(), uint32_t(b.size()));
  VxSegSetFlag(1);
  g_vxRcaBlob = blob.data(), g_vxRcaBlobSize = uint32_t(blob.size());
  VxRcaFixupArray(b.data() + rec, 3);
  // The global points into a local vector and must be cleared before that vector goes away.
  g_vxRcaBlob = nullptr, g_vxRcaBlobSize = 0;
  VxSegSetFlag(0);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + head, b.begin() + head + 512), std::vector<uint8_t>(512, 0x5A));
  for (int r : {0, 1}) {
    EXPECT_EQ(ld(b.data() + rec + 36 * r + 4), 0u) << r;
    // The top byte of 0x01100010 is 1; left unswapped, the word would read 0x10001001 on a
    // little-endian host and give 0x10.
    EXPECT_EQ(ld(b.data() + rec + 36 * r + 32) >> 24, 1u) << "flags in host order " << r;
  }
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + texels, b.begin() + texels + 16),
            std::vector<uint8_t>(blob.begin(), blob.begin() + 16))
      << "the texels of the record with a null palette";
  EXPECT_EQ(vx_ptr32(ld(b.data() + rec + 72 + 4)), b.data() + pal);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + pal, b.begin() + pal + 32),
            std::vector<uint8_t>(blob.begin() + 32, blob.begin() + 64))
      << "the next record's palette from source word 1";

  // A car whose tail-light record has no palette: nothing recoloured, the rest converted.
  vxfile::CarFile c = vxfile::car_file(0x12345678u, 2, false);
  c.file.resize(VX_CAR_SLOT);
  uint8_t* ci = c.file.data() + VX_CAR_IMAGE;
  ci[282] = 1;
  const uint8_t* cpal = ci + c.records + 2 * 36;  // record 0's palette, after the records
  VxRcaFixup(c.file.data());
  // Entries are big-endian pairs, so the low byte of entry k is at 2k + 1; for entry 12 that is
  // byte 25, still holding 12.
  for (int k = 12; k < 16; ++k) EXPECT_EQ(cpal[2 * k + 1], k) << "entry " << k << " not recoloured";
  EXPECT_EQ(g_vxPtrListCount, 1);
  EXPECT_EQ(ld(ci + c.records + 36 + 32), 64u);
  EXPECT_EQ(ld(c.file.data() + 128), 0u);
}
