// Helpers of the whole-program race tests: a hash over console records and
// the state a race leaves behind, put back before the next race in a process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamea/console/hlv.h"

namespace HLV_NS {

constexpr uint64_t kRaceHashBasis = 0xCBF29CE484222325ull;

// One FNV-1a 64 step over n bytes.
uint64_t race_fnv(uint64_t h, const void* p, size_t n);

// Puts back what a race leaves for the next one in the process, as the boot
// and the data file leave it, so that each race starts alike: the car, entity
// and player records, the stored ghost (the front-end data there, zero in the
// image), the weather particles set up on their first use only (drawing 1,024
// random numbers), the wind (a random walk never reset) and, as a race's end
// leaves them, the engine and effect voices.
void race_boot_state();

}  // namespace HLV_NS
