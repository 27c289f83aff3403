// PNG files from 32-bit pixels: 8-bit RGB, the image in stored deflate
// blocks, so no compression library is needed. Serves every build's
// screenshots, texture dumps and pause shots.
#pragma once

#include <cstdint>

// order 1: pixels are B, G, R, A (renderer read-back); 0: R, G, B, A.
// Alpha is dropped. Returns 1 when the whole file was written, else 0
// (bad arguments, no memory, or a failed open or write).
int32_t vxr_png_write(const char* path, const uint8_t* px, int32_t width, int32_t height,
                      int32_t stride, int32_t order);
