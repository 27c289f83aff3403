// Showing the renderer's frame: the fitted sharp blit into the host
// layer's drawable, screenshots (VX_SHOT, or on demand), frame statistics
// (VX_STATS), the app's pause overlay and RGB 5-6-5 frame-buffer writes.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// A rectangle of target pixels, half-open.
struct VxrRect {
  int32_t x0, y0, x1, y1;
};

// Ends and shows the frame.
void vxr_present(void);
// Writes the current colour target as a PNG file now; 1 when written.
int32_t vxr_shot(const char* path);
// Draws the app's pause overlay over the last frame and presents it.
int32_t vxr_overlay_present(void);
// Draws width x height little-endian RGB 5-6-5 pixels, rows stride bytes
// apart, into the target rectangle.
void vxr_lfb_write(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, int32_t stride,
                   VxrRect target);
// Frames presented since open.
int64_t vxr_frames(void);

VX_NS_END
