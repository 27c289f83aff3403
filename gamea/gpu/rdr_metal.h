// Inside the renderer back end on the GPU layer: the shader source, the
// uniform block as the shader lays it out, and the few calls the back end's
// own tests make.
#pragma once

#include "gamea/gpu/rdr.h"

struct gpu_layer;
struct gpu_vertex_descriptor;

HLV_BEGIN

extern const char* const rdr_shader_source;

// One tile of the uniform block: how the shader addresses one texture.
struct rdr_tile {
  f32 org[4];   // s origin, t origin, shift scale s, shift scale t
  s32 size[4];  // width, height, mask size s, mask size t
  s32 wrap[4];  // clamp s, clamp t, mirror s, mirror t
  s32 cl[4];    // clamp width, clamp height, 0, 0
};

// The uniform block U (std140; buffer index 1 of both draw stages).
struct rdr_uniforms {
  s32 cc[4][4];
  f32 prim[4], env[4], fog[4], blendc[4];
  f32 plod;
  f32 scale;
  s32 cycle;
  s32 filter;
  s32 fog_blend;
  s32 alpha_cmp;
  s32 ntex;
  s32 balpha;
  s32 lodn;
  s32 seed;
  s32 pad0, pad1;
  f32 fb[2];
  f32 pad2[2];
  rdr_tile tile[10];  // 0 texture 0, 1 texture 1, 2-9 LOD levels 0-7
};
static_assert(sizeof(rdr_uniforms) == 832);
static_assert(offsetof(rdr_uniforms, fb) == 176 && offsetof(rdr_uniforms, tile) == 192);

// The draw stages' vertex layout: VIn at buffer 0.
void rdr_vertex_layout(gpu_vertex_descriptor* vd);

// Draws issued to the GPU layer so far (merged triangles count once).
extern u32 rdr_draws;

// Draws that follow take the shader specialised by their modes (on, the
// default) or the general one; the draws issued with a specialised shader
// so far; and how many modes have one.
void rdr_specialise(s32 on);
extern u32 rdr_specialised_draws;
u32 rdr_specialised_count();

// The layer frames are presented into (rdr_window takes the window's); null
// draws off-screen.
void rdr_layer_set(gpu_layer* layer);
// The letterbox of a target in a drawable, in normalised device coordinates:
// x, y, width, height.
void rdr_letterbox(u32 dw, u32 dh, u32 tw, u32 th, f32* out);

HLV_END
