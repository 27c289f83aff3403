// The app's sky panorama. At each track load the track's sky list (a ring of
// wall panels around the vertical axis, closed by cap triangles) is unwrapped
// by angle and height into one seamless cylindrical RGBA image: the walls are
// rasterised from their own textures, the gaps between panels filled by a
// Poisson solve bounded by the caps' colours, and the wall vertices
// re-addressed to the image (marked, their list s and t kept beside) once it
// is installed; when its texture cannot be made they stay as they are. The
// sky list is outside input: every command, vertex block, texture record and
// slot it names is checked before use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/fixup.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// 1 in the app; the desktop program, which has no panorama, stores 0 before
// the first track load and lu_sky_track then does nothing.
extern int32_t g_luSkyOn;

// Builds and installs the panorama of the loaded track (the sky list of
// header word 20). LU_SKY_LOG: unset silent; "1" or empty a summary line on
// standard error; anything else the line and a dump file at that path.
void lu_sky_track(void);

namespace lusky {

enum : int32_t { kTexMax = 256, kTriMax = 2048, kVtxMax = 4096, kSlots = 256, kCmdMax = 65536 };
// The eighth float of a vertex addressed to the panorama.
constexpr float kMark = -4242.0f;

// A sky texture: its key (record number), an RGBA8 copy of its texels (owned
// here, kept only during a build), its size, address modes (0 wrap, else
// clamp) and the factors from list coordinates to texels.
struct Tex {
  uint32_t key;
  uint8_t* rgba;
  int32_t width, height;
  int32_t mode_s, mode_t;
  float s_scale, t_scale;
};

enum : int32_t { kUnclassed = -1, kCap = -2 };
// A triangle of the sky list: its vertices and texture, its class (-1
// unclassified, -2 cap, 0 and up the wall panel) and the panorama u and v
// of its vertices.
struct Tri {
  VxExpVertex* vtx[3];
  Tex* tex;
  int32_t cls;
  float u[3], v[3];
};

extern Tex s_tex[kTexMax];
extern int32_t s_ntex;
extern Tri s_tri[kTriMax];
extern int32_t s_ntri;
// Distinct wall vertices and the first wall triangle of each.
extern VxExpVertex* s_vtx[kVtxMax];
extern int32_t s_vtx_tri[kVtxMax];
extern int32_t s_nvtx;
// Vertex slots of the list walk.
extern VxExpVertex* s_slot[kSlots];
// The working buffers' allocator (malloc; tests replace it).
extern void* (*s_alloc)(size_t bytes);
// The image's installer (vx_gfx_sky; tests replace it): takes the pixels,
// 0 when the panorama cannot be made.
extern int32_t (*s_install)(uint8_t* pixels, int32_t width, int32_t height);

// Bilinear sample of a triangle's texture at list coordinates (s, t):
// red, green, blue in 0..255 (0 without a texture).
void sample(const Tri* tri, float* out, float s, float t);
// In-place complex FFT of a power-of-two length n, unnormalised; n < 2 does
// nothing.
void fft(double* re, double* im, int32_t n, int32_t inverse);
// The image size for the largest texel densities across (du) and up (dv).
void image_size(double du, double dv, int32_t* width, int32_t* height);

}  // namespace lusky

VX_NS_END
