// Unpack throughput of a packed file the size of a track (1.4 MB unpacked),
// through the DMA ring and the double buffer, into the track buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "tests/fixtures/packed_file.h"

using namespace HLV_NS;

namespace {

// Track-like content: big-endian vertex records on a noisy grid, display-list
// words and texel rows.
std::vector<u8> track_like(size_t n) {
  std::vector<u8> b;
  b.reserve(n);
  u32 seed = 1;
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u; };
  while (b.size() < n) {
    for (int i = 0; i < 64 && b.size() < n; i++) {  // 16-byte vertices
      const s16 v[8] = {s16(i * 32), s16((rnd() >> 20) & 0xFF), s16(i * 16), 0, s16(rnd() >> 24), 0, s16(rnd() >> 16), -1};
      for (s16 x : v) b.push_back(u8(x >> 8)), b.push_back(u8(x));
    }
    for (int i = 0; i < 32; i++) {  // commands
      const u32 w[2] = {0xB1000000u | (rnd() >> 20 & 0xFFF), 0x00020406u + u32(i * 0x10101)};
      for (u32 x : w)
        for (int k = 3; k >= 0; k--) b.push_back(u8(x >> (8 * k)));
    }
    for (int i = 0; i < 512; i++) b.push_back(u8((i * 7 + (rnd() >> 29)) & 0xFF));  // texels
  }
  b.resize(n);
  return b;
}

u32 s_io[HLV_DMA_SLOTS];

void BM_UnpackTrack(benchmark::State& state) {
  const std::vector<u8> data = track_like(1400000);
  std::vector<u8> file(0x200000, 0);
  const std::vector<u8> packed = packed_file(data);
  std::memcpy(file.data() + 0x1000, packed.data(), packed.size());
  hlv_romdata = file.data();
  hlv_romdata_end = file.data() + file.size();
  hlv_mq_init(&D_80319F88, s_io, HLV_DMA_SLOTS);
  D_80272D44 = 0;  // an empty queue has nothing outstanding
  const u32 off = HLV_CART_BASE + 0x1000;
  u8* dst = hlv_ptr32_as<u8>(0x80025C00);
  for (auto _ : state) benchmark::DoNotOptimize(VxRomUnpack(dst, off, nullptr));
  if (std::memcmp(dst, data.data(), data.size()) != 0) state.SkipWithError("unpacked bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["packed_ratio"] = double(packed.size()) / double(data.size());
}
BENCHMARK(BM_UnpackTrack)->Unit(benchmark::kMillisecond);

}  // namespace
