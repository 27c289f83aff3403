// The display-list interpreter: walks one list in the console RAM image and
// plays the geometry processor (matrices, vertices, lighting, fog) and the
// front of the rasteriser (modes, tiles, texture loads, rectangles).
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_view.h"
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/hlv_tween.h"
#include "gamea/gpu/rdr.h"

#include <array>
#include <cmath>
#include <cstring>

// Decodes display-list commands read from the console RAM image and turns them into triangles and
// rectangles for the back end. The walker fetches two big-endian words at a time and dispatches on
// the top byte through a table; most handlers just update the file-level registers, and the
// drawing handlers read whatever those registers hold at that moment. Matrix, light and texture
// commands must therefore come before the vertices and primitives that depend on them. The
// registers are not reset between lists, so a list inherits the state the previous one left.
HLV_BEGIN

u32 s_seg[16];
// Modelview stack; s_mvn is the index of the current top, so entry 0 is always in use and valid
// indices stop at HLV_MV_DEPTH - 1.
f32 s_mv[HLV_MV_DEPTH][16];
s32 s_mvn;
f32 s_proj[16];
s32 s_kind;
s32 s_race;
f32 s_kx = 1, s_ky = 1;
f32 s_mvp[16];
// The combined matrix again in s15.16, kept because a forced matrix arrives as separate integer
// and fraction halves that must be merged into the existing bits.
s32 s_mvp_fx[16];
// Set once part of the combined matrix was written directly; it then no longer equals modelview
// times projection. The next matrix load, multiply or pop clears it.
s32 s_mvp_forced;
// Viewport scale x, y, z, then translation x, y, z, already divided down to whole pixels for x and
// y.
f32 s_vp[6];
s8 s_lookat[6];
hlv_light s_light[8];
// Number of directional lights, held within 0 to 7, so that the ambient colour at
// s_light[s_nlights] stays inside the array.
s32 s_nlights = 1;
u32 s_geom, s_omh, s_oml;
hlv_texcmd s_tex;
s16 s_fog_mul, s_fog_ofs;
hlv_tile s_tile[8];
// Two 16-bit pixels: the high half colours even columns, the low half odd ones.
u32 s_fill;
f32 s_fogc[4], s_blendc[4], s_prim[4], s_env[4];
f32 s_prim_lod;
u32 s_cc0, s_cc1;
u32 s_timg;
s32 s_timg_siz, s_timg_w;
u32 s_zimg, s_cimg;
s32 s_fb_w = 320, s_fb_h = 240;
s32 s_scissor[4] = {0, 0, 320, 240};
hlv_vtx s_vtx[HLV_NVTX];
u8 s_tmem[HLV_TMEM];

s32 s_log;
s32 s_only = -1, s_skip;
const char* s_texdump;
FILE* s_wdump;

namespace {

// n bytes at an offset into the image, or null when they would pass its end.
const u8* rd(u64 off, u32 n) {
  // The offset is checked at 64 bits before it is narrowed, since a large texture offset could
  // otherwise wrap round to a valid low one.
  if (off >= HLV_RDRAM_SIZE) return nullptr;
  return static_cast<const u8*>(hlv_rdram_span(u32(off), n));
}

// A segmented or direct address as an offset into the image.
u32 seg_addr(u32 w) { return (w + s_seg[(w >> 24) & 15]) & 0x7FFFFF; }

// Field hi..lo of w, both ends included. The field must be narrower than 32 bits, or the shift
// that builds the mask is undefined.
u32 bits(u32 w, int hi, int lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }

void rgba8(f32* out, u32 w) {
  for (int i = 0; i < 4; ++i) out[i] = f32((w >> (24 - 8 * i)) & 0xFF) / 255.0f;
}

// Float to s15.16, rounding down and saturating: 1.5 gives 0x18000. NaN becomes 0, as converting
// it or an out-of-range value to an integer is undefined.
s32 fx_sat(f32 v) {
  f64 x = std::floor(f64(v) * 65536.0);
  if (x != x) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return s32(x);
}

// The console's s15.16 matrix: 16 integer halves, then 16 fraction halves.
bool mtx_read(u32 off, f32* m) {
  // Element i joins half i of the first 32 bytes with half i of the second: 0x0001 and 0x8000 make
  // 0x00018000, which is 1.5.
  const u8* p = rd(off, 64);
  if (!p) return false;
  for (int i = 0; i < 16; ++i) {
    s32 v = s32(u32(hlv_be16(p + 2 * i)) << 16 | hlv_be16(p + 32 + 2 * i));
    m[i] = f32(v) * (1.0f / 65536.0f);
  }
  return true;
}

// Must run after any change to the modelview top or the projection, because vertices are
// transformed by s_mvp alone. It also discards a forced matrix.
void mvp_rebuild() {
  s_mvp_forced = 0;
  m4_mul(s_mvp, s_mv[s_mvn], s_proj);
  for (int i = 0; i < 16; ++i) s_mvp_fx[i] = fx_sat(s_mvp[i]);
}

// Interpolation: record the matrix, or blend it toward the older frame's.
void mtx_tween(f32* m) {
  // Matrices are paired between frames purely by the order in which they are met, so the counter
  // advances both when recording and when replaying.
  hlv_tween_slot& other = s_tw[s_tw_new ^ 1];
  u32 i = u32(s_tw_imtx++);
  if (!s_replay) {
    // Capacity is grown by hand, doubling plus 64, so that pushes seldom reallocate.
    if (other.mtx.size() == other.mtx.capacity()) other.mtx.reserve(2 * other.mtx.capacity() + 64);
    hlv_m4 item;
    memcpy(item.m, m, sizeof item.m);
    other.mtx.push_back(item);
    return;
  }
  const hlv_tween_slot& cur = s_tw[s_tw_new];
  // Blending needs a complete older frame with the same number of matrices; otherwise equal
  // positions may belong to different objects, and the new matrix is used as it is. With old 10,
  // new 14 and s_tw_k 0.25 the result is 11.
  if (s_tw_k < 1 && other.complete && other.mtx.size() == cur.mtx.size() && i < other.mtx.size()) {
    const f32* old = other.mtx[i].m;
    for (int k = 0; k < 16; ++k) m[k] = old[k] + (m[k] - old[k]) * s_tw_k;
  }
}

// State of one walk. Handlers steer it by changing next, which already points past the current
// command when they are called.
struct walk {
  u32 pc, next;  // offsets of this command and the one after it
  u32 stack[HLV_DL_DEPTH];
  s32 sp;
  bool done;
  u64 tmem_words, vertices, columns;  // work so far, bounded per walk
};

// Handlers receive both command words undecoded, with the opcode still in the top byte of w0.
typedef void (*cmd_fn)(walk& w, u32 w0, u32 w1);

// Fills the table slots of opcodes that have no handler; the walk simply moves on by 8 bytes.
void cmd_nop(walk&, u32, u32) {}

// Flag bit 0 picks projection over modelview, bit 1 load over multiply, bit 2 pushes the modelview
// first. An unreadable matrix changes nothing, not even the stack. Blending is applied to the
// matrix as read, before it is multiplied in.
void cmd_mtx(walk&, u32 w0, u32 w1) {
  u32 flags = bits(w0, 23, 16);
  u32 addr = seg_addr(w1);
  f32 m[16];
  if (!mtx_read(addr, m)) return;
  if (tween_on()) mtx_tween(m);
  if (flags & 1) {
    if (flags & 2) {
      memcpy(s_proj, m, sizeof s_proj);
      f32 kx = 1, ky = 1;
      if (hlv_app) s_kind = hlv_view_proj_kind(0x80000000u | addr, &kx, &ky);  // wide-screen
      if (s_kind == 1) {
        s_race = 1;
        s_kx = kx;
        s_ky = ky;
      }
    } else {
      // The new matrix goes on the left, so it acts on the vertex before the one already there. A
      // multiplied projection no longer matches a recognised one, hence kind 0.
      m4_mul(s_proj, m, s_proj);
      s_kind = 0;
    }
  } else {
    // On a full stack the push is dropped, but the load or multiply below still changes the top
    // entry.
    if ((flags & 4) && s_mvn <= HLV_MV_DEPTH - 2) {
      memcpy(s_mv[s_mvn + 1], s_mv[s_mvn], sizeof s_mv[0]);
      ++s_mvn;
    }
    if (flags & 2) memcpy(s_mv[s_mvn], m, sizeof s_mv[0]);
    else m4_mul(s_mv[s_mvn], m, s_mv[s_mvn]);
  }
  mvp_rebuild();
  if (s_log)
    fprintf(stderr,
            "mtx p %d depth %d  %.3f %.3f %.3f %.3f | %.3f %.3f %.3f %.3f | %.3f %.3f %.3f %.3f | "
            "%.3f %.3f %.3f %.3f\n",
            int(flags), s_mvn, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10],
            m[11], m[12], m[13], m[14], m[15]);
}

// The bottom entry is never popped. The rebuild runs even then, so a pop also ends a forced
// matrix.
void cmd_popmtx(walk&, u32, u32) {
  if (s_mvn > 0) --s_mvn;
  mvp_rebuild();
  if (s_log) fprintf(stderr, "popmtx depth %d\n", s_mvn);
}

// One quarter of the forced combined matrix: 8 integer or fraction halves.
void forced_quarter(const u8* p, int first, bool frac) {
  // Only the addressed half of each element is replaced, the other 16 bits staying as they were.
  // With 0x00018000 stored, integer half 2 gives 0x00028000, or 2.5.
  for (int i = 0; i < 8; ++i) {
    u32 v = u32(s_mvp_fx[first + i]), h = hlv_be16(p + 2 * i);
    s_mvp_fx[first + i] = s32(frac ? (v & 0xFFFF0000u) | h : (v & 0xFFFFu) | h << 16);
  }
  for (int i = 0; i < 16; ++i) s_mvp[i] = f32(s_mvp_fx[i]) * (1.0f / 65536.0f);
  s_mvp_forced = 1;
}

// The second byte selects the target, and 16 readable bytes are required whichever it is. The
// forced matrix comes in four commands: integer and fraction halves for elements 0-7 and 8-15.
void cmd_movemem(walk&, u32 w0, u32 w1) {
  u32 which = bits(w0, 23, 16);
  const u8* p = rd(seg_addr(w1), 16);
  if (!p) return;
  switch (which) {
    case 0x80:
      for (int i = 0; i < 3; ++i) {
        // Viewport values are in quarter pixels: 640 is 160 pixels.
        s_vp[i] = f32(s16(hlv_be16(p + 2 * i))) / 4;
        s_vp[3 + i] = f32(s16(hlv_be16(p + 8 + 2 * i))) / 4;
      }
      if (s_log)
        fprintf(stderr, "viewport scale %g %g %g trans %g %g %g\n", s_vp[0], s_vp[1], s_vp[2],
                s_vp[3], s_vp[4], s_vp[5]);
      return;
    case 0x82: memcpy(s_lookat + 3, p + 8, 3); return;
    case 0x84: memcpy(s_lookat, p + 8, 3); return;
    case 0x9E: forced_quarter(p, 0, false); return;
    case 0x98: forced_quarter(p, 8, false); return;
    case 0x9A: forced_quarter(p, 0, true); return;
    case 0x9C: forced_quarter(p, 8, true); return;
  }
  // Light slots are two selectors apart: 0x86 is light 0 and 0x94 is light 7.
  if (which >= 0x86 && which <= 0x94) {
    hlv_light& l = s_light[(which - 0x86) / 2];
    memcpy(l.col, p, 3);
    memcpy(l.dir, p + 8, 3);
  }
}

// The low byte of w0 picks the register and the two middle bytes give an offset into it. The light
// count is clamped after the switch, so no value from a list can index past s_light.
void cmd_moveword(walk&, u32 w0, u32 w1) {
  u32 b1 = bits(w0, 23, 16), b2 = bits(w0, 15, 8);
  switch (w0 & 0xFF) {
    // The word holds (count + 1) x 32 with the top bit set. 0x80000040 shifts to 0x4000002, the
    // exclusive-or leaves 2, and the count is 1.
    case 2: s_nlights = s32((w1 >> 5) ^ 0x4000000u) - 1; break;
    case 6: s_seg[(b2 & 0x3C) / 4] = w1 & 0x7FFFFF; break;
    case 8:
      s_fog_mul = s16(w1 >> 16);
      s_fog_ofs = s16(w1 & 0xFFFF);
      break;
    case 10:
      // Lights lie 32 bytes apart, so offset 0x40 is light 2. Just the colour at offset 0 is
      // replaced; the direction stays.
      if (b1 == 0 && b2 % 32 == 0) {
        hlv_light& l = s_light[b2 / 32];
        l.col[0] = u8(w1 >> 24);
        l.col[1] = u8(w1 >> 16);
        l.col[2] = u8(w1 >> 8);
      }
      break;
  }
  if (s_nlights < 0) s_nlights = 0;
  if (s_nlights > 7) s_nlights = 7;
}

// Directions brought into model space by the modelview's upper 3 x 3.
void to_model(const s8* d, f32* out) {
  // Multiplying by the rows rather than the columns applies the transpose, which undoes a
  // rotation. Normals can then be used untransformed, and normalising removes a uniform scale. A
  // zero vector is left at zero.
  const f32* m = s_mv[s_mvn];
  f32 v[3] = {f32(d[0]) / 127, f32(d[1]) / 127, f32(d[2]) / 127};
  for (int j = 0; j < 3; ++j) out[j] = m[4 * j] * v[0] + m[4 * j + 1] * v[1] + m[4 * j + 2] * v[2];
  f32 len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (len > 0)
    for (int j = 0; j < 3; ++j) out[j] /= len;
}

f32 dot3(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Light and look-at directions in model space, worked out once per vertex command. Seven entries
// match the clamp on s_nlights.
struct lights {
  f32 dir[7][3];
  f32 lx[3], ly[3];
};

// Maps a cosine to 0..pi in linear mode and to 0..2 otherwise. The clamp matters because rounding
// can push the dot product just past 1, where acos gives NaN.
f32 texgen(f32 g) {
  if (s_geom & G_TEXTURE_GEN_LINEAR) return std::acos(-std::fmin(std::fmax(g, -1.0f), 1.0f));
  return g + 1;
}

// Transforms and shades one 16-byte vertex with the current registers. L is null when lighting is
// off; bytes 12-14 are then a colour, otherwise a signed normal.
void vtx_load(hlv_vtx& o, const u8* p, u32 src, const lights* L) {
  f32 x = s16(hlv_be16(p)), y = s16(hlv_be16(p + 2)), z = s16(hlv_be16(p + 4));
  s16 s = s16(hlv_be16(p + 8)), t = s16(hlv_be16(p + 10));
  const f32* m = s_mvp;
  f32 c[4];
  for (int j = 0; j < 4; ++j) c[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
  // Screen position is kept multiplied by w, leaving the perspective divide for later. With scale
  // and translation 160, x 2 and w 4 give 960, and 960 / 4 is pixel 240. Y is subtracted because
  // screen rows run downwards.
  o.v.pos[0] = s_vp[0] * c[0] + s_vp[3] * c[3];
  o.v.pos[1] = s_vp[4] * c[3] - s_vp[1] * c[1];
  o.v.pos[2] = c[2];
  o.v.pos[3] = c[3];
  // One bit for each side of the view the vertex is beyond: left, right, bottom, top, and bit 4
  // for w too small to divide by.
  o.clip = (c[0] < -c[3]) | (c[0] > c[3]) << 1 | (c[1] < -c[3]) << 2 | (c[1] > c[3]) << 3 |
           (c[3] < 0.001f) << 4;
  // A forced matrix has no matching modelview, so the clip coordinates stand in for the eye
  // position and o.mv records which kind it is.
  if (s_mvp_forced) {
    memcpy(o.eye, c, sizeof c);
  } else {
    const f32* e = s_mv[s_mvn];
    for (int j = 0; j < 3; ++j) o.eye[j] = x * e[j] + y * e[4 + j] + z * e[8 + j] + e[12 + j];
    o.eye[3] = 1;
  }
  o.mv = !s_mvp_forced;
  o.src = 0x80000000u | src;

  f32 n[3] = {f32(s8(p[12])) / 127, f32(s8(p[13])) / 127, f32(s8(p[14])) / 127};
  if (L) {
    // The ambient colour sits in the slot just after the last directional light. Lights facing
    // away add nothing, and the sum is capped at 255 at the end.
    const u8* amb = s_light[s_nlights].col;
    f32 col[3] = {f32(amb[0]), f32(amb[1]), f32(amb[2])};
    for (int i = 0; i < s_nlights; ++i) {
      f32 d = dot3(n, L->dir[i]);
      if (d > 0)
        for (int j = 0; j < 3; ++j) col[j] += d * f32(s_light[i].col[j]);
    }
    for (int j = 0; j < 3; ++j) o.v.rgba[j] = std::fmin(col[j], 255.0f) / 255;
  } else {
    for (int j = 0; j < 3; ++j) o.v.rgba[j] = f32(p[12 + j]) / 255;
  }
  o.v.rgba[3] = f32(p[15]) / 255;

  if (L && (s_geom & G_TEXTURE_GEN)) {
    o.v.st[0] = texgen(dot3(n, L->lx)) * 0.25f * f32(s_tex.scale_s) / 32;
    o.v.st[1] = texgen(dot3(n, L->ly)) * 0.25f * f32(s_tex.scale_t) / 32;
  } else {
    // Coordinates have 5 fraction bits and the scale is a 16-bit fraction: s 64 at scale 0x8000 is
    // 1 texel.
    o.v.st[0] = f32(s) * f32(s_tex.scale_s) / 65536 / 32;
    o.v.st[1] = f32(t) * f32(s_tex.scale_t) / 65536 / 32;
  }

  // Fog replaces the vertex alpha, so this has to follow the alpha write above. Depth 0.5 after
  // the divide, with multiplier 256 and offset 0, gives 128 / 255. When w is not positive, 32767
  // is used in place of 1 / w.
  if (s_geom & G_FOG) {
    f32 f = (c[3] > 0 ? 1 / c[3] : 32767.0f) * c[2] * f32(s_fog_mul) + f32(s_fog_ofs);
    o.v.rgba[3] = f < 0 ? 0 : std::fmin(f, 255.0f) / 255;
  }
}

// The count is stored times 4 and the first slot times 2: 0x10 and 0x06 load 4 vertices from slot
// 3. Loading stops at the end of the vertex buffer or at the first vertex outside the image, and
// slots not reached keep their old contents.
void cmd_vtx(walk& w, u32 w0, u32 w1) {
  u32 b1 = bits(w0, 23, 16), b2 = bits(w0, 15, 8);
  if (b2 <= 3 || b1 > 63) return;
  s32 n = s32(b2 >> 2), f = s32(b1 / 2);
  u32 addr = seg_addr(w1);
  lights L;
  bool lit = s_geom & G_LIGHTING;
  // Lights use the modelview in force now; a later matrix command does not relight vertices
  // already loaded.
  if (lit) {
    for (int i = 0; i < s_nlights; ++i) to_model(s_light[i].dir, L.dir[i]);
    to_model(s_lookat, L.lx);
    to_model(s_lookat + 3, L.ly);
  }
  for (s32 k = 0; k < n && f + k < HLV_NVTX; ++k, ++w.vertices) {
    u64 src = u64(addr) + 16 * u64(k);
    const u8* p = rd(src, 16);
    if (!p) break;
    vtx_load(s_vtx[f + k], p, u32(src), lit ? &L : nullptr);
  }
}

// A middle byte of 1 is a jump with no return; other values push the following command first. When
// the stack is full the call becomes such a jump, and the end of the callee returns to an outer
// caller.
void cmd_dl(walk& w, u32 w0, u32 w1) {
  if (bits(w0, 23, 16) != 1 && w.sp < HLV_DL_DEPTH) w.stack[w.sp++] = w.next;
  w.next = seg_addr(w1);
}

void cmd_enddl(walk& w, u32, u32) {
  if (w.sp == 0) w.done = true;
  else w.next = w.stack[--w.sp];
}

// Vertex slots are stored doubled, so 0x0A names slot 5.
void cmd_tri1(walk&, u32, u32 w1) {
  triangle(s32(bits(w1, 23, 16) / 2), s32(bits(w1, 15, 8) / 2), s32(bits(w1, 7, 0) / 2));
}

void cmd_tri2(walk& w, u32 w0, u32 w1) {
  triangle(s32(bits(w0, 23, 16) / 2), s32(bits(w0, 15, 8) / 2), s32(bits(w0, 7, 0) / 2));
  cmd_tri1(w, w0, w1);
}

void cmd_cleargeom(walk&, u32, u32 w1) { s_geom &= ~w1; }
void cmd_setgeom(walk&, u32, u32 w1) { s_geom |= w1; }

// Replaces len bits from shift upwards; w1 holds the value already in position. Shift 20 and
// length 2 give mask 0x300000, and w1 0x200000 selects cycle type 2. A shift of 32 or more clears
// nothing, and the test on len avoids an undefined shift.
void othermode(u32& reg, u32 w0, u32 w1) {
  u32 shift = bits(w0, 15, 8), len = bits(w0, 7, 0);
  u64 mask = len >= 32 ? 0xFFFFFFFFull : (1ull << len) - 1;
  u32 m = shift >= 32 ? 0 : u32(mask << shift);
  reg = (reg & ~m) | w1;
}
void cmd_othermode_l(walk&, u32 w0, u32 w1) { othermode(s_oml, w0, w1); }
void cmd_othermode_h(walk&, u32 w0, u32 w1) { othermode(s_omh, w0, w1); }
void cmd_rdpothermode(walk&, u32 w0, u32 w1) {
  s_omh = w0 & 0xFFFFFF;
  s_oml = w1;
}

void cmd_texture(walk&, u32 w0, u32 w1) {
  u32 b2 = bits(w0, 15, 8);
  s_tex.tile = s32(b2 & 7);
  s_tex.levels = s32((b2 >> 3) & 7);
  s_tex.scale_s = u16(w1 >> 16);
  s_tex.scale_t = u16(w1 & 0xFFFF);
}

// Puts a rectangle to the back end, or records it with its on-screen bounds.
void rect_put(const rdr_state* st, s32 type, const f32* col, f32 x0, f32 y0, f32 x1, f32 y1,
              f32 s = 0, f32 t = 0, f32 dsdx = 0, f32 dtdy = 0) {
  // Without recording the rectangle is drawn at once; with it, state and coordinates are stored
  // for replay.
  if (!s_rec) {
    rdr_rect(st, type, col, x0, y0, x1, y1, s, t, dsdx, dtdy);
    return;
  }
  hlv_draw_rec* r = rec_new(REC_RECT, st);
  r->rtype = type;
  f32 xy[4] = {x0, y0, x1, y1}, tc[4] = {s, t, dsdx, dtdy};
  memcpy(r->xy, xy, sizeof xy);
  memcpy(r->st, tc, sizeof tc);
  if (col) memcpy(r->col, col, sizeof r->col);
  f32 b[4] = {std::fmax(x0, r->clip[0]), std::fmax(y0, r->clip[1]), std::fmin(x1, r->clip[2]),
              std::fmin(y1, r->clip[3])};
  // If clipping leaves nothing, the unclipped rectangle is stored, so the bounds are never
  // inverted.
  memcpy(r->bounds, b[0] < b[2] && b[1] < b[3] ? b : xy, sizeof b);
}

// As used below, 2 is copy mode and 3 is fill mode.
u32 cycle_type() { return (s_omh >> 20) & 3; }

// Occupies 24 bytes: the texture start and step sit in the second words of the two commands that
// follow, so next skips them. Corners have 2 fraction bits, the start 5 and the step 10.
void cmd_texrect(walk& w, u32, u32) {
  const u8* p = rd(w.pc, 24);
  w.next = w.pc + 24;
  if (!p) return;
  u32 w0 = hlv_be32(p), w1 = hlv_be32(p + 4), w3 = hlv_be32(p + 12), w5 = hlv_be32(p + 20);
  f32 lrx = f32(bits(w0, 23, 12)) / 4, lry = f32(bits(w0, 11, 0)) / 4;
  s32 tile = s32(bits(w1, 26, 24));
  f32 ulx = f32(bits(w1, 23, 12)) / 4, uly = f32(bits(w1, 11, 0)) / 4;
  f32 s = f32(s16(w3 >> 16)) / 32, t = f32(s16(w3 & 0xFFFF)) / 32;
  f32 dsdx = f32(s16(w5 >> 16)) / 1024, dtdy = f32(s16(w5 & 0xFFFF)) / 1024;

  tw_quad(0, &ulx, &uly, &lrx, &lry);
  frame_open();
  rdr_state st;
  state(&st, tile);
  if (s_log) {
    const hlv_tile& tl = s_tile[tile];
    fprintf(stderr,
            "texrect cyc %d omh %08X oml %08X cc %06X %08X tile%d fmt %d siz %d line %d tmem %d "
            "mask %d/%d blend %d ac %d tex %d %dx%d\n",
            int(cycle_type()), s_omh, s_oml, s_cc0, s_cc1, tile, tl.fmt, tl.siz, tl.line, tl.tmem,
            tl.masks, tl.maskt, st.blend_mode, st.alpha_mode, st.tex0.id, st.tex0.width,
            st.tex0.height);
  }
  // In copy mode the lower right corner is inclusive, hence the added pixel. The hardware copies
  // four pixels per step, so a stored step of 4 means 1 texel per pixel. The combiner is reduced
  // to texel 0, with blending, fog and depth off.
  if (cycle_type() == 2) {
    lrx += 1;
    lry += 1;
    st.cycles = 1;
    const u8 copy[4] = {CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXEL0};
    memset(st.sel, 0, sizeof st.sel);
    memcpy(st.sel, copy, 4);
    memcpy(st.sel + 8, copy, 4);
    fill_tile(&st.tex0, tile);
    st.alpha_mode = (s_oml & 3) ? RDR_AC_BLENDC : RDR_AC_NONE;
    st.filter = 0;
    st.blend_mode = RDR_BLEND_OPAQUE;
    st.fog_blend = 0;
    st.depth_cmp = 0;
    st.depth_upd = 0;
    dsdx /= 4;
  } else {
    st.depth_cmp = 0;
    if (!st.tex0.id) fill_tile(&st.tex0, tile);
  }
  rect_put(&st, RDR_RECT_TEX, nullptr, ulx, uly, lrx, lry, s, t, dsdx, dtdy);
}

void rgba5551(f32* out, u32 v) {
  out[0] = f32((v >> 11) & 31) / 31;
  out[1] = f32((v >> 6) & 31) / 31;
  out[2] = f32((v >> 1) & 31) / 31;
  out[3] = f32(v & 1);
}

// Outside fill mode this draws an untextured combiner rectangle with an exclusive lower right
// corner; in fill mode that corner is inclusive.
void cmd_fillrect(walk& w, u32 w0, u32 w1) {
  f32 lrx = f32(bits(w0, 23, 12)) / 4, lry = f32(bits(w0, 11, 0)) / 4;
  f32 ulx = f32(bits(w1, 23, 12)) / 4, uly = f32(bits(w1, 11, 0)) / 4;
  tw_quad(0, &ulx, &uly, &lrx, &lry);
  frame_open();
  if (s_log)
    fprintf(stderr,
            "fillrect cyc %d %.0f,%.0f-%.0f,%.0f fill %08X cimg %X zimg %X cc %06X %08X prim %.2f "
            "%.2f %.2f oml %08X\n",
            int(cycle_type()), ulx, uly, lrx, lry, s_fill, s_cimg, s_zimg, s_cc0, s_cc1, s_prim[0],
            s_prim[1], s_prim[2], s_oml);
  rdr_state st;
  if (cycle_type() != 3) {
    state(&st, 0);
    memset(&st.tex0, 0, sizeof st.tex0);
    memset(&st.tex1, 0, sizeof st.tex1);
    rect_put(&st, RDR_RECT_CC, nullptr, ulx, uly, lrx, lry);
    return;
  }
  // A fill aimed at the depth image clears the whole depth buffer, whatever the rectangle's size.
  if (s_cimg == s_zimg) {
    if (s_rec) rec_new(REC_CLEAR_DEPTH, nullptr);
    else rdr_clear_depth();
    return;
  }
  memset(&st, 0, sizeof st);
  for (int i = 0; i < 4; ++i) st.scissor[i] = f32(s_scissor[i]);
  f32 hi[4], lo[4];
  rgba5551(hi, s_fill >> 16);
  rgba5551(lo, s_fill & 0xFFFF);
  if ((s_fill >> 16) == (s_fill & 0xFFFF)) {
    rect_put(&st, RDR_RECT_FILL, hi, ulx, uly, lrx + 1, lry + 1);
    return;
  }
  // Differing halves make a pattern of vertical stripes, drawn one column at a time. The columns
  // are counted so that run can bound the work.
  for (s32 x = s32(ulx); x <= s32(lrx); ++x, ++w.columns)
    rect_put(&st, RDR_RECT_FILL, x % 2 ? lo : hi, f32(x), uly, f32(x + 1), lry + 1);
}

void cmd_setscissor(walk&, u32 w0, u32 w1) {
  // The two fraction bits are dropped, leaving whole pixels. On replay the possibly adjusted
  // corners are rounded to nearest and written back.
  s_scissor[0] = s32(bits(w0, 23, 14));
  s_scissor[1] = s32(bits(w0, 11, 2));
  s_scissor[2] = s32(bits(w1, 23, 14));
  s_scissor[3] = s32(bits(w1, 11, 2));
  f32 q[4] = {f32(s_scissor[0]), f32(s_scissor[1]), f32(s_scissor[2]), f32(s_scissor[3])};
  tw_quad(1, &q[0], &q[1], &q[2], &q[3]);
  if (s_replay)
    for (int i = 0; i < 4; ++i) s_scissor[i] = s32(std::floor(q[i] + 0.5f));
}

// Callers deal with size 0, two texels to a byte, before coming here.
s32 texel_bytes(s32 siz) { return siz == 1 ? 1 : siz == 2 ? 2 : 4; }

// Bytes of (lrs - uls + 1) texels at the texture image's texel size.
s32 span_bytes(s32 uls, s32 lrs) {
  // At 4 bits an odd count rounds up: texels 0 to 2 take 2 bytes.
  return s_timg_siz == 0 ? (lrs - uls + 2) / 2 : (lrs - uls + 1) * texel_bytes(s_timg_siz);
}
// Byte offset of texel i of the texture image.
u64 texel_offset(u64 i) { return s_timg_siz == 0 ? i / 2 : i * u64(texel_bytes(s_timg_siz)); }

// One 8-byte word into TMEM, its 4-byte halves exchanged when asked.
void tmem_word(u32 word, const u8* src, bool swap) {
  // The word index wraps at 512, so a load running past the end continues at the start of texture
  // memory.
  u8* d = s_tmem + (word & 511) * 8;
  if (swap) {
    memcpy(d, src + 4, 4);
    memcpy(d + 4, src, 4);
  } else {
    memcpy(d, src, 8);
  }
}

// The field holds the last index, so 15 loads 16 entries. Each 16-bit entry is repeated four times
// to fill an 8-byte word, still in big-endian order.
void cmd_loadtlut(walk& w, u32, u32 w1) {
  const hlv_tile& tl = s_tile[bits(w1, 26, 24)];
  u32 count = bits(w1, 23, 14) + 1;
  const u8* p = rd(s_timg, 2 * count);
  s_tmem_dirty = 1;
  if (!p) return;
  w.tmem_words += count;
  for (u32 i = 0; i < count; ++i) {
    u8* d = s_tmem + ((u32(tl.tmem) * 8 + 8 * i) & 0xFF8);
    for (int k = 0; k < 4; ++k) memcpy(d + 2 * k, p + 2 * i, 2);
  }
}

// Loads one contiguous run, or nothing if any of it lies outside the image. Coordinates here are
// whole texels, unlike those of a tile load.
void cmd_loadblock(walk& w, u32 w0, u32 w1) {
  const hlv_tile& tl = s_tile[bits(w1, 26, 24)];
  s32 uls = s32(bits(w0, 23, 12)), ult = s32(bits(w0, 11, 0));
  s32 lrs = s32(bits(w1, 23, 12));
  u32 dxt = bits(w1, 11, 0);
  s_tmem_dirty = 1;
  s32 bytes = span_bytes(uls, lrs);
  if (bytes < 1) return;
  u32 words = (u32(bytes) + 7) / 8;
  const u8* p = rd(s_timg + texel_offset(u64(ult) * u64(s_timg_w) + u64(uls)), words * 8);
  if (!p) return;
  w.tmem_words += words;
  u32 sum = 0;
  // The running sum of dxt tells odd texture rows by bit 0x800. With dxt 0x200, words 0-3 go in
  // plain, 4-7 swapped and 8-11 plain again; a dxt of 0 never swaps.
  for (u32 i = 0; i < words; ++i, sum += dxt) tmem_word(u32(tl.tmem) + i, p + 8 * i, sum & 0x800);
}

void cmd_loadtile(walk& w, u32 w0, u32 w1) {
  const hlv_tile& tl = s_tile[bits(w1, 26, 24)];
  s32 uls = s32(bits(w0, 23, 14)), ult = s32(bits(w0, 11, 2));
  s32 lrs = s32(bits(w1, 23, 14)), lrt = s32(bits(w1, 11, 2));
  s_tmem_dirty = 1;
  s32 bytes = span_bytes(uls, lrs);
  if (lrt < ult || bytes < 1) return;
  u32 words = (u32(bytes) + 7) / 8;
  for (s32 j = ult; j <= lrt; ++j) {
    // Counted before the read, so rows outside the image, which are skipped, still use up the work
    // bound.
    w.tmem_words += words;
    const u8* p = rd(s_timg + texel_offset(u64(s_timg_w) * u64(j) + u64(uls)), words * 8);
    if (!p) continue;
    u32 row = u32(j - ult);
    // Rows are placed tl.line words apart, and odd rows, counted from the first one loaded, have
    // their halves exchanged.
    for (u32 i = 0; i < words; ++i) tmem_word(u32(tl.tmem) + row * u32(tl.line) + i, p + 8 * i, row & 1);
  }
}

// Corners keep their 2 fraction bits here. Size and format are set by separate commands, and
// neither touches the other's fields.
void cmd_settilesize(walk&, u32 w0, u32 w1) {
  hlv_tile& tl = s_tile[bits(w1, 26, 24)];
  tl.uls = s32(bits(w0, 23, 12));
  tl.ult = s32(bits(w0, 11, 0));
  tl.lrs = s32(bits(w1, 23, 12));
  tl.lrt = s32(bits(w1, 11, 0));
}

void cmd_settile(walk&, u32 w0, u32 w1) {
  hlv_tile& tl = s_tile[bits(w1, 26, 24)];
  u32 b1 = bits(w0, 23, 16);
  tl.fmt = s32(b1 >> 5);
  tl.siz = s32((b1 >> 3) & 3);
  tl.line = s32(bits(w0, 17, 9));
  tl.tmem = s32(bits(w0, 8, 0));
  tl.pal = s32(bits(w1, 23, 20));
  tl.cmt = s32(bits(w1, 19, 18));
  tl.maskt = s32(bits(w1, 17, 14));
  tl.shiftt = s32(bits(w1, 13, 10));
  tl.cms = s32(bits(w1, 9, 8));
  tl.masks = s32(bits(w1, 7, 4));
  tl.shifts = s32(bits(w1, 3, 0));
}

void cmd_setfillcolor(walk&, u32, u32 w1) { s_fill = w1; }
void cmd_setfogcolor(walk&, u32, u32 w1) { rgba8(s_fogc, w1); }
void cmd_setblendcolor(walk&, u32, u32 w1) { rgba8(s_blendc, w1); }
void cmd_setprimcolor(walk&, u32 w0, u32 w1) {
  rgba8(s_prim, w1);
  s_prim_lod = f32(w0 & 0xFF) / 255.0f;
}
void cmd_setenvcolor(walk&, u32, u32 w1) { rgba8(s_env, w1); }
void cmd_setcombine(walk&, u32 w0, u32 w1) {
  s_cc0 = w0 & 0xFFFFFF;
  s_cc1 = w1;
}
void cmd_settimg(walk&, u32 w0, u32 w1) {
  s_timg = seg_addr(w1);
  s_timg_siz = s32(bits(w0, 20, 19));
  s_timg_w = s32(w0 & 0xFFF) + 1;
}
void cmd_setzimg(walk&, u32, u32 w1) { s_zimg = seg_addr(w1); }

// The depth image may be set as the target for clearing; s_cimg is stored before the early return
// so that a fill can recognise this, and the frame size is kept. For other targets the height is
// taken as 3/4 of the width, 320 giving 240. A change of size ends the open frame first.
void cmd_setcimg(walk&, u32 w0, u32 w1) {
  s_cimg = seg_addr(w1);
  if (s_cimg == s_zimg) return;
  s32 width = s32(w0 & 0xFFF) + 1;
  if (s_frame_open && (width != s_fb_w || width * 3 / 4 != s_fb_h)) {
    frame_end();
    s_frame_open = 0;
  }
  s_fb_w = width;
  s_fb_h = width * 3 / 4;
}

// Indexed by the full top byte, so 256 entries cover any command word without a range check.
const std::array<cmd_fn, 256> s_cmd = [] {
  std::array<cmd_fn, 256> t;
  t.fill(cmd_nop);
  t[0x01] = cmd_mtx;
  t[0x03] = cmd_movemem;
  t[0x04] = cmd_vtx;
  t[0x06] = cmd_dl;
  t[0xB1] = cmd_tri2;
  t[0xB6] = cmd_cleargeom;
  t[0xB7] = cmd_setgeom;
  t[0xB8] = cmd_enddl;
  t[0xB9] = cmd_othermode_l;
  t[0xBA] = cmd_othermode_h;
  t[0xBB] = cmd_texture;
  t[0xBC] = cmd_moveword;
  t[0xBD] = cmd_popmtx;
  t[0xBF] = cmd_tri1;
  t[0xE4] = cmd_texrect;
  t[0xE5] = cmd_texrect;
  t[0xED] = cmd_setscissor;
  t[0xEF] = cmd_rdpothermode;
  t[0xF0] = cmd_loadtlut;
  t[0xF2] = cmd_settilesize;
  t[0xF3] = cmd_loadblock;
  t[0xF4] = cmd_loadtile;
  t[0xF5] = cmd_settile;
  t[0xF6] = cmd_fillrect;
  t[0xF7] = cmd_setfillcolor;
  t[0xF8] = cmd_setfogcolor;
  t[0xF9] = cmd_setblendcolor;
  t[0xFA] = cmd_setprimcolor;
  t[0xFB] = cmd_setenvcolor;
  t[0xFC] = cmd_setcombine;
  t[0xFD] = cmd_settimg;
  t[0xFE] = cmd_setzimg;
  t[0xFF] = cmd_setcimg;
  return t;
}();

}  // namespace

// Row-vector order: a is applied before b. The product is built in a temporary, so out may be the
// same array as a or b, which cmd_mtx relies on.
void m4_mul(f32* out, const f32* a, const f32* b) {
  f32 r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                     a[4 * i + 3] * b[12 + j];
  memcpy(out, r, sizeof r);
}

// A list that runs off the end of the image ends there; an endless or
// runaway one ends at the command cap or the work bounds.
void run(u32 dl) {
  walk w{};
  w.pc = seg_addr(dl);
  for (s32 n = 1;; ++n) {
    const u8* p = rd(w.pc, 8);
    if (!p) return;
    u32 w0 = hlv_be32(p), w1 = hlv_be32(p + 4);
    // Set before the handler runs, because calls push it as the return point and jumps overwrite
    // it.
    w.next = w.pc + 8;
    s_cmd[w0 >> 24](w, w0, w1);
    if (w.done || n >= HLV_DL_CAP) return;
    // Checked after each command, so a single command can overshoot a bound by its own work before
    // the walk stops.
    if (w.tmem_words >= HLV_DL_TMEM_WORDS || w.vertices >= HLV_DL_VERTICES || w.columns >= HLV_DL_COLUMNS) return;
    w.pc = w.next;
  }
}

HLV_END
