// The vertex pool and its seven handlers: clip codes, quarter-pixel
// projection, the directional light, planar and arcsine texture generation,
// and the choice of handlers by geometry mode.
#include <cmath>
#include <cstring>

#include "gameb/render/gbi.h"
#include "gameb/render/render.h"

// Turns a vertex-load command into transformed, coloured and projected entries of g_aVxDlVtxPool.
// The seven handlers just pass a Kind to load, which picks lighting, texture generation and
// projection from it. VxDlVtxRoutine reads the mode bits and installs the matching vertex and
// triangle handlers in the dispatch table, so it has to run before a load can follow a new mode.
// Light colours and direction are cached in globals, which lights_update rebuilds when
// DAT_105d17d0 is zero.
VX_NS_BEGIN

VxDlVertex g_aVxDlVtxPool[VX_DL_POOL];
float g_aVxDlLightCol[3], g_aVxDlLightAmb[3], g_aVxDlLightDir[3];

namespace {

// A vertex as the lists hold it: position, texture coordinates, then a
// colour (unlit) or a normal (lit, generated).
struct In {
  float x, y, z, s, t, c[3];
};
static_assert(sizeof(In) == 32);

// The order matters: load treats kLit and everything after it as lit, so an unlit kind has to go
// before kLit.
enum Kind { kInline, kNoZ, kLit, kLitDecal, kNoZLit, kGen, kGenLin };

// Rounds to a multiple of inv, where inv is 1 / scale. With 4 and 0.25, 10.3 becomes 41.2, then
// 41, then 10.25.
float rnd(float v, float scale, float inv) { return std::nearbyint(v * scale) * inv; }

const float* top(void) {
  const int32_t i = DAT_100a9a50 >= 1 && DAT_100a9a50 <= 10 ? DAT_100a9a50 - 1 : 0;
  return g_aVxGbiMtx[i];
}

void lights_update(void) {
  if (DAT_105d17d0) return;
  DAT_105d17d0 = 1;
  if (!DAT_105ccfd0) return;
  const VxGbiLight& l = g_aVxGbiLights[0];
  for (int i = 0; i < 3; ++i) {
    g_aVxDlLightCol[i] = float(l.rgb[i]);
    g_aVxDlLightAmb[i] = float(g_aVxGbiLights[1].rgb[i]);
  }
  const float* m = top();
  // Dots the matrix rows with the light direction, the transpose of the product texgen uses for
  // normals. For a rotation that is the inverse, so the light ends up in model space and light can
  // use untransformed normals.
  for (int i = 0; i < 3; ++i)
    g_aVxDlLightDir[i] =
        (m[i * 4 + 0] * float(l.dir[0]) + m[i * 4 + 1] * float(l.dir[1]) + m[i * 4 + 2] * float(l.dir[2])) /
        g_vxDlLightDiv;
  vx_dl_normalise(g_aVxDlLightDir);
}

void light(const float n[3], float out[3], float lo, float hi) {
  if (!DAT_105ccfd0) {
    for (int i = 0; i < 3; ++i) out[i] = g_aVxGbiPrim[i];
    return;
  }
  const float d = n[0] * g_aVxDlLightDir[0] + n[1] * g_aVxDlLightDir[1] + n[2] * g_aVxDlLightDir[2];
  for (int i = 0; i < 3; ++i) {
    // Below lo just the ambient term is left. With d 0.5, light 200 and ambient 40 the result is
    // 140; with d 1, light 220 and ambient 80 it is 300, cut to a hi of 255.
    const float v = d < lo ? g_aVxDlLightAmb[i] : d * g_aVxDlLightCol[i] + g_aVxDlLightAmb[i];
    out[i] = v < hi ? v : hi;
  }
}

// The look-at direction of a record loaded by MOVEMEM 0x82 or 0x84.
void look_dir(uint32_t handle, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  const int8_t* p = handle ? static_cast<const int8_t*>(vx_dl_at(handle, 12)) : nullptr;
  if (!p) return;
  for (int i = 0; i < 3; ++i) out[i] = float(p[8 + i]);
}

// Replaces the loaded s and t with ones from the normal's angle to the two look-at directions.
// They are divided by DAT_118ed1a4 and DAT_118ed1a8 because VxDlVtxFinishTex multiplies by them
// again.
void texgen(const float n[3], VxDlVertex* e, bool lin) {
  const float* m = top();
  float eye[3];
  for (int j = 0; j < 3; ++j) eye[j] = n[0] * m[0 * 4 + j] + n[1] * m[1 * 4 + j] + n[2] * m[2 * 4 + j];
  vx_dl_normalise(eye);
  float ls[3], lt[3];
  look_dir(g_vxGbiLookS, ls);
  look_dir(g_vxGbiLookT, lt);
  const float ds = (eye[0] * ls[0] + eye[1] * ls[1] + eye[2] * ls[2]) / g_vxDlLightDiv;
  const float dt = (eye[0] * lt[0] + eye[1] * lt[1] + eye[2] * lt[2]) / g_vxDlLightDiv;
  const float w = float(g_vxGbiTileW), h = float(g_vxGbiTileH);
  const float uls = float(g_aVxGbiTile[0]), ult = float(g_aVxGbiTile[1]);
  if (lin) {
    // asin gives NaN outside -1 to 1, so the dot product is clamped first. s stays linear even in
    // this mode.
    const float c = dt < -1.0f ? -1.0f : dt > 1.0f ? 1.0f : dt;
    e->s = (ds * w - g_vxDlGenO - g_vxDlGenB * uls) / DAT_118ed1a4;
    e->t = (std::asin(c) / g_vxDlAsinDiv * h - g_vxDlGenO - g_vxDlGenB * ult) / DAT_118ed1a8;
  } else {
    e->s = (ds * w - g_vxDlGenO - uls) / DAT_118ed1a4;
    e->t = (dt * h - g_vxDlGenO - ult) / DAT_118ed1a8;
  }
}

VxGbiCmd* load(VxGbiCmd* cmd, Kind kind) {
  // A w0 of 0x04051000 gives first 5 and n 4. The count field has six bits, so a load holds at
  // most 63 vertices.
  const uint32_t first = cmd->w0 >> 16 & 0xFF;
  uint32_t n = cmd->w0 >> 10 & 0x3F;
  if (!n) return cmd + 1;
  if (first >= uint32_t(VX_DL_POOL)) {
    vx_dl_fault("a vertex load starts past the vertex pool", cmd);
    return cmd + 1;
  }
  if (first + n > uint32_t(VX_DL_POOL)) n = uint32_t(VX_DL_POOL) - first;  // cut at the pool's end
  const void* src = vx_dl_at(cmd->w1, n * uint32_t(sizeof(In)));
  if (!src) return cmd + 1;
  const float* c = g_aVxGbiComb;
  const bool lit = kind >= kLit;
  if (lit) lights_update();
  const bool inline_k = kind == kInline || kind == kNoZ;
  const float clip0 = inline_k ? g_vxDlClipMin : 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    In v;
    memcpy(&v, static_cast<const uint8_t*>(src) + i * sizeof v, sizeof v);
    VxDlVertex* e = &g_aVxDlVtxPool[first + i];
    e->cx = v.x * c[0] + v.y * c[4] + v.z * c[8] + c[12];
    e->cy = v.x * c[1] + v.y * c[5] + v.z * c[9] + c[13];
    e->cz = v.x * c[2] + v.y * c[6] + v.z * c[10] + c[14];
    e->cw = v.x * c[3] + v.y * c[7] + v.z * c[11] + c[15];
    e->s = v.s;
    e->t = v.t;
    float col[3] = {v.c[0], v.c[1], v.c[2]};
    if (lit) {
      light(v.c, col, kind == kNoZLit ? g_vxDlLitMin : 0.0f, kind == kNoZLit ? g_vxDlLitMax : 255.0f);
      if (kind == kLitDecal)
        for (int k = 0; k < 3; ++k) col[k] *= g_aVxGbiEnv[k];
      if (kind == kGen || kind == kGenLin) texgen(v.c, e, kind == kGenLin);
    }
    // Colour is stored even for a vertex that fails the clip test below; its projected part, e->g,
    // then keeps its previous contents.
    e->pr = col[0];
    e->pg = col[1];
    e->pb = col[2];
    if (inline_k) {
      const float x = e->cx, y = e->cy, z = e->cz, w = e->cw;
      e->clip = (w < clip0) | (w + z < clip0) << 1 | (w - z < clip0) << 2 | (w + x < clip0) << 3 |
                (w - x < clip0) << 4 | (w + y < clip0) << 5 | (w - y < clip0) << 6;
      if (e->clip) continue;
      const float q = g_vxDlOne / w;
      e->g.x = rnd(g_aVxGbiViewport[2] + x * q * g_aVxGbiViewport[0], g_vxDlSubPx, g_vxDlSubPxInv);
      e->g.y = rnd(g_aVxGbiViewport[3] + y * q * g_aVxGbiViewport[1], g_vxDlSubPx, g_vxDlSubPxInv);
      e->g.oow = kind == kNoZ ? 1.0f / 65535.0f : q;
      e->g.r = col[0];
      e->g.g = col[1];
      e->g.b = col[2];
    } else {
      e->clip = VxDlsClipCodes(e);
      if (e->clip) continue;
      if (kind == kNoZLit)
        VxDlProjectNoZ(e, col[0], col[1], col[2]);
      else
        vx_dl_project(e, col[0], col[1], col[2]);
    }
  }
  return cmd + 1;
}

}  // namespace

void vx_dl_normalise(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The negated test catches NaN as well as a zero vector; both become (0, 0, 1) rather than being
  // divided.
  if (!(l > 0.0f)) {
    v[0] = v[1] = 0.0f;
    v[2] = 1.0f;
    return;
  }
  for (int i = 0; i < 3; ++i) v[i] /= l;
}

// Zero means inside all six planes with w not negative. x 5 with w 3 makes w - x negative and sets
// bit 4, giving 16.
uint32_t VxDlsClipCodes(const VxDlVertex* e) {
  const float x = e->cx, y = e->cy, z = e->cz, w = e->cw;
  return uint32_t(w < 0) | uint32_t(w + z < 0) << 1 | uint32_t(w - z < 0) << 2 | uint32_t(w + x < 0) << 3 |
         uint32_t(w - x < 0) << 4 | uint32_t(w + y < 0) << 5 | uint32_t(w - y < 0) << 6;
}

// Needs a clip code of zero and a nonzero cw, which it divides by. With viewport scale 160 and
// centre 160, x/w of 0.5 lands on 240.
void vx_dl_project(VxDlVertex* e, float r, float g, float b) {
  const float q = 1.0f / e->cw;
  e->g.x = rnd(g_aVxGbiViewport[2] + e->cx * q * g_aVxGbiViewport[0], 4.0f, 0.25f);
  e->g.y = rnd(g_aVxGbiViewport[3] + e->cy * q * g_aVxGbiViewport[1], 4.0f, 0.25f);
  e->g.oow = q;
  e->g.r = r;
  e->g.g = g;
  e->g.b = b;
}

// Overwrites 1/w after projecting, so x and y keep true perspective while depth and texture
// mapping see the same constant at each vertex.
void VxDlProjectNoZ(VxDlVertex* e, float r, float g, float b) {
  vx_dl_project(e, r, g, b);
  e->g.oow = 1.0f / 65535.0f;
}

void VxDlVtxFinishTex(VxDlVertex* e) {
  const float q = e->g.oow;
  e->g.oow0 = e->g.oow1 = q;
  e->g.sow0 = e->g.sow1 = e->s * DAT_118ed1a4 * q;
  e->g.tow0 = e->g.tow1 = e->t * DAT_118ed1a8 * q;
}

VxGbiCmd* VxDlCmdVtx(VxGbiCmd* cmd) { return load(cmd, kInline); }
VxGbiCmd* VxDlVtxNoZ(VxGbiCmd* cmd) { return load(cmd, kNoZ); }
VxGbiCmd* VxDlVtxLit(VxGbiCmd* cmd) { return load(cmd, kLit); }
VxGbiCmd* VxDlVtxLitDecal(VxGbiCmd* cmd) { return load(cmd, kLitDecal); }
VxGbiCmd* VxDlVtxNoZLit(VxGbiCmd* cmd) { return load(cmd, kNoZLit); }
VxGbiCmd* VxDlVtxGen(VxGbiCmd* cmd) { return load(cmd, kGen); }
VxGbiCmd* VxDlVtxGenLin(VxGbiCmd* cmd) { return load(cmd, kGenLin); }

void VxDlVtxRoutine(uint32_t prev, uint32_t mode) {
  const uint32_t changed = prev ^ mode;
  if (changed & 0x10000) vx_gfx_fog_mode(mode & 0x10000 ? 2 : 0);
  if (changed & 0x3000) vx_gfx_cull(mode & 0x1000 ? 2 : mode & 0x2000 ? 1 : 0);
  if (changed & 0x1) vx_gfx_depth_func(mode & 0x1 ? 1 : 7);
  VxGbiHandler vtx, tri1, tri2;
  const bool smooth = mode & 0x200;
  if (mode & 0x1) {
    // Linear generation needs both bits; 0x80000 alone falls through to the lit or unlit choice.
    // Generation wins over plain lighting, and its handlers light the vertex as well.
    if ((mode & 0xC0000) == 0xC0000)
      vtx = VxDlVtxGenLin;
    else if (mode & 0x40000)
      vtx = VxDlVtxGen;
    else if (mode & 0x20000)
      vtx = g_vxGbiDecal ? VxDlVtxLitDecal : VxDlVtxLit;
    else
      vtx = VxDlCmdVtx;
    tri1 = smooth ? VxDlCmdTri1 : VxDlCmdTri1FlatZ;
    tri2 = smooth ? VxDlCmdTri2 : VxDlCmdTri2FlatZ;
  } else {
    vtx = mode & 0x20000 ? VxDlVtxNoZLit : VxDlVtxNoZ;
    tri1 = smooth ? VxDlCmdTri1NoZ : VxDlCmdTri1Flat;
    tri2 = smooth ? VxDlCmdTri2NoZ : VxDlCmdTri2Flat;
  }
  g_vxGbi0A79F0[0x04] = vtx;
  g_vxGbi0A79F0[0xBF] = tri1;
  g_vxGbi0A79F0[0xB1] = tri2;
}

VX_NS_END
