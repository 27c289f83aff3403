// One boot of a data build on a data file made from fuzzer bytes, in check
// mode for a few dozen retraces (once per process: the console side starts
// once per process).
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "tests/fixtures/gamea_romdata.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace HLV_NS {
namespace {

enum : u32 {
  RETRACES = 30,
  REACH = HLV_DATA_SIZE + 0x10000,  // file bytes the patches reach: the data segment and what follows
  MAX_UNPACKED = 0x40000,
};

u32 be24(const u8* p) { return u32(p[0]) << 16 | u32(p[1]) << 8 | p[2]; }

// Patches over the default file: raw bytes (op bit 0 clear: a 24-bit file
// offset, a length byte, the bytes) or a packed file of one repeated byte at
// the front-end data or the menu tune (op bit 0 set, bit 1 the tune: a 24-bit
// unpacked size, the byte).
void patch(hlv_romdata_image& img, const u8* p, size_t n) {
  while (n >= 5) {
    const u8 op = p[0];
    const u32 a = be24(p + 1) % REACH;
    if (op & 1) {
      const u32 size = a % MAX_UNPACKED;
      img.packed(op & 2 ? HLV_MENU_TUNE : HLV_FRONT_DATA, std::vector<u8>(size, p[4]));
      p += 5, n -= 5;
      continue;
    }
    const size_t len = std::min<size_t>({p[4], n - 5, REACH - a});
    std::memcpy(img.bytes.data() + a, p + 5, len);
    p += 5 + len, n -= 5 + len;
  }
}

}  // namespace
}  // namespace HLV_NS

using namespace HLV_NS;


namespace {

// The default file, built once in the process that forks the boots.
hlv_romdata_image& default_image() {
  static hlv_romdata_image img;
  return img;
}

}  // namespace

extern "C" void HLV_ENTRY(fuzz_boot_prepare)() { default_image(); }

// Byte 0: bits 1 and 2 the layout of the rest, bit 3 the app's entry (bit 0
// chose the build). Layout 0: the bytes over the data segment from its start;
// 1: the bytes repeated over the whole data segment, as a file of random
// bytes; 2 and 3: patches.
extern "C" void HLV_ENTRY(fuzz_boot)(const uint8_t* data, size_t size) {
  hlv_romdata_image& img = default_image();
  const u8 mode = size ? data[0] : 0;
  const u8* rest = data + (size ? 1 : 0);
  const size_t n = size ? size - 1 : 0;
  const u32 layout = (mode >> 1) & 3;
  if (layout == 0) {
    if (n) std::memcpy(img.bytes.data(), rest, std::min<size_t>(n, HLV_DATA_SIZE));
  } else if (layout == 1) {
    for (size_t i = 0; n && i < HLV_DATA_SIZE; i++) img.bytes[i] = rest[i % n];
  } else {
    patch(img, rest, n);
  }
  img.install();
  setenv("HLV_CHECK", "1", 1);
  g_hlv = {};
  g_hlv.headless = 1;  // nothing looks at the pictures: no renderer is opened
  g_hlv.frames = RETRACES;
  hlv_app = (mode >> 3) & 1;
  hlv_addr_init();
  hlv_lift();
  hlv_os_start(VxBoot);
  hlv_os_wait();
}
