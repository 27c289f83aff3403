// Packed files and run-length planes from arbitrary bytes: the data file is
// the input, unpacked whole and as a stream into destinations that end where
// the console RAM image or a heap block ends; neither may be overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"

using namespace HLV_NS;

namespace {

u32 be32(const uint8_t* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1 << 20)) return 0;
  std::vector<u8> file(data, data + size);
  hlv_romdata = file.data();
  hlv_romdata_end = file.data() + file.size();
  hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
  D_80272D44 = 0;
  const u32 off = HLV_CART_BASE;
  const u32 announced = be32(data + 4);

  // Whole, into the end of the console RAM image and into a heap block of
  // the announced size.
  const u32 room = announced < (1u << 20) ? announced : (1u << 20);
  u8* end = hlv_rdram + HLV_RDRAM_SIZE;
  VxRomUnpack(end - room, off, nullptr);
  if (announced <= (1u << 20)) {
    std::vector<u8> host(announced ? announced : 1);
    VxRomUnpack(host.data(), off, nullptr);
  }

  // As a stream.
  VxRomStream* s = hlv_ptr32_as<VxRomStream>(0x80200000);
  VxStreamInit(s, hlv_ptr32_as<u8>(0x80210000));
  for (int i = 0; i < 200 && (i == 0 || s->left); i++) VxRomUnpack(end - room, off, s);

  // Run-length planes, with the first byte choosing the plane count and the
  // second the capacity.
  const s32 planes = 1 + data[0] % 4;
  const s32 cap = s32(data[1]) * 64;
  std::vector<u8> out(size_t(cap) + 1);
  VxRlePlanesUnpack(out.data() + 1, cap, data + 2, planes, s32(size - 2));
  return 0;
}
