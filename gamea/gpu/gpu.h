// Game A's graphics-processor emulation: the display-list interpreter and the
// registers it keeps, triangle set-up, the render-state snapshot and the
// texture cache. The state persists from list to list (one set per build).
#pragma once

#include "gamea/gpu/rdr_state.h"

#include <cstdio>

HLV_BEGIN

enum : s32 {
  HLV_MV_DEPTH = 10,     // modelview stack
  HLV_DL_DEPTH = 18,     // return addresses of nested lists
  HLV_DL_CAP = 400000,   // commands per walk
  // Work a walk may do besides its commands, each many times what a frame of
  // the game needs; a list that reaches one ends there, as at the command cap.
  HLV_DL_TMEM_WORDS = 1 << 20,  // 8-byte words loaded into texture memory
  HLV_DL_VERTICES = 1 << 18,    // vertices loaded
  HLV_DL_COLUMNS = 1 << 16,     // one-pixel columns of two-colour fills
  HLV_NVTX = 32,
  HLV_TMEM = 4096,
  HLV_TEX_CACHE = 512,
};

// Geometry-mode bits.
enum : u32 {
  G_ZBUFFER = 0x1,
  G_SHADING_SMOOTH = 0x200,
  G_CULL_FRONT = 0x1000,
  G_CULL_BACK = 0x2000,
  G_FOG = 0x10000,
  G_LIGHTING = 0x20000,
  G_TEXTURE_GEN = 0x40000,
  G_TEXTURE_GEN_LINEAR = 0x80000,
};

struct hlv_tile {
  s32 fmt;   // 0 RGBA, 1 YUV, 2 colour-index, 3 IA, 4 I
  s32 siz;   // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
  s32 line;  // row stride in 8-byte words
  s32 tmem;  // word address 0..511
  s32 pal;
  s32 cmt, maskt, shiftt;
  s32 cms, masks, shifts;
  s32 uls, ult, lrs, lrt;  // 10.2 fixed point
};

struct hlv_vtx {
  VIn v;         // passed to the back end as it stands
  u32 clip;      // bit 0 x < -w, 1 x > w, 2 y < -w, 3 y > w, 4 w < 0.001
  f32 eye[4];
  s32 mv;        // 1: eye position from the modelview; 0: forced matrix
  u32 src;       // console address of the source vertex
};

struct hlv_light {
  u8 col[3];
  s8 dir[3];
};

struct hlv_texcmd {
  s32 tile, levels;
  u16 scale_s, scale_t;
};

struct hlv_tex_entry {
  u64 key;
  s32 id;  // 0 = empty
  s32 width, height;
  u32 last;  // 0 = never
};

// Interpreter registers.
extern u32 s_seg[16];
extern f32 s_mv[HLV_MV_DEPTH][16];
extern s32 s_mvn;
extern f32 s_proj[16];
extern s32 s_kind;  // 0 plain, 1 race view, 2 second race view, 3 menu 3D view
extern s32 s_race;
extern f32 s_kx, s_ky;
extern f32 s_mvp[16];
extern s32 s_mvp_fx[16];
extern s32 s_mvp_forced;
extern f32 s_vp[6];  // scale x, y, z, translate x, y, z (pixels)
extern s8 s_lookat[6];
extern hlv_light s_light[8];
extern s32 s_nlights;
extern u32 s_geom, s_omh, s_oml;
extern hlv_texcmd s_tex;
extern s16 s_fog_mul, s_fog_ofs;
extern hlv_tile s_tile[8];
extern u32 s_fill;
extern f32 s_fogc[4], s_blendc[4], s_prim[4], s_env[4];
extern f32 s_prim_lod;
extern u32 s_cc0, s_cc1;
extern u32 s_timg;
extern s32 s_timg_siz, s_timg_w;
extern u32 s_zimg, s_cimg;
extern s32 s_fb_w, s_fb_h;
extern s32 s_scissor[4];
extern hlv_vtx s_vtx[HLV_NVTX];
extern u8 s_tmem[HLV_TMEM];

// Settings the task set-up reads from the environment.
extern s32 s_log;            // command and triangle log on standard error
extern s32 s_only, s_skip;   // draw only the first n / skip the first n triangles of a frame
extern const char* s_texdump;  // directory for decoded textures, or null
extern FILE* s_wdump;          // geometry dump, or null

// Triangle counting per console frame.
extern s32 s_tri_count;
extern s64 s_tri_frame;  // retrace count the count started at; -1 before the first
extern u32 hlv_rcp_tri;  // published count of the current frame
extern s64 s_cam_frame;  // geometry dump: retrace of the last camera record
extern f32 s_cam_proj[16];

// Texture cache.
extern hlv_tex_entry s_cache[HLV_TEX_CACHE];
extern u32 s_cache_clock;
extern s32 s_tmem_dirty;  // TMEM changed since its hash was taken
extern u64 s_cur_key;     // key of the latest lookup
extern s32 s_texdump_n;   // running number of texture dump files

// Interprets the display list at a console or segmented address.
void run(u32 dl);
// out = a x b, row-major; out may be a or b.
void m4_mul(f32* out, const f32* a, const f32* b);
// One triangle from three vertex slots; the first gives the flat colour.
void triangle(s32 a, s32 b, s32 c);
// The triangle grown by half a pixel per edge; returns 0 or up to 8 vertices.
s32 cover_like_rdp(const VIn* v, VIn* out);
// Draws or records count / 3 triangles.
void put_tris(const rdr_state* st, const VIn* v, s32 count);
// Fills a snapshot from the registers and loads the textures it reads.
void state(rdr_state* st, s32 tile);
// Finds or makes the texture for a tile as TMEM holds it now.
rdr_tex* fill_tile(rdr_tex* slot, s32 tile);
// The cache key of the texture with this id, or the latest lookup's key.
u64 tex_key_of(s32 id);

HLV_END
