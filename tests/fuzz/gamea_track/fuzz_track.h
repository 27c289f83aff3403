// Input layout of the game A track fuzz target: a ray origin (three floats,
// host order), then the unpacked track image from its header on (copied to
// console 0x80025C00, at most kFuzzTrackMax bytes).
#pragma once

#include <cstddef>

constexpr size_t kFuzzTrackImage = 12, kFuzzTrackMax = 0x20000;
