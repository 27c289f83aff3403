// The renderer under the Glide-like layer: off-screen colour and depth
// targets, three frames in flight, per-frame vertex and transform buffers,
// pipelines made on first use per blend pair, depth and sampler caches and
// a table of 4,095 textures. Draws and clears arrive converted, with the
// whole render state.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/render/glide.h"

VX_NS_BEGIN

// Game pixels (y down), z 0..1, 1/w, colour 0..255, normalised s and t.
struct VxrVertex {
  float x, y, z, oow, r, g, b, a, s, t;
};
static_assert(sizeof(VxrVertex) == 40);

// Game pixels to normalised device coordinates.
struct VxrTransform {
  float xs, xo, ys, yo;
};

enum : int32_t { VXR_MAX_TEXTURES = 4095, VXR_MAX_TRANSFORMS = 8192 };

bool vxr_open(int32_t width, int32_t height);
void vxr_target(int32_t* width, int32_t* height);
// id 0 asks for a new id; RGBA8 pixels, rows of 4 x width bytes. 0: none made.
uint32_t vxr_texture(uint32_t id, const uint8_t* rgba, int32_t width, int32_t height);
void vxr_texture_free(uint32_t id);
// Covers the state's scissor; the colour's alpha is not used.
void vxr_clear(uint32_t argb, int32_t colour, int32_t depth, const VxGlideState* st, float z);
void vxr_draw(const VxGlideState* st, const VxrVertex* v, int32_t n);
void vxr_xf(const VxrTransform* t, int32_t n);

VX_NS_END
