// Triangles, polygons, clears and present of the Glide-like interface:
// Glide vertices become the renderer's, culled by winding; every primitive
// gets the 2D transform and target scissor that place it; sky-marked
// geometry draws with the sky panorama; the distance fade hides what lies
// beyond the game's own view distance when the view limit is lifted.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/render/glide.h"
#include "gameb/render/vxr.h"
#include "gameb/render/wide.h"

VX_NS_BEGIN

// Placement state shared with the wide-screen placement: the frame's wide
// flag, the previous frame's, the pending full-target black clear, the
// current view kind (0 3D, 1 2D, 2 mirror; back to 1 after every
// primitive), the kind of the primitive being drawn, the HUD box, the
// mirror clip and the count of recorded 2D elements.
struct VxHudBox {
  int32_t on, x, y, w, h;
};
extern int32_t s_wide, s_was_wide, s_black;
extern int32_t s_view, s_draw_view;
extern VxHudBox s_hud;
extern float s_mirror_clip[4];
extern int32_t s_mirror_valid;
extern int32_t s_nel;
// The frame's transform table: 0..4 fixed, 5 + k for recorded element k.
extern VxrTransform s_xf[VXR_MAX_TRANSFORMS];

// Lifted: the game's own view distance, where the distance fade starts.
extern float g_vxViewDistance;

void vx_gfx_triangle(const VxGlideVertex* a, const VxGlideVertex* b, const VxGlideVertex* c);
void vx_gfx_polygon(int32_t n, const VxGlideVertex* v);
// Colour RGBA (R in bits 24..31), alpha 0..255, depth 0..0xFFFF.
void vx_gfx_clear(uint32_t colour, uint32_t alpha, uint32_t depth);
// Ends the frame: transforms, present, host messages. 1.
int32_t vx_gfx_present(void);
// Installs a sky panorama of RGBA8 pixels allocated with malloc (ownership
// passes), making its texture at once; null removes the panorama. 0 when the
// texture cannot be made: no panorama is installed, so the caller keeps its
// geometry addressed to its own textures.
int32_t vx_gfx_sky(uint8_t* pixels, int32_t width, int32_t height);

// Performs the pending full-target black clear of a frame after a wide one.
void vx_gfx_black_pending(void);

VX_NS_END
