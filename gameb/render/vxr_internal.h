// Inside the renderer: the state its drawing and its presenting share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "platform/gpu/gpu.h"

VX_NS_BEGIN

enum : uint32_t {
  VXR_FRAMES = 3,
  VXR_VERTEX_BYTES = 8u << 20,
  VXR_XF_BYTES = 128u << 10,
};

struct VxrCore {
  gpu_device* dev;
  gpu_command_queue* queue;
  gpu_library* lib;
  int32_t w, h;    // game screen
  int32_t rw, rh;  // colour and depth targets
  gpu_texture* color;
  gpu_texture* depth;
  bool fresh;  // the next pass clears both targets
  // A clear of the whole target asked before the frame's pass opened: the
  // pass's load actions do it.
  bool clear_color, clear_depth;
  float clear_rgba[4], clear_z;
  gpu_buffer* vb[VXR_FRAMES];
  gpu_buffer* xb[VXR_FRAMES];
  uint32_t cur;  // buffer index of the frame
  size_t used;   // bytes of the current vertex buffer
  gpu_command_buffer* cb;
  gpu_render_encoder* enc;
  bool offscreen;  // VX_VCLOCK: the layer is never touched
  // Fixed pipelines: clears (depth only; colour and depth), frame-buffer
  // writes and drawable blits (plain, sharp).
  gpu_render_pipeline* clear_pipe[2];
  gpu_render_pipeline* lfb_pipe[2];
  gpu_render_pipeline* blit_pipe[2];
  gpu_depth_stencil_state* always[2];  // compare always, writes off / on
  gpu_sampler* nearest;
  gpu_sampler* linear;  // the sharp blit's own sampler
  gpu_texture* white;
  // Screenshot request and read-back.
  int64_t shot_frame;
  char shot_path[1024];
  uint8_t* readback;
  int64_t frames;
};
extern VxrCore s_vxr;

// Makes both targets at the size; false when they could not be made.
bool vxr_targets(int32_t width, int32_t height);
// Opens the frame's command buffer (waiting for a free frame) and the
// render pass on the targets when none is open; null when not open.
void vxr_frame_begin(void);
gpu_render_encoder* vxr_enc(void);
// Room for bytes in the frame's vertex buffer at a 16-byte boundary: the
// offset, or -1 when the buffer is full.
int64_t vxr_vertex_alloc(size_t bytes);
void* vxr_vertex_ptr(size_t offset);
// Draws six float4 vertices from the vertex buffer (a quad).
void vxr_quad(gpu_render_encoder* e, const float (*quad)[4], gpu_render_pipeline* pipe);
// The colour target fitted and centred on dest (sharp filter), in a pass of
// the frame's command buffer that clears dest to black.
void vxr_draw_fitted(gpu_texture* dest);
// Reads the colour target into the read-back buffer (the GPU finished its
// work first); null when there is nothing to read.
const uint8_t* vxr_read_back(void);

// Draws that follow take the shader specialised by their modes (on, the
// default) or the general one; the draws issued with a specialised one.
void vxr_specialise(bool on);
extern uint64_t vxr_specialised_draws;

// The VX_SIZE and VX_SHOT forms; false for a malformed value.
bool vxr_parse_size(const char* text, int32_t game_w, int32_t game_h, int32_t* w, int32_t* h);
bool vxr_parse_shot(const char* text, int64_t* frame, char* path, size_t size);

VX_NS_END
