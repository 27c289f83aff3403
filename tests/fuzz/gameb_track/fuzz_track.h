// Input layout of the track fuzz target (host order throughout): the
// 560-byte track header, then the path header handle, gate count and gate
// table handle, the track code, four probe points (x, y, z floats), and
// the track image from its offset 0. The image is the first address window
// the target registers, so its handles are 0x20000000 + offset.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kFuzzTrackBase = 0x20000000u;
constexpr size_t kFuzzTrackRace = 560, kFuzzTrackCode = 572, kFuzzTrackPoints = 576, kFuzzTrackImage = 624;
