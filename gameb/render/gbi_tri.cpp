// Triangles between pool entries, clipping against the six frustum planes
// and w = 0 with the node pool, fan output, and texture rectangles.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gameb/platform/timing.h"
#include "gameb/render/gbi.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"

// Draws triangles named by pool indices. One wholly inside goes straight to g_vxDlDraw, one wholly
// beyond a plane is dropped, and the rest are clipped in clip space, projected and drawn as a
// triangle or polygon. Texture rectangles build four clip-space corners and always take the
// clipping path. New clip vertices come from the free list at g_pClipFree, which must be linked
// beforehand, and every path hands them back.
VX_NS_BEGIN

VxClipNode s_aClipPool[VX_CLIP_NODES];
VxClipNode* g_pClipFree;

namespace {

enum Plane { kNear, kLeft, kRight, kTop, kFar, kBottom, kW };

// Signed distance, negative outside; zero counts as inside.
float dist(const VxClipNode* n, Plane p) {
  switch (p) {
    case kNear: return n->w + n->z;
    case kLeft: return n->w + n->x;
    case kRight: return n->w - n->x;
    case kTop: return n->w - n->y;
    case kFar: return n->w - n->z;
    case kBottom: return n->w + n->y;
    case kW: return n->w;
  }
  return 0.0f;
}

bool pooled(const VxClipNode* n) { return n >= s_aClipPool && n < s_aClipPool + VX_CLIP_NODES; }

// The three starting nodes of a triangle live on clip_tri's stack and must never enter the free
// list; the pool test filters them out, and null as well.
void give_back(VxClipNode* n) {
  if (!pooled(n)) return;
  n->next = g_pClipFree;
  g_pClipFree = n;
}

// One plane over a circular list; returns the new head (null when fewer
// than 3 nodes remain) and the count. Nodes leaving the list return to the
// pool; a pool that runs dry drops the polygon.
VxClipNode* clip_plane(VxClipNode* head, int32_t* count, Plane p) {
  VxClipNode* in[VX_CLIP_MAX_OUT];
  int32_t n = 0;
  VxClipNode* q = head;
  for (int32_t i = 0; i < *count && n < VX_CLIP_MAX_OUT; ++i, q = q->next) in[n++] = q;
  // A plane adds at most one vertex to a convex polygon, so three corners and seven planes give at
  // most 10, which is VX_CLIP_MAX_OUT.
  VxClipNode* out[VX_CLIP_MAX_OUT];
  int32_t m = 0;
  bool dry = false;
  for (int32_t i = 0; i < n; ++i) {
    VxClipNode *pn = in[(i + n - 1) % n], *qn = in[i];
    const float dp = dist(pn, p), dq = dist(qn, p);
    if (dq >= 0.0f) {
      if (dp < 0.0f) {
        // Both crossing cases interpolate from the outside vertex to the inside one, so two
        // triangles sharing an edge compute the same point whatever their winding. Distances -1
        // and 3 give t = 0.25. The signs differ, so the divisor is never zero.
        VxClipNode* x = VxClipLerpVert(pn, qn, dp / (dp - dq));
        if (x && m < VX_CLIP_MAX_OUT) out[m++] = x;
        else dry = true, give_back(x);
      }
      if (m < VX_CLIP_MAX_OUT) out[m++] = qn;
      else dry = true;
    } else if (dp >= 0.0f) {
      VxClipNode* x = VxClipLerpVert(qn, pn, dq / (dq - dp));
      if (x && m < VX_CLIP_MAX_OUT) out[m++] = x;
      else dry = true, give_back(x);
    }
  }
  for (int32_t i = 0; i < n; ++i) {  // the nodes that left the list
    bool kept = false;
    for (int32_t k = 0; k < m && !kept; ++k) kept = out[k] == in[i];
    if (!kept) give_back(in[i]);
  }
  if (dry || m < 3) {
    // Input nodes missing from out went back in the loop above, so returning what out holds frees
    // each node once.
    for (int32_t k = 0; k < m; ++k) give_back(out[k]);
    *count = 0;
    return nullptr;
  }
  // Linked only now, because the old links were needed to read the list and give_back overwrites
  // next.
  for (int32_t k = 0; k < m; ++k) out[k]->next = out[(k + 1) % m];
  *count = m;
  return out[0];
}

void node_from(VxClipNode* n, const VxDlVertex* v) {
  n->x = v->cx, n->y = v->cy, n->z = v->cz;
  n->s = v->s, n->t = v->t, n->w = v->cw;
  n->r = v->pr, n->g = v->pg, n->b = v->pb;
}

// A null flat keeps the vertex colours. The nodes carry unprojected positions, unscaled s and t
// and the colours from before projection, since the projected values in g cannot be interpolated
// across a plane.
void clip_tri(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c, bool depth, const float* flat) {
  VxClipNode start[3] = {};
  node_from(&start[0], a);
  node_from(&start[1], b);
  node_from(&start[2], c);
  start[0].next = &start[1];
  start[1].next = &start[2];
  start[2].next = &start[0];
  VxClipNode* head = start;
  int32_t count = 3;
  // The list stays circular between planes, and head may move from the stack to a pool node.
  for (Plane p : {kNear, kLeft, kRight, kTop, kFar, kBottom, kW}) {
    head = clip_plane(head, &count, p);
    if (!head) return;
  }
  VxGlideVertex out[VX_CLIP_MAX_OUT];
  // Fields not filled below, such as a, reach the layer as zero.
  memset(out, 0, sizeof out);
  bool ok = true;
  VxClipNode* nd = head;
  for (int32_t i = 0; i < count; ++i) {
    // Read before give_back reuses the link for the free list.
    VxClipNode* nx = nd->next;
    // The last plane admits w = 0. The loop still runs to its end so that every node returns to
    // the pool.
    ok = ok && nd->w > 0.0f;
    // Without depth all vertices share one oow, so texture coordinates vary linearly on screen;
    // positions still divide by the true w.
    const float q = 1.0f / nd->w, oow = depth ? q : 1.0f / 65535.0f;
    VxGlideVertex& g = out[i];
    // Snaps to quarter pixels: 100.3 becomes 401.2, then 401, then 100.25.
    g.x = std::nearbyint((g_aVxGbiViewport[2] + nd->x * q * g_aVxGbiViewport[0]) * 4.0f) / 4.0f;
    g.y = std::nearbyint((g_aVxGbiViewport[3] + nd->y * q * g_aVxGbiViewport[1]) * 4.0f) / 4.0f;
    g.r = flat ? flat[0] : nd->r;
    g.g = flat ? flat[1] : nd->g;
    g.b = flat ? flat[2] : nd->b;
    g.oow = g.oow0 = g.oow1 = oow;
    g.sow0 = g.sow1 = nd->s * DAT_118ed1a4 * oow;
    g.tow0 = g.tow1 = nd->t * DAT_118ed1a8 * oow;
    give_back(nd);
    nd = nx;
  }
  if (!ok) return;  // a vertex on w = 0 has no screen position
  plat_glide_view(vx_dl_view());
  if (count == 3)
    g_vxDlDraw.triangle(&out[0], &out[1], &out[2]);
  else
    g_vxDlDraw.polygon(count, out);
}

bool in_pool(uint32_t a, uint32_t b, uint32_t c) {
  return a < uint32_t(VX_DL_POOL) && b < uint32_t(VX_DL_POOL) && c < uint32_t(VX_DL_POOL);
}

void tri(uint32_t ia, uint32_t ib, uint32_t ic, bool depth, bool flat) {
  if (!in_pool(ia, ib, ic)) return;  // an index outside the pool: skipped
  VxDlVertex *a = &g_aVxDlVtxPool[ia], *b = &g_aVxDlVtxPool[ib], *c = &g_aVxDlVtxPool[ic];
  // A bit common to all three codes means all lie beyond one plane. Codes 1, 3, 1 are dropped; 1,
  // 2, 0 share no bit and are clipped.
  if (a->clip & b->clip & c->clip) return;
  if (a->clip | b->clip | c->clip) {
    const float col[3] = {a->pr, a->pg, a->pb};
    if (depth)
      flat ? VxDlClipTriFlatZ(a, b, c, col[0], col[1], col[2]) : VxDlClipTriZ(a, b, c);
    else
      flat ? VxDlClipTriFlatNoZ(a, b, c, col[0], col[1], col[2]) : VxDlClipTriNoZ(a, b, c);
    return;
  }
  // Needed only on this path; clip_tri computes its own texture coordinates from s and t.
  VxDlVtxFinishTex(a);
  VxDlVtxFinishTex(b);
  VxDlVtxFinishTex(c);
  // Flat shading overwrites b and c inside the pool, where later triangles may use them again, so
  // their colours are saved here and restored after drawing.
  float kb[3] = {b->g.r, b->g.g, b->g.b}, kc[3] = {c->g.r, c->g.g, c->g.b};
  if (flat) {
    b->g.r = c->g.r = a->g.r;
    b->g.g = c->g.g = a->g.g;
    b->g.b = c->g.b = a->g.b;
  }
  plat_glide_view(vx_dl_view());
  g_vxDlDraw.triangle(&a->g, &b->g, &c->g);
  if (flat) {
    b->g.r = kb[0], b->g.g = kb[1], b->g.b = kb[2];
    c->g.r = kc[0], c->g.g = kc[1], c->g.b = kc[2];
  }
}

VxGbiCmd* one(VxGbiCmd* cmd, bool depth, bool flat) {
  const uint32_t p0 = cmd->w1 >> 16 & 0xFF, p1 = cmd->w1 >> 8 & 0xFF, p2 = cmd->w1 & 0xFF;
  // Flat shading takes its colour from the first vertex, and the top byte picks which that is. The
  // indices are rotated, not swapped, to keep the winding: w1 0x01000102 draws 1, 2, 0.
  const uint32_t sel = cmd->w1 >> 24;
  if (!flat || sel == 0)
    tri(p0, p1, p2, depth, flat);
  else if (sel == 1)
    tri(p1, p2, p0, depth, flat);
  else
    tri(p2, p0, p1, depth, flat);
  return cmd + 1;
}

// There is no selector here: each triangle's first index supplies the flat colour.
VxGbiCmd* two(VxGbiCmd* cmd, bool depth, bool flat) {
  tri(cmd->w0 >> 16 & 0xFF, cmd->w0 >> 8 & 0xFF, cmd->w0 & 0xFF, depth, flat);
  tri(cmd->w1 >> 16 & 0xFF, cmd->w1 >> 8 & 0xFF, cmd->w1 & 0xFF, depth, flat);
  return cmd + 1;
}

}  // namespace

// Takes the node from the free list; the caller must give it back. Null when the list is empty. t
// 0 yields a, t 1 yields b.
VxClipNode* VxClipLerpVert(const VxClipNode* a, const VxClipNode* b, float t) {
  VxClipNode* n = g_pClipFree;
  if (!n) return nullptr;
  g_pClipFree = n->next;
  n->next = nullptr;
  n->x = a->x + t * (b->x - a->x);
  n->y = a->y + t * (b->y - a->y);
  n->z = a->z + t * (b->z - a->z);
  n->s = a->s + t * (b->s - a->s);
  n->t = a->t + t * (b->t - a->t);
  n->w = a->w + t * (b->w - a->w);
  n->r = a->r + t * (b->r - a->r);
  n->g = a->g + t * (b->g - a->g);
  n->b = a->b + t * (b->b - a->b);
  return n;
}

void VxDlClipTriZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c) { clip_tri(a, b, c, true, nullptr); }
void VxDlClipTriNoZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c) {
  clip_tri(a, b, c, false, nullptr);
}
void VxDlClipTriFlatZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c, float r, float g, float bl) {
  const float col[3] = {r, g, bl};
  clip_tri(a, b, c, true, col);
}
void VxDlClipTriFlatNoZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c, float r, float g,
                        float bl) {
  const float col[3] = {r, g, bl};
  clip_tri(a, b, c, false, col);
}

// The handlers differ only in the depth and flat flags they pass on.
VxGbiCmd* VxDlCmdTri1(VxGbiCmd* cmd) { return one(cmd, true, false); }
VxGbiCmd* VxDlCmdTri1NoZ(VxGbiCmd* cmd) { return one(cmd, false, false); }
VxGbiCmd* VxDlCmdTri1FlatZ(VxGbiCmd* cmd) { return one(cmd, true, true); }
VxGbiCmd* VxDlCmdTri1Flat(VxGbiCmd* cmd) { return one(cmd, false, true); }
VxGbiCmd* VxDlCmdTri2(VxGbiCmd* cmd) { return two(cmd, true, false); }
VxGbiCmd* VxDlCmdTri2NoZ(VxGbiCmd* cmd) { return two(cmd, false, false); }
VxGbiCmd* VxDlCmdTri2FlatZ(VxGbiCmd* cmd) { return two(cmd, true, true); }
VxGbiCmd* VxDlCmdTri2Flat(VxGbiCmd* cmd) { return two(cmd, false, true); }

int32_t vx_dl_view(void) {
  const float* p = g_aVxGbiProj;
  // With row vectors these elements feed x, y and z into w; when all are zero, w is constant and
  // the view is 2D. This is tested before the mirror, so a small 2D viewport still counts as 2D.
  if (p[3] == 0.0f && p[7] == 0.0f && p[11] == 0.0f) return 1;
  // The y scale is half the height, so this means less than 96 game pixels high.
  if (std::fabs(g_aVxGbiViewport[1]) < 48.0f && g_vxMode0AA8B4 < 2) return 2;
  return 0;
}

// ---- texture rectangles ----------------------------------------------------------------
VxGbiCmd* VxDlsTileRectE3(VxGbiCmd* cmd) {
  // Whole pixels here, scaled by 4 to the quarter pixels the shared routine takes.
  VxGbiCall10021560(int32_t(cmd->w1 >> 12 & 0xFFF) * 4, int32_t(cmd->w1 & 0xFFF) * 4, int32_t(cmd->w0 >> 12 & 0xFFF) * 4,
                    int32_t(cmd->w0 & 0xFFF) * 4);
  return cmd + 1;
}

VxGbiCmd* VxDlsTileRectE4(VxGbiCmd* cmd) {
  VxGbiCall10021560(int32_t(cmd->w1 >> 12 & 0xFFF), int32_t(cmd->w1 & 0xFFF), int32_t(cmd->w0 >> 12 & 0xFFF),
                    int32_t(cmd->w0 & 0xFFF));
  return cmd + 3;  // the command occupies 24 bytes
}

void VxGbiCall10021560(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
  const float w = float(VxGbiRectG_A7514), h = float(VxGbiRectG_A7518), k = g_vxDlRectK, d = g_vxDlRectD;
  const float g = DAT_100a79e8;
  const float hw = w / d, hh = h / d;
  // Maps pixels to -1..1 and divides by g; cw is 1/g as well, so projection cancels it. With k 4,
  // d 2 and w 640, ulx 640 is pixel 160, which gives -0.5 before the division by g. The y lines
  // also turn top-down into bottom-up.
  const float x0 = (float(ulx) / k - hw) / hw / g, x1 = (float(lrx) / k - hw) / hw / g;
  const float y0 = (h - float(uly) / k - hh) / hh / g, y1 = (h - float(lry) / k - hh) / hh / g;
  const float z = DAT_104c5174 / g, cw = 1.0f / g;
  auto rec = [&](VxDlVertex* v, float x, float y, int32_t s, int32_t t) {
    memset(v, 0, sizeof *v);
    v->cx = x, v->cy = y, v->cz = z, v->cw = cw;
    // From 2 fraction bits to 5: 31 texels are stored as 124 and become 992.
    v->s = float(s * 8), v->t = float(t * 8);
  };
  VxDlVertex A, B, C, E;
  const int32_t* ts = g_aVxGbiTile;
  // The edge at uly takes the tile's lrt and the edge at lry its ult.
  rec(&A, x1, y0, ts[2], ts[3]);
  rec(&B, x0, y1, ts[0], ts[1]);
  rec(&C, x1, y1, ts[2], ts[1]);
  rec(&E, x0, y0, ts[0], ts[3]);
  auto col = [](VxDlVertex* v, float r, float gg, float b) { v->pr = r, v->pg = gg, v->pb = b; };
  // A decal runs from the environment colour at the uly edge to the primitive colour at the lry
  // edge; the former is 0..1 and needs the 255.
  if (g_vxGbiDecal) {
    col(&A, g_aVxGbiEnv[0] * 255.0f, g_aVxGbiEnv[1] * 255.0f, g_aVxGbiEnv[2] * 255.0f);
    col(&E, g_aVxGbiEnv[0] * 255.0f, g_aVxGbiEnv[1] * 255.0f, g_aVxGbiEnv[2] * 255.0f);
    col(&B, g_aVxGbiPrim[0], g_aVxGbiPrim[1], g_aVxGbiPrim[2]);
    col(&C, g_aVxGbiPrim[0], g_aVxGbiPrim[1], g_aVxGbiPrim[2]);
  } else {
    for (VxDlVertex* v : {&A, &B, &C, &E}) col(v, 255.0f, 255.0f, 255.0f);
  }
  // Both branches cover the same rectangle with opposite winding: with y up, counter-clockwise
  // while the bit is clear, clockwise when set.
  if (!(g_vxGbiGeom & 0x1000)) {
    VxDlClipTriZ(&B, &A, &E);
    VxDlClipTriZ(&B, &C, &A);
  } else {
    VxDlClipTriZ(&E, &A, &B);
    VxDlClipTriZ(&A, &C, &B);
  }
}

VX_NS_END
