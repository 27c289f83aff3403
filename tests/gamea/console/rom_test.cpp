// Cartridge reads, the DMA ring, packed files and the run-length planes, on
// a synthetic data file in memory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_vi.h"
#include "tests/fixtures/packed_file.h"

using namespace HLV_NS;

namespace {

typedef std::vector<u8> bytes;

void put_be32(bytes& v, size_t at, u32 x) { packed_put_be32(v, at, x); }
// The bytes are widened to u32 before the shift, since a byte of 0x80 or more shifted left by 24
// would not fit a signed int.
u32 be32(const bytes& v, size_t at) { return u32(v[at]) << 24 | u32(v[at + 1]) << 16 | u32(v[at + 2]) << 8 | v[at + 3]; }

// An empty result means that the packing failed. It is reported here, so that a later mismatch is
// not mistaken for a reader error.
bytes pack(const bytes& data, size_t chunk = HLV_CHUNK) {
  bytes p = packed_file(data, chunk);
  EXPECT_FALSE(p.empty());
  return p;
}

bytes pattern(size_t n, u32 seed) {
  std::mt19937 rng(seed);
  bytes b(n);
  // Of every 21 bytes, the first 7 are random and the other 14 follow a ramp. The seed is fixed,
  // so a given size and seed give the same bytes on every run.
  for (size_t i = 0; i < n; i++) b[i] = (i / 7) % 3 ? u8(i * 31) : u8(rng());  // compressible, not trivial
  return b;
}


// A data file in memory: packed files and blocks placed at cartridge offsets.
class Rom : public testing::Test {
 protected:
  bytes file_ = bytes(0x40000, 0);

  void SetUp() override {
    // The first 64 bytes count up from 0xA0, so a value read back shows which offset it came from.
    for (size_t i = 0; i < 64; i++) file_[i] = u8(0xA0 + i);
    use();
    // The queue and both ring variables must start together: the count of outstanding requests has
    // to match the messages that the queue still holds. Tests that loop over damage call SetUp
    // again for this reason.
    hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
    D_80272D40 = 0;
    D_80272D44 = 0;
  }
  // The reader gets bare pointers into file_. Its contents may change afterwards, but resizing the
  // vector would leave them dangling.
  void use() {
    hlv_romdata = file_.data();
    hlv_romdata_end = file_.data() + file_.size();
  }
  // Puts b at cartridge offset off.
  u32 place(u32 off, const bytes& b) {
    // There is no bounds check here, so off must not lie below HLV_CART_BASE and b must end inside
    // the 0x40000 bytes of file_.
    std::memcpy(&file_[off - HLV_CART_BASE], b.data(), b.size());
    return off;
  }
};

TEST_F(Rom, ReadsOutsideTheDataFileGiveZeros) {
  u8 buf[16];
  // The range starts 8 bytes before the data, so half of the buffer must be zeros and the other
  // half the first 8 bytes of the file.
  hlv_rom_read(HLV_CART_BASE - 8, buf, 16);
  const u8 want[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  EXPECT_EQ(std::memcmp(buf, want, 16), 0);
  const u32 end = HLV_CART_BASE + u32(file_.size());
  file_[file_.size() - 2] = 0x12;
  file_[file_.size() - 1] = 0x34;
  u32 w = 0;
  hlv_rom_word(end - 2, &w);  // straddles the end: leading bytes kept
  EXPECT_EQ(w, 0x12340000u);
  hlv_rom_word(0xF0000000u | HLV_CART_BASE, &w);  // bits above 28 are dropped
  EXPECT_EQ(w, 0xA0A1A2A3u);
  std::memset(buf, 0xEE, sizeof buf);
  hlv_rom_read(0xFFFFFFF8u, buf, 16);  // wraps past 4 GB: nothing of the file
  EXPECT_EQ(buf[0] | buf[15], 0);
}

TEST_F(Rom, DmaRingSplitsAndCompletes) {
  hlv_io_mesg m{};
  // The third argument is the direction, with 0 for a read. On completion the address of the
  // request itself is posted to the queue.
  hlv_rom_load(&m, 0, 0, HLV_CART_BASE, file_.data() + 0x100, 4, &D_80319F88);
  EXPECT_EQ(m.queue, hlv_addr32(&D_80319F88));
  u32 msg = 0;
  ASSERT_EQ(hlv_mq_recv(&D_80319F88, &msg, 0), 0);
  EXPECT_EQ(msg, hlv_addr32(&m));

  bytes block = pattern(10000, 1);
  place(HLV_CART_BASE + 0x1000, block);
  // The extra byte behind the block is a guard: a last piece rounded up to a full 4,096 bytes
  // would overwrite it.
  bytes got(10000 + 1, 0x5A);
  VxRomRead(got.data(), HLV_CART_BASE + 0x1000, 10000);
  EXPECT_EQ(std::memcmp(got.data(), block.data(), 10000), 0);
  EXPECT_EQ(got[10000], 0x5A);
  // The ring position moves on by one for each of the three requests, while the outstanding count
  // is back at 0 because the read waits for all of them.
  EXPECT_EQ(D_80272D40, 3);  // 4,096 + 4,096 + 1,808
  EXPECT_EQ(D_80272D44, 0);
  EXPECT_EQ(D_80319F88.count, 0);

  // 40 outstanding requests never pass 32: the 33rd waits for one.
  for (int i = 0; i < 40; i++) hlv_rom_load(VxRomDmaSlot(), 0, 0, HLV_CART_BASE, got.data(), 4, &D_80319F88);
  // From the 33rd request on, taking a slot first receives one finished message, so the count
  // stays at the ring's 32 slots.
  EXPECT_EQ(D_80272D44, 32);
  EXPECT_EQ(D_80319F88.count, 32);
  VxRomWaitAll();
  EXPECT_EQ(D_80319F88.count, 0);

  EXPECT_EQ(VxRomReadWord(HLV_CART_BASE), 0xA0A1A2A3u);
  // The size is the second word, at +4 of the given offset, where a packed file keeps its unpacked
  // length.
  EXPECT_EQ(VxRomReadSize(HLV_CART_BASE), 0xA4A5A6A7u);
}

TEST_F(Rom, DmaToTheCartridgeIsFatal) {
  u8 b[4];
  // The death check runs the statement in a child process, so the ring of this process is not
  // touched.
  EXPECT_DEATH(hlv_rom_load(nullptr, 0, 1, HLV_CART_BASE, b, 4, &D_80319F88), "hlv: a DMA to the cartridge");
}

TEST_F(Rom, UnpacksOneChunkAndMany) {
  // 5,000 and 16,000 bytes fit in one chunk, 16,001 is the first size that needs two, and 70,000
  // takes five.
  for (size_t n : {size_t(5000), size_t(16000), size_t(16001), size_t(70000)}) {
    const bytes data = pattern(n, u32(n));
    const bytes packed = pack(data);
    const u32 off = place(HLV_CART_BASE + 0x100, packed);
    EXPECT_EQ(VxRomReadSize(off), n);
    u8* dst = hlv_ptr32_as<u8>(0x80100000);
    // The 16 bytes behind the output are filled too, so that a write past n shows up.
    std::memset(dst, 0xCC, n + 16);
    EXPECT_EQ(VxRomUnpack(dst, off, nullptr), n);
    EXPECT_EQ(std::memcmp(dst, data.data(), n), 0) << n;
    EXPECT_EQ(dst[n], 0xCC);
    EXPECT_EQ(D_8028A888, 2);  // the first frame buffer served as the arena
  }
}

TEST_F(Rom, InflateLeavesNothingOfItsStateInTheArena) {
  // Inflate's state holds host addresses; left in the frame buffer they
  // would reach whatever reads it (the display-list hashes among them).
  u8* fb = hlv_ptr32_as<u8>(HLV_ZHEAP_FB);
  const u32 fb_size = HLV_ZHEAP_FB_END - HLV_ZHEAP_FB;
  // Starting from zeros means that any nonzero byte found afterwards was left by the unpacking.
  std::memset(fb, 0, fb_size);
  const bytes data = pattern(40000, 9);
  const u32 off = place(HLV_CART_BASE + 0x100, pack(data));
  u8* dst = hlv_ptr32_as<u8>(0x80100000);
  ASSERT_EQ(VxRomUnpack(dst, off, nullptr), data.size());
  EXPECT_EQ(std::memcmp(dst, data.data(), data.size()), 0);
  size_t dirty = 0;
  for (u32 i = 0; i < fb_size; i++) dirty += fb[i] != 0;
  EXPECT_EQ(dirty, 0u);
  // A failed inflate (no room for its output) leaves nothing either.
  std::vector<u8> arena(64 * 1024, 0);
  hlv_zheap = {arena.data(), arena.data() + arena.size()};
  uLongf zn = compressBound(1000);
  bytes z(zn), out(1000);
  ASSERT_EQ(compress2(z.data(), &zn, data.data(), 1000, 9), Z_OK);
  // The data needs 1,000 bytes, so inflate runs out of room at the very end, when its state has
  // long been set up in the arena.
  u32 len = 999;
  EXPECT_EQ(VxInflate(out.data(), &len, z.data(), u32(zn)), Z_BUF_ERROR);
  // The position has moved, so memory was taken from this arena. Without this check, the all-zero
  // result below could also come from an arena that was never used.
  EXPECT_GT(hlv_zheap.pos, arena.data());
  EXPECT_EQ(std::count(arena.begin(), arena.end(), 0), std::ptrdiff_t(arena.size()));
}

TEST_F(Rom, OddChunkLengthsArePadded) {
  // Chunks of incompressible bytes have lengths of both parities.
  std::mt19937 rng(5);
  bytes data(3 * 1000);
  for (u8& b : data) b = u8(rng());
  bool odd = false;
  bytes packed;
  // Whether a compressed length is odd cannot be chosen directly, so the chunk size grows until
  // the first one is. All sizes tried split the 3,000 bytes into three chunks, so another length
  // word always follows the odd chunk and has to be found behind its padding.
  for (size_t chunk = 1000; !odd && chunk < 1100; chunk++) {
    packed = pack(data, chunk);
    // The first chunk's length is at +8, behind the packed and the unpacked size.
    odd = (be32(packed, 8) & 1) != 0;
  }
  ASSERT_TRUE(odd);
  const u32 off = place(HLV_CART_BASE + 0x102, packed);
  bytes out(data.size());
  EXPECT_EQ(VxRomUnpack(out.data(), off, nullptr), data.size());
  EXPECT_EQ(out, data);
}

TEST_F(Rom, StreamUnpackTakesOneCallMoreThanChunks) {
  const bytes data = pattern(40000, 9);  // 3 chunks
  const u32 off = place(HLV_CART_BASE + 0x200, pack(data));
  VxRomStream* s = hlv_ptr32_as<VxRomStream>(0x80200000);
  u8* buf = hlv_ptr32_as<u8>(0x80210000);
  u8* dst = hlv_ptr32_as<u8>(0x80220000);
  std::memset(dst, 0, 40016);
  VxStreamInit(s, buf);
  int calls = 0;
  // The first call only starts reading, and the next three inflate 16,000, 16,000 and 8,000 bytes.
  // The limit of 10 keeps a stream that never finishes from hanging the test.
  do {
    EXPECT_EQ(VxRomUnpack(dst, off, s), 40000u);
    calls++;
    if (calls == 1) {
      EXPECT_EQ(s->cursor, hlv_addr32(dst));  // nothing inflated yet
    }
  } while (s->left && calls < 10);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(s->cursor, hlv_addr32(dst) + 40000);
  EXPECT_EQ(std::memcmp(dst, data.data(), 40000), 0);
  EXPECT_EQ(D_80368AC0, nullptr);
  // A finished record may be passed in again: the call still returns the size and leaves the
  // cursor where it was.
  EXPECT_EQ(VxRomUnpack(dst, off, s), 40000u);  // finished: nothing more
  EXPECT_EQ(s->cursor, hlv_addr32(dst) + 40000);
}

TEST_F(Rom, DamagedStreamRecordsStopWithTheirAddress) {
  const bytes data = pattern(40000, 9);  // 3 chunks
  const u32 off = place(HLV_CART_BASE + 0x200, pack(data));
  // Static storage lets the lambdas below name the buffer without capturing it. With a capture
  // they would not convert to plain function pointers.
  static u8 host_buf[2 * HLV_CHUNK];
  struct damage {
    const char* what;
    void (*apply)(VxRomStream&);
  };
  const damage cases[] = {
      {"buffer past the image's end", [](VxRomStream& s) { s.buf = 0x807FF000; }},
      {"buffer in host memory", [](VxRomStream& s) { s.buf = hlv_addr32(host_buf); }},
      {"half inside a half", [](VxRomStream& s) { s.half = 8; }},
      {"waiting chunk above 16,000 bytes", [](VxRomStream& s) { s.waiting = 16001; }},
      {"no waiting chunk", [](VxRomStream& s) { s.waiting = 0; }},
      {"cursor past the output", [](VxRomStream& s) { s.cursor += 40004; }},
      {"cursor in host memory", [](VxRomStream& s) { s.cursor = hlv_addr32(host_buf); }},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    // The previous round left a stream half finished with a read under way, so the ring and its
    // queue are reset first.
    SetUp();
    VxRomStream* s = hlv_ptr32_as<VxRomStream>(0x80200000);
    u8* dst = hlv_ptr32_as<u8>(0x80220000);
    VxStreamInit(s, hlv_ptr32_as<u8>(0x80210000));
    ASSERT_EQ(VxRomUnpack(dst, off, s), 40000u);
    // After two calls the record is in mid-stream: one chunk has been inflated and another is
    // waiting. The damage thus hits fields that the next call is about to use.
    ASSERT_EQ(VxRomUnpack(dst, off, s), 40000u);  // one chunk inflated
    d.apply(*s);
    // The third call dies in a child process, so the loop goes on. The address in the message is
    // that of the record, not of the field that was changed.
    EXPECT_DEATH(VxRomUnpack(dst, off, s), "hlv: stream record 80200000 is damaged");
  }
}

TEST_F(Rom, ADamagedDmaRingStops) {
  // Valid values are 0 to 31 for the position and 0 to 32 for the outstanding count. The cases lie
  // one step outside each end.
  const struct {
    s32 last, busy;
  } cases[] = {{32, 0}, {-1, 0}, {0, 33}, {0, -1}};
  for (const auto& c : cases) {
    D_80272D40 = c.last;
    D_80272D44 = c.busy;
    EXPECT_DEATH(VxRomDmaSlot(), "hlv: DMA ring at 80272D40 is damaged");
    EXPECT_DEATH(VxRomWaitAll(), "hlv: DMA ring at 80272D40 is damaged");
  }
}

// Damaged files: each stops with a report, and nothing is written past the
// destination or the double buffer.
TEST_F(Rom, DamagedPackedFilesStopWithoutOverrun) {
  const bytes data = pattern(20000, 3);
  const bytes good = pack(data);
  struct damage {
    const char* what;
    void (*apply)(bytes&);
  };
  // The damage goes by the layout: packed size at 0, unpacked size at 4, first chunk length at 8
  // and its stream from 12. The 20,000 bytes make two chunks, so a wrong first length also
  // misplaces the second.
  const damage cases[] = {
      {"packed size runs past the data", [](bytes& p) { put_be32(p, 0, 0x7FFFFFF0); }},
      {"packed size too small", [](bytes& p) { put_be32(p, 0, 8); }},
      {"unpacked size too small", [](bytes& p) { put_be32(p, 4, 100); }},
      {"unpacked size too large", [](bytes& p) { put_be32(p, 4, 20001); }},
      {"chunk length above 16,000", [](bytes& p) { put_be32(p, 8, 16002); }},
      {"chunk length zero", [](bytes& p) { put_be32(p, 8, 0); }},
      {"chunk running past the file", [](bytes& p) { put_be32(p, 0, be32(p, 0) - 10); }},
      {"bad stream", [](bytes& p) { p[8 + 4 + 5] ^= 0x55; p[8 + 4 + 6] ^= 0xAA; }},
      {"truncated stream", [](bytes& p) { put_be32(p, 8, 7); }},
  };
  for (const damage& d : cases) {
    SetUp();
    bytes p = good;
    d.apply(p);
    const u32 off = place(HLV_CART_BASE + 0x300, p);
    // A destination that ends where the console RAM image ends.
    u8* end = hlv_rdram + HLV_RDRAM_SIZE;
    // The output would end exactly on the last byte of the image, so any excess would leave
    // console memory.
    u8* dst = end - 20000;
    // The double buffer holds two chunks of 16,000 bytes, and the guard starts right behind it.
    std::memset(D_802F7F00 + 32000, 0xDD, 64);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VxRomUnpack(dst, off, nullptr), 0u) << d.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("hlv: packed file at"), std::string::npos) << d.what;
    EXPECT_EQ(D_802F7F00[32000], 0xDD) << d.what;
    bytes host(20000 + 32, 0xEE);  // a host destination sized by the header
    testing::internal::CaptureStderr();
    VxRomUnpack(host.data(), off, nullptr);
    testing::internal::GetCapturedStderr();
    const u32 announced = be32(p, 4);
    // Nothing may be written beyond the size in the header: with a header of 100, bytes 100 and up
    // must still be 0xEE. For 20,001 the limit stays at 20,000, the size of the real data.
    for (size_t i = std::min<size_t>(announced, 20000); i < host.size(); i++) ASSERT_EQ(host[i], 0xEE) << d.what;

    VxRomStream* s = hlv_ptr32_as<VxRomStream>(0x80200000);
    VxStreamInit(s, hlv_ptr32_as<u8>(0x80210000));
    testing::internal::CaptureStderr();
    // The first pass always runs, because left does not yet say anything about the file. A failure
    // has to bring left to 0, or a caller that loops on it would not stop.
    for (int i = 0; i < 10 && (i == 0 || s->left); i++) VxRomUnpack(dst, off, s);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s->left, 0u) << d.what;
  }
}

TEST_F(Rom, NoDestinationIsRefused) {
  const u32 off = place(HLV_CART_BASE + 0x100, pack(pattern(100, 2)));
  testing::internal::CaptureStderr();
  EXPECT_EQ(VxRomUnpack(nullptr, off, nullptr), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too big for its place"), std::string::npos);
}

TEST_F(Rom, InflateArenaExhaustionFailsTheInflate) {
  const bytes data = pattern(1000, 4);
  uLongf zn = compressBound(1000);
  bytes z(zn);
  ASSERT_EQ(compress2(z.data(), &zn, data.data(), 1000, 9), Z_OK);
  u8 small[512];
  // 512 bytes are too few for inflate's state, so the failure comes from the allocation and not
  // from the data.
  hlv_zheap = {small, small + sizeof small};
  bytes out(1000);
  u32 len = 1000;
  EXPECT_EQ(VxInflate(out.data(), &len, z.data(), u32(zn)), Z_MEM_ERROR);
  std::vector<u8> big(64 * 1024);
  // The arena starts at an odd address on purpose. Inflate has to work from there and still stay
  // below the end.
  hlv_zheap = {big.data() + 3, big.data() + big.size()};
  len = 1000;
  EXPECT_EQ(VxInflate(out.data(), &len, z.data(), u32(zn)), Z_OK);
  EXPECT_EQ(len, 1000u);
  EXPECT_EQ(out, data);
  EXPECT_LE(hlv_zheap.pos, big.data() + big.size());
  len = 999;  // one byte short of the output
  hlv_zheap = {big.data(), big.data() + big.size()};
  EXPECT_EQ(VxInflate(out.data(), &len, z.data(), u32(zn)), Z_BUF_ERROR);
}

// ---- run-length planes -----------------------------------------------------
bytes encode(const bytes& src, s32 planes) {
  // Leaves room for more than the input can need: a length word per plane, the bytes and their
  // control bytes. An empty result therefore means failure, as even empty input yields a length
  // word.
  const s32 cap = s32(2 * src.size()) + 4 * planes + 16;
  bytes out(size_t(cap), 0);
  const s32 n = VxRleEncode(out.data(), cap, src.data(), s32(src.size()), planes);
  out.resize(n < 0 ? 0 : size_t(n));
  return out;
}

TEST(Rle, EncoderExamples) {
  // A plane starts with its coded length, low byte first. A control byte c from 0 up repeats the
  // next byte c + 3 times: 126 gives 129, the longest run here, and 68 gives the other 71.
  EXPECT_EQ(encode(bytes(200, 7), 1), (bytes{4, 0, 0, 0, 126, 7, 68, 7}));  // 129 + 71
  EXPECT_EQ(encode(bytes(3, 9), 1), (bytes{2, 0, 0, 0, 0, 9}));
  // Two equal bytes are too short for a run, which starts at 3. They become a literal, whose
  // control byte is the negated count: 0xFE is -2.
  EXPECT_EQ(encode(bytes(2, 9), 1), (bytes{3, 0, 0, 0, 0xFE, 9, 9}));
  bytes diff(300);
  for (size_t i = 0; i < 300; i++) diff[i] = u8(i * 7);
  const bytes e = encode(diff, 1);
  // Neighbouring bytes all differ, so there are only literals, of 128, 128 and 44 bytes. That
  // makes 3 control bytes on top of the 300 and the length word.
  ASSERT_EQ(e.size(), 4u + 3 + 300);
  EXPECT_EQ(e[4], u8(-128));
  EXPECT_EQ(e[4 + 129], u8(-128));
  EXPECT_EQ(e[4 + 258], u8(-44));
  // Two planes: even bytes all 1, odd bytes all 2.
  bytes two(20);
  for (size_t i = 0; i < 20; i++) two[i] = i & 1 ? 2 : 1;
  // The two planes are coded one after the other, each with its own length word. Ten equal bytes
  // give the control byte 7.
  EXPECT_EQ(encode(two, 2), (bytes{2, 0, 0, 0, 7, 1, 2, 0, 0, 0, 7, 2}));
  EXPECT_EQ(encode({}, 1), (bytes{0, 0, 0, 0}));
}

TEST(Rle, EncoderCapacity) {
  const bytes src(200, 7);
  u8 out[8];
  // The coded form is exactly 8 bytes: 4 of length and two runs of 2. A capacity of 3 cannot even
  // hold the length word.
  EXPECT_EQ(VxRleEncode(out, 8, src.data(), 200, 1), 8);
  EXPECT_EQ(VxRleEncode(out, 7, src.data(), 200, 1), -1);
  EXPECT_EQ(VxRleEncode(out, 3, src.data(), 200, 1), -1);
  bytes diff(10);
  for (size_t i = 0; i < 10; i++) diff[i] = u8(i);
  EXPECT_EQ(VxRleEncode(out, 8, diff.data(), 10, 1), -1);  // 4 + 11 needed
}

TEST(Rle, RoundTripsAnyBuffer) {
  std::mt19937 rng(1);
  for (int round = 0; round < 300; round++) {
    const s32 planes = 1 + round % 4;
    // The size is a multiple of the number of planes, so all planes are equally long. It can also
    // be 0.
    bytes src(size_t(planes) * (rng() % 700));
    // Random bytes give mostly literals, three values give short runs, and steps of 150 give long
    // ones. Planes repeat every 4 rounds and styles every 3, so 300 rounds cover each of the 12
    // pairs 25 times.
    const int style = round % 3;
    for (size_t i = 0; i < src.size(); i++) src[i] = style == 0 ? u8(rng()) : style == 1 ? u8(rng() % 3) : u8(i / 150);
    const bytes e = encode(src, planes);
    ASSERT_FALSE(e.empty());
    bytes out(src.size() + 8, 0xEE);
    const s32 span = VxRlePlanesUnpack(out.data(), s32(src.size()), e.data(), planes, s32(e.size()));
    ASSERT_EQ(span, s32(src.size())) << round;
    ASSERT_TRUE(std::equal(src.begin(), src.end(), out.begin())) << round;
    ASSERT_EQ(out[src.size()], 0xEE);
  }
}

TEST(Rle, DecoderHonoursCapacityAndSource) {
  const bytes e = encode(bytes(200, 7), 1);
  bytes out(300, 0xEE);
  EXPECT_EQ(VxRlePlanesUnpack(out.data(), 200, e.data(), 1, s32(e.size())), 200);
  EXPECT_EQ(VxRlePlanesUnpack(out.data(), 199, e.data(), 1, s32(e.size())), -1);
  std::fill(out.begin(), out.end(), 0xEE);
  // The first run of 129 fits into 150 bytes, but the second would reach 200.
  EXPECT_EQ(VxRlePlanesUnpack(out.data(), 150, e.data(), 1, s32(e.size())), -1);
  EXPECT_EQ(out[129], 0xEE);  // the second run did not fit and was not written
  const bytes cases[] = {
      {4, 0, 0},                       // length word cut short
      {9, 0, 0, 0, 0, 7},              // length beyond the source
      {2, 0, 0, 0, 0xFD, 1},           // literal of 3 with 1 byte
      {1, 0, 0, 0, 5},                 // repeat without its byte
      {6, 0, 0, 0, 0, 7, 0, 0, 0, 0},  // second plane missing (2 planes)
  };
  for (const bytes& c : cases) EXPECT_EQ(VxRlePlanesUnpack(out.data(), 300, c.data(), 2, s32(c.size())), -1);
  // Two planes give twice the second plane's bytes.
  const bytes two{2, 0, 0, 0, 0xFF, 1, 3, 0, 0, 0, 0xFE, 2, 2};
  // The result is twice the 2 bytes of the second plane, although the first plane supplies only 1.
  // Position 2 has no source byte, and the test leaves it out.
  EXPECT_EQ(VxRlePlanesUnpack(out.data(), 300, two.data(), 2, s32(two.size())), 4);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[3], 2);
}

}  // namespace

namespace {

TEST(Video, ModeAndFeatures) {
  u32 mode[20] = {};
  mode[1] = 0x0000311E;  // control word at +4: anti-alias bits 0x300
  hlv_video_mode(mode);
  EXPECT_EQ(hlv_vi_ctrl(), 0x311Eu);
  // The calls build on each other, since each one changes only the bits it names. Here 0x0C is
  // cleared, which takes 0x311E to 0x3112, and the next call brings it back.
  EXPECT_EQ(hlv_video_features(0x02 | 0x08), 0x0Au);  // gamma and gamma dither off
  EXPECT_EQ(hlv_vi_ctrl(), 0x3112u);
  hlv_video_features(0x01 | 0x04 | 0x10);
  EXPECT_EQ(hlv_vi_ctrl(), 0x311Eu);
  hlv_video_features(0x20);
  EXPECT_EQ(hlv_vi_ctrl(), 0x310Eu);
  hlv_video_features(0x40);  // dither filter on: anti-alias bits cleared
  // Turning the filter on sets 0x10000 and drops 0x100, the only anti-alias bit this mode has.
  EXPECT_EQ(hlv_vi_ctrl(), 0x1300Eu);
  hlv_video_features(0x80);  // off again: the mode's anti-alias bits return
  EXPECT_EQ(hlv_vi_ctrl(), 0x310Eu);
  void* fb = hlv_ptr32(0x801B5000);
  hlv_video_show(fb);
  EXPECT_EQ(hlv_video_shown(), fb);
}

}  // namespace

namespace {

TEST(Tasks, GraphicsTasksPostBothEventsOthersOnlyTheFirst) {
  // Static, because the event table is given their addresses.
  static hlv_mq sp, dp;
  static u32 sp_msgs[4], dp_msgs[4];
  hlv_mq_init(&sp, sp_msgs, 4);
  hlv_mq_init(&dp, dp_msgs, 4);
  hlv_event_mq(HLV_EV_SP, &sp, 44);
  hlv_event_mq(HLV_EV_DP, &dp, 99);
  u32 task[16] = {};
  // Word 0 is the type of the task, and 1 stands for graphics.
  task[0] = 2;  // not a graphics task
  hlv_task_load(task);
  // Loading alone already posts the event. The later load and run together add just one more, so
  // the run posts nothing to this queue.
  EXPECT_EQ(sp.count, 1);
  EXPECT_EQ(dp.count, 0);
  task[0] = 1;
  task[12] = 0x80100000;
  hlv_task_load(task);
  hlv_task_run(task);
  EXPECT_EQ(sp.count, 2);
  EXPECT_EQ(dp.count, 1);
  u32 m = 0;
  hlv_mq_recv(&dp, &m, 0);
  EXPECT_EQ(m, 99u);
  // Both events are detached again, so that a later task in this process does not post to these
  // queues.
  hlv_event_mq(HLV_EV_SP, nullptr, 0);
  hlv_event_mq(HLV_EV_DP, nullptr, 0);
}

}  // namespace
