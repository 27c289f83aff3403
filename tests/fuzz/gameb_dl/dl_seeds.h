// The block the display-list fuzz target runs lists in, and the mapping of
// the seeds' address offsets to handles of that block.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDlFuzzBlock = 0x10000;

// Rewrites word 1 of every command whose opcode names an address (matrix,
// move memory, vertices, calls) from an offset into the block to its handle.
void dl_fuzz_offsets_to_handles(uint8_t* list, size_t n, const uint8_t* block, size_t block_size);
