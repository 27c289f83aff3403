/*
 * Steps through whole 8-byte commands and wraps each offset by the block size, so no handle points
 * outside the block.
 */
#include "tests/fuzz/gameb_dl/dl_seeds.h"

#include <cstring>

#include "gameb/platform/datalift.h"

void dl_fuzz_offsets_to_handles(uint8_t* list, size_t n, const uint8_t* block, size_t block_size) {
  const uint32_t base = VX_NS::vx_addr32(block);
  for (size_t i = 0; i + 8 <= n; i += 8) {
    // The opcode is word 0's top byte, fourth in little-endian order.
    const uint8_t op = list[i + 3];
    if (op != 0x01 && op != 0x03 && op != 0x04 && op != 0x06) continue;
    uint32_t w1;
    memcpy(&w1, list + i + 4, 4);
    w1 = base + uint32_t(w1 % block_size);
    memcpy(list + i + 4, &w1, 4);
  }
}
