// Hostile texture data from model and track files: any bytes in a bounded
// block are pre-scanned as a display list (texture-image addresses taken as
// offsets into the block), then converted, resampled and run-length decoded
// under a texture description whose fields come from the input's first 32
// bytes. Nothing may be read or written outside the block and the buffers.
#include <algorithm>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/render/render.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {
constexpr size_t kBlock = 0x8000, kHead = 32;
alignas(16) uint8_t s_block[kBlock];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  dev_image_lift_once();
  const uint8_t* h = data;
  const size_t n = std::min(size - kHead, kBlock) & ~size_t(7);
  const size_t at = (h[0] & 1) ? kBlock - n : 0;
  memset(s_block, 0, kBlock);
  memcpy(s_block + at, data + kHead, n);
  vx_dl_block_add(s_block, kBlock);
  VxGbiCmd* list = reinterpret_cast<VxGbiCmd*>(s_block + at);
  for (size_t i = 0; i < n / 8; ++i)
    if (list[i].w0 >> 24 == 0xFD) list[i].w1 = vx_addr32(s_block + list[i].w1 % kBlock);
  VxTexInit();
  s_level = h[1] % 3;
  VxFontSetRenderDst(h[1] & 8 ? 2 : 4);
  VxGbiTexScanRun(list);

  VxTex3dDesc d{};
  d.texels = s_block + (h[2] | h[3] << 8) % kBlock;
  d.texel_room = vx_tex_room(d.texels, 0);
  d.palette = s_block + (h[4] | h[5] << 8) % kBlock;
  d.pal_room = vx_tex_room(d.palette, 0);
  d.format = h[6] & 15;
  d.mirror_s = h[7] & 1, d.mirror_t = h[7] >> 1 & 1, d.conv_switch = h[7] >> 2 & 1, d.special = h[7] >> 3 & 1;
  d.flags = h[7] & 0x80 ? VX_TEXF_LIVERY_MODE : 0;
  d.first_tile = h[8] & 7, d.tile_end = h[9] & 15;
  for (int32_t t = 0; t < 8; ++t) {
    VxTexTile& tile = d.tiles[t];
    const uint8_t b = h[10 + t], c = h[18 + t];
    tile.siz = b & 3, tile.fmt = b >> 2 & 7, tile.mask_s = c & 15, tile.mask_t = c >> 4;
    tile.line = (h[26] | h[27] << 8) * (t + 1), tile.addr = (h[28] | h[29] << 8) & 0x1FF;
  }
  VxTex3dExpand(DAT_1186c988, int32_t(((h[30] | h[31] << 8) << 5) % (VX_TEX_CONV_BYTES + 1)), &d);
  d.src_w = 1 << (h[10] & 7) << 2, d.src_h = 1 << (h[11] & 7) << 2;
  d.width = 1 << (h[12] & 7) << 1, d.height = 1 << (h[13] & 7) << 1;
  VxTex3dMipChainLoad(DAT_105e1828, DAT_1186c988, &d);
  FUN_1002e5b9(DAT_105e1828, uint32_t(h[14]) << 8, s_block + at, uint32_t(n), 1 + (h[15] & 3));
  VxTex3dFreeAll();
  vx_dl_block_drop(s_block);
  return 0;
}
