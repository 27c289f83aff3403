// Physics advance and collision response. The response list lives in the
// console image; its links and the triangle records it names are checked
// where they are followed.
#include "gamea/race/vx_collresp.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/race/vx_rb.h"

#include <cstring>

// Advances a car body through short substeps and pushes it out of track triangles and other cars.
// VxCarPhysAdvance empties the response list, lets the broad phase fill it once, then for each
// substep steps state2 into state3 and walks the list to correct state3. The contact case, contact
// point and current triangle travel between the walk and the solvers in globals, so the walk must
// set them before each solver call. The solvers change velocities, and the walk itself takes back
// position and rotation after a hit. Car contacts work on the state of both cars and borrow state3
// to reach the same impulse solver.
HLV_BEGIN

const VxTriRec* D_802A4A2C;

namespace {

// Holds console addresses instead of pointers: tri names a cache record, and prev the entry pushed
// before, with 0 at the end of the chain.
struct resp_entry {
  cp tri;
  cp prev;
};
static_assert(sizeof(resp_entry) == 8);

resp_entry* resp_base() { return reinterpret_cast<resp_entry*>(D_80379940); }

f32 fabs_(f32 x) { return x < 0.0f ? -x : x; }
f32 sign_(f32 x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// An entry of the response list from its console address, or null.
resp_entry* entry_at(cp addr) {
  const cp base = hlv_addr32(resp_base());
  // Accepts only addresses that fall exactly on an entry, so a damaged link ends the walk instead
  // of reading from the middle of a record.
  if (addr < base || (addr - base) % sizeof(resp_entry) || (addr - base) / sizeof(resp_entry) >= VX_RESP_ENTRIES)
    return nullptr;
  return resp_base() + (addr - base) / sizeof(resp_entry);
}

// A cached triangle record from its console address, or null.
const VxTriRec* tri_at(cp addr) {
  const cp base = hlv_addr32(D_80379F80);
  const u32 n = VX_TRI_SLOTS * VX_TRI_RECS;
  if (addr < base || (addr - base) % VX_TRI_REC || (addr - base) / VX_TRI_REC >= n) return nullptr;
  return reinterpret_cast<const VxTriRec*>(D_80379F80 + (addr - base));
}

// D_802A4A24 is the next free entry and D_802A4A20 the newest one. Links run backwards, so the
// walk meets triangles in the reverse of push order.
void push(const VxTriRec* t) {
  resp_entry* e = static_cast<resp_entry*>(D_802A4A24);
  if (!e || e < resp_base() || e >= resp_base() + VX_RESP_ENTRIES) return;  // the list is full
  e->tri = hlv_addr32(t);
  e->prev = D_802A4A20 ? hlv_addr32(D_802A4A20) : 0;
  D_802A4A20 = e;
  D_802A4A24 = e + 1;
}

// The triangle's vertices taken through m; 0 when one lies outside the track.
s32 tri_in(const VxTriRec* t, const f32* m, f32* v, f32* n) {
  s32 ok = 1;
  for (s32 i = 0; i < 3; ++i) {
    f32 w[3];
    ok &= VxTrackVertex(t->v[i], w);
    VxMat3MulVecRows(v + 3 * i, m, w);
  }
  f32 e1[3], e2[3];
  VxVec3Sub(e1, v + 3, v);
  VxVec3Sub(e2, v + 6, v);
  VxVec3Cross(n, e1, e2);
  return ok;
}

u8 impact_level(f32 impact) {
  // Maps 0..27 to 128..255: an impact of 10 gives 47.04 + 128, stored as 175. Both sources of the
  // value cap it at 27 first.
  const f32 lv = impact * 127.0f / 27.0f + 128.0f;
  return lv >= 255.0f ? 255 : u8(lv);
}

// R^T diag(inverse inertia) R: the inverse inertia in world coordinates.
void world_inv_inertia(f32* out, const VxRbBody* body) {
  const f32* R = body->mat;
  const f32 d[3] = {body->inv_inertia[0], body->inv_inertia[4], body->inv_inertia[8]};
  for (s32 i = 0; i < 3; ++i)
    for (s32 j = 0; j < 3; ++j)
      out[3 * i + j] = R[i] * d[0] * R[j] + R[4 + i] * d[1] * R[4 + j] + R[8 + i] * d[2] * R[8 + j];
}

void mat3_vec(f32* out, const f32* m, const f32* v) {
  // The result is built in a local first, so out may be the same array as v.
  const f32 r[3] = {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                    m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
  VxVec3Copy(out, r);
}

// Impact strength and point of a hit of normal speed o at the contact point p.
f32 record_impact(VxRbBody* body, f32 o, const f32* p) {
  // Below 10 the body's impact is cleared and the stored point kept, yet the capped strength is
  // still returned for the landing level.
  f32 impact = fabs_(o);
  if (!(impact < 27.0f)) impact = 27.0f;  // a non-number counts as the strongest
  body->impact = u8(impact);
  if (impact >= 10.0f) VxVec3Copy(body->impact_pt, p);
  else body->impact = 0;
  return impact;
}

void raise_landing(VxRbBody* body, f32 impact) {
  // Keeps the strongest level until other code lowers it, so several contacts in one advance do
  // not hide the hardest.
  const u8 lv = impact_level(impact);
  if (lv > body->land_impact) body->land_impact = lv;
}

}  // namespace

s32 VxCrListCount() {
  const resp_entry* e = static_cast<const resp_entry*>(D_802A4A24);
  // A pointer one past the last entry is valid here and means a full list of 200, although push
  // refuses to write there.
  if (!e || e < resp_base() || e > resp_base() + VX_RESP_ENTRIES) return 0;
  return s32(e - resp_base());
}

void VxCrListPush(const VxTriRec* t) { push(t); }

void VxCrListPrintCount() { hlv_print("----%d-------------------------------\n", VxCrListCount()); }

void VxCarPhysAdvance(VxRbBody* body) {
  D_802A4A20 = nullptr;
  D_802A4A24 = resp_base();
  memset(D_8037EAA8, 0, 16);
  memset(D_8037EAC8, 0, 12);
  D_802A4A28 = 0;
  D_802A4A2C = nullptr;
  VxPerfMark(0, 128, 128, 128, 255);
  f32 m0[16];
  // A scale of 0.1 makes the unit cube stand for a box 10 units wide, which gathers triangles the
  // body may reach during all the substeps.
  const f32 tenth[3] = {0.1f, 0.1f, 0.1f};
  VxMat4InvertScaled(body->mat, m0, tenth);
  VxCollRespBroadPhase(body, m0);
  VxPerfMark(0, 128, 128, 0, 255);
  // Dividing by the box dimensions makes the body's box the unit cube that VxTriCubeTest expects.
  const f32 s[3] = {1.0f / body->box[0], 1.0f / body->box[1], 1.0f / body->box[2]};
  // Runs four times, with t at about 0.0333, 0.025, 0.0167 and 0.0083. The 0.002 limit keeps
  // rounding residue near zero from adding a fifth.
  for (f32 t = 1.0f / 30.0f; t > 0.002f; t -= 1.0f / 120.0f) {
    if (VxCollRespTipKick(body)) hlv_print("-- Stand Kick\n");
    VxCarCarCollide();
    VxRbStateStep(&body->state3, &body->state2, 1.0f / 120.0f);
    VxQuatToMat(body->mat, &body->state3);
    f32 m[16];
    VxMat4InvertScaled(body->mat, m, s);
    m[14] = m[14] - body->box[3];
    if (VxCrRespWalk(body, m)) {
      // The walk changes the spin of state3, so its quaternion rate and matrix are brought up to
      // date before state3 becomes the start of the next substep.
      VxRbQuatDerivative(&body->state3);
      VxQuatToMat(body->mat, &body->state3);
    }
    body->state2 = body->state3;
  }
  VxQuatToMat(body->mat, &body->state3);
  VxPerfMark(0, 128, 128, 0, 255);
  body->state2 = body->state3;
  // The value 0.5 is the cosine of a 60 degree tilt. Beyond it the counter falls by one per
  // advance from 35 and stops at -2.
  if (body->mat[10] >= 0.5f) body->upright = 35;
  else body->upright = (body->upright > -1 ? body->upright : -1) - 1;
}

s32 VxCollRespBroadPhase(VxRbBody* body, const f32* m) {
  const s32 slot = VxCollGridCellAcquire(body->state.pos[0], body->state.pos[1]);
  const VxTriRec* tri = VxTriSlot(slot);
  const s32 count = VxTriSlotCount(slot);
  s32 added = 0;
  for (s32 k = 0; k < count; ++k) {
    // The order can be reversed because responses are applied one after another, so which triangle
    // comes first affects the result.
    const VxTriRec* t = tri + (D_802A4A30 == 0 ? k : count - 1 - k);
    f32 v[9], n[3];
    if (!tri_in(t, m, v, n) || !VxTriCubeTest(v, n)) continue;
    if (VxCrListCount() >= s32(VX_RESP_ENTRIES)) break;
    push(t);
    ++added;
  }
  return added;
}

// Gives a body resting on one or two wheels a small pitch so that it does not stay balanced. It
// acts on state2, before the substep integrates it, and returns 1 only if the kick was given.
s32 VxCollRespTipKick(VxRbBody* body) {
  VxQuatToMat(body->mat, &body->state2);
  const f32 len = body->box[0], wid = body->box[1], hgt = body->box[2], zoff = body->box[3];
  f32 best = 100.0f, corner[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
  s32 count = 0;
  for (s32 i = 0; i < 4; ++i) {
    const VxRbBody* w = VxRbWheel(body, i);
    if (!w || w->contact == 0) continue;
    // The box's bottom corner on the wheel's side, in the body frame; sign_ picks the side, and a
    // wheel at exactly 0 gives the middle.
    const f32 c[3] = {sign_(w->state.pos[0]) * len / 2.0f, sign_(w->state.pos[1]) * wid / 2.0f, zoff - hgt / 2.0f};
    f32 cw[3];
    VxMat3MulVecRows(cw, body->mat, c);
    const f32 dist = fabs_(VxVec3Dot(w->ground_n, cw) + w->ground_k);
    if (dist < best) best = dist;
    ++count;
    VxVec3Copy(corner, c);
    VxVec3Copy(normal, w->ground_n);
  }
  if (count != 1 && count != 2) return 0;
  hlv_print("-- Stand Dist = %f\n", best);
  // The corner must be within 0.6 of the ground plane and, below, nearly still along the normal,
  // so a body in motion is left alone.
  if (best > 0.6f) return 0;
  f32 vp[3];
  VxRbVelAtPoint(vp, body, corner);
  const f32 v = VxVec3Dot(vp, normal);
  hlv_print("-- Stand Vel = %f\n", v);
  if (fabs_(v) > 0.1f) return 0;
  const f32 p = VxVec3Dot(body->mat, normal);
  hlv_print("-- Stand Point = %f\n", p);
  // The sign depends on whether the body's x axis leans with or against the ground normal. After
  // doubling, the change is 0.2 about the body's y axis.
  const f32 kb[3] = {0.0f, p > 0.0f ? 0.1f : -0.1f, 0.0f};
  f32 k[3];
  VxMat4RotateVecT(k, body->mat, kb);
  for (s32 i = 0; i < 3; ++i) body->state2.angvel[i] = body->state2.angvel[i] + 2.0f * k[i];
  VxRbQuatDerivative(&body->state2);
  return 1;
}

// Tests each listed triangle exactly and answers overlaps one by one, so a later triangle sees the
// velocities left by earlier ones. The matrix m is not rebuilt during the walk. Returns 1 if any
// contact changed the body.
s32 VxCrRespWalk(VxRbBody* body, const f32* m) {
  s32 result = 0, overlapped = 0;
  const resp_entry* e = static_cast<const resp_entry*>(D_802A4A20);
  // The counter bounds the walk even if the links form a loop.
  for (u32 n_seen = 0; e && n_seen < VX_RESP_ENTRIES; ++n_seen, e = entry_at(e->prev)) {
    const VxTriRec* t = tri_at(e->tri);
    if (!t) continue;
    f32 v[9], n[3];
    if (!tri_in(t, m, v, n) || !VxTriCubeTest(v, n)) continue;
    overlapped = 1;
    D_802A4A2C = t;
    VxVec3NormaliseF(n);
    const f32 d = VxVec3Dot(n, v);
    D_802A4A28 = 0;
    s32 twist = 0;
    if (D_8026FF18 == 4 && D_8026FF1C != 0) {
      if (fabs_(n[0]) > 0.999f || fabs_(n[1]) > 0.999f || fabs_(n[2]) > 0.999f) {
        D_802A4A28 = 1;
        twist = 1;
        hlv_print("Triangle Axis Aligned\n");
      } else if (fabs_(d) < 0.5f) {
        D_802A4A28 = 2;
        hlv_print("Triangle Edge to CubeFace\n");
      }
    }
    hlv_print("Cube Edge to Triangle Face\n");
    f32 c[3];
    // Picks the cube corner farthest towards the plane. With n = (0,0,1) and d = -0.4 it is (0.5,
    // 0.5, -0.5): a bottom corner, with zero components going to the positive side.
    for (s32 i = 0; i < 3; ++i) c[i] = n[i] * d < 0.0f ? -0.5f : 0.5f;
    // Takes the corner from cube units back to the body frame; box[3] is the box's vertical
    // offset.
    D_8037EAA8[0] = c[0] * body->box[0];
    D_8037EAA8[1] = c[1] * body->box[1];
    D_8037EAA8[2] = c[2] * body->box[2] + body->box[3];
    VxCrPlaneResolve(body, n, c, v, d);
    const s32 tipped = body->mat[10] <= 0.5f;
    if (tipped) hlv_print("Resistive collision %10.3f\n", body->mat[10]);
    const s32 hit = D_802A4A28 == 1 ? VxCrContactKick(body, t, tipped, twist)
                                    : VxCrImpulseSolve(body, D_8037EAA8, t->n, tipped, 0.0f);
    if (hit) {
      f32 dp[3];
      VxVec3Sub(dp, body->state3.pos, body->state2.pos);
      // Takes back 110 percent of the substep's movement along the normal. If the body moved -0.1
      // into the surface, u is -0.11 and it ends 0.01 outside its starting plane, while sliding
      // movement is kept.
      const f32 u = 1.1f * VxVec3Dot(dp, t->n);
      for (s32 i = 0; i < 3; ++i) body->state3.pos[i] = body->state3.pos[i] - u * t->n[i];
      // The rotation goes back to the start of the substep, since turning may have pushed a corner
      // into the surface.
      memcpy(body->state3.q, body->state2.q, sizeof body->state3.q);
      VxRbQuatDerivative(&body->state3);
      VxQuatToMat(body->mat, &body->state3);
      result = 1;
    }
  }
  // Counts walks in a row without overlap, up to 40. It changes after the loop, so the solvers see
  // how long the body was clear before this contact.
  if (overlapped) body->no_contact = 0;
  else if (body->no_contact < 40) body->no_contact = u8(body->no_contact + 1);
  return result;
}

void VxCrPlaneResolve(VxRbBody* body, const f32* n, const f32* c, const f32* v, f32 d) {
  if (D_802A4A28 != 2) {
    // The shift along n that puts the corner on the plane: with n . c = -0.5 and d = -0.4, s is
    // 0.1. This needs a unit n.
    const f32 s = -(VxVec3Dot(n, c) - d);
    VxVec3Scale(D_8037EAC8, n, s);
    return;
  }
  f32 g[3];
  for (s32 i = 0; i < 3; ++i) g[i] = (v[i] + v[3 + i] + v[6 + i]) / 3.0f;
  const f32 ax = fabs_(g[0]), ay = fabs_(g[1]), az = fabs_(g[2]);
  const s32 axis = (az <= ax && az <= ay) ? 2 : (ay <= ax) ? 1 : 0;
  f32 P[3] = {0.0f, 0.0f, 0.0f};
  P[axis] = g[0] >= 0.0f ? 0.5f : -0.5f;
  D_8037EAA8[0] = P[0] * body->box[0] * body->box[1];
  D_8037EAA8[1] = P[1];
  D_8037EAA8[2] = P[2];
  D_8037EAA8[3] = D_8037EAA8[3] * body->box[2];
}

// Applies an impulse at body-frame point p against the world normal n, changing linear and angular
// velocity of state3. It returns 0 and changes nothing when the point is already moving away. The
// caller must keep mat in step with the rotation.
s32 VxCrImpulseSolve(VxRbBody* body, const f32* p, const f32* n, s32 tipped, f32 e) {
  VxRbState& s = body->state3;
  f32 r[3], c[3], v[3];
  VxMat4RotateVecT(r, body->mat, p);
  VxVec3Cross(c, s.angvel, r);
  VxVec3Add(v, s.vel, c);
  if (VxVec3Dot(v, n) >= 0.0f) return 0;
  const f32 m = body->mass;
  f32 iw[9], S[9], X[9], K[9];
  world_inv_inertia(iw, body);
  VxMat3Skew(S, r);
  VxMat3Mul(X, S, iw);
  VxMat3Mul(X, X, S);
  const f32 im = 1.0f / m;
  const f32 D[9] = {im, 0.0f, 0.0f, 0.0f, im, 0.0f, 0.0f, 0.0f, im};
  // K = I/m - S Iw S says how much the contact point's velocity changes per unit of impulse,
  // including the turning the impulse causes.
  VxMat3Sub(K, D, X);
  const f32 o = VxVec3Dot(n, v);
  const f32 impact = record_impact(body, o, p);
  f32 g[3];
  VxVec3Scale(g, n, o);
  // More than ten clear walks make this a landing, which damps the velocities used for the
  // impulse. The impact was recorded above from the undamped speed.
  if (body->no_contact > 10 && e < D_802AB7F8) {
    raise_landing(body, impact);
    VxVec3ScaleBy(v, D_802AB7FC);
    VxVec3ScaleBy(g, D_802AB7FC);
  }
  if (tipped)
    for (s32 i = 0; i < 3; ++i) g[i] = g[i] + D_802AB800 * (v[i] - g[i]);
  f32 J[3];
  VxMat3Solve(J, K, g);
  // Since K J = g, the contact velocity changes by -f g. For a normal speed of -4 and f = 1.5, it
  // ends at +2.
  const f32 f = e + D_802AB804;
  for (s32 i = 0; i < 3; ++i) s.vel[i] = s.vel[i] - f * J[i] / m;
  f32 rj[3], dw[3];
  VxVec3Cross(rj, r, J);
  mat3_vec(dw, iw, rj);
  for (s32 i = 0; i < 3; ++i) s.angvel[i] = s.angvel[i] - f * dw[i];
  return 1;
}

// A simpler response that looks at the velocity of the body's centre and ignores the lever arm.
// The spin changes only when twist is set.
s32 VxCrContactKick(VxRbBody* body, const VxTriRec* t, s32 tipped, s32 twist) {
  VxRbState& s = body->state3;
  const f32* n = t->n;
  const f32 o = VxVec3Dot(n, s.vel);
  if (o >= 0.0f) return 0;
  // A share of 1 stops the approach and more makes a bounce: o = -2 with 1.5 leaves a normal speed
  // of +1.
  for (s32 i = 0; i < 3; ++i) s.vel[i] = s.vel[i] - D_802AB7E8 * o * n[i];
  f32 g;
  if (body->no_contact > 9) {
    raise_landing(body, record_impact(body, o, D_8037EAA8));
    VxVec3ScaleBy(s.vel, D_802AB7F4);
    g = D_802AB7F4;
  } else {
    g = D_802AB7F0;
  }
  if (tipped) VxVec3ScaleBy(s.vel, g);
  if (twist) {
    // Rotating the components by one place gives a second direction for the cross product: (0,0,1)
    // becomes (0,1,0), and r1 is (-1,0,0).
    const f32 sh[3] = {n[1], n[2], n[0]};
    f32 r1[3], r2[3];
    VxVec3Cross(r1, n, sh);
    VxVec3Cross(r2, n, r1);
    auto bt = [&](f32* out, const f32* x) {
      for (s32 i = 0; i < 3; ++i) out[i] = x[0] * n[i] + x[1] * r1[i] + x[2] * r2[i];
    };
    f32 p[3], q[3];
    bt(p, n);
    bt(q, s.angvel);
    const f32 pq[3] = {p[0] * q[0], p[1] * q[1], p[2] * q[2]};
    s.angvel[0] = VxVec3Dot(n, pq);
    s.angvel[1] = VxVec3Dot(r1, pq);
    s.angvel[2] = VxVec3Dot(r2, pq);
  }
  return 1;
}

void VxCarCarCollide() {
  const s32 n = VxRaceEntities();
  auto car_of = [&](s32 i) -> VxVehicle* {
    VxVehicle* c = VxCarAt(D_803239A0[i].car);
    return c && c->fade != 2 ? c : nullptr;
  };
  const f32 half[3] = {2.5f, 1.0f, 1.0f};
  for (s32 i = 0; i < n; ++i) {
    VxVehicle* ci = car_of(i);
    if (!ci) continue;
    VxRbBody& bi = ci->body;
    // Counts calls of this function, not ticks; each VxCarPhysAdvance makes four. It stops at 255
    // so the byte cannot wrap and make an old contact look recent.
    if (bi.since_car < 255) bi.since_car = u8(bi.since_car + 1);
    for (s32 j = i + 1; j < n; ++j) {
      VxVehicle* cj = car_of(j);
      // Two race entries may name the same car, which must not collide with itself.
      if (!cj || cj == ci) continue;
      VxRbBody& bj = cj->body;
      f32 d[3];
      VxVec3Sub(d, bi.state.pos, bj.state.pos);
      const f32 len = VxVec3Length(d);
      // Two cars at one place have no direction between them.
      if (!(len < 5.0f) || len == 0.0f) continue;
      f32 R[9], t[3];
      // Entry (a, b) is the dot product of axis a of car i and axis b of car j, the layout
      // VxObbOverlap reads.
      for (s32 a = 0; a < 3; ++a)
        for (s32 b = 0; b < 3; ++b) R[3 * a + b] = VxVec3Dot(bi.mat + 4 * a, bj.mat + 4 * b);
      VxMat4RotateVec(t, bi.mat, d);
      if (!VxObbOverlap(R, t, half, half)) continue;
      f32 nn[3];
      VxVec3Copy(nn, d);
      VxVec3NormaliseF(nn);
      const f32 oi = VxVec3Dot(nn, bi.state.vel), oj = VxVec3Dot(nn, bj.state.vel);
      const f32 mid = (oi + oj) / 2.0f;
      // Half the closing speed along the line between the cars: speeds of -6 and 2 give a mean of
      // -2 and an impact of 4.
      f32 impact = fabs_(mid - oi);
      if (!(impact < 27.0f)) impact = 27.0f;
      // The level is set anew only after 41 counts without contact, so cars that keep rubbing do
      // not report a fresh hit in each substep.
      if (bi.since_car >= 41) bi.car_impact = bj.car_impact = impact_level(impact);
      bi.since_car = 0;
      // The pair's mean normal velocity is taken out while each car's
      // impulse is solved (for car j along -n, its mean is -mid).
      auto respond = [&](VxRbBody& b, const f32* dir, f32 mean, f32 lever) {
        f32 mn[3], pw[3], pb[3];
        VxVec3Scale(mn, dir, mean);
        VxVec3Scale(pw, dir, lever);
        VxVec3SubFrom(b.state.vel, mn);
        b.state3 = b.state;
        VxMat4RotateVec(pb, b.mat, pw);
        VxCrImpulseSolve(&b, pb, dir, 0, 0.45f);
        b.state = b.state3;
        VxVec3AddTo(b.state3.vel, mn);
        VxVec3Copy(b.state2.vel, b.state3.vel);
        VxVec3AddTo(b.state.vel, mn);
      };
      respond(bi, nn, mid, -2.5f);
      f32 neg[3];
      VxVec3Negate(neg, nn);
      respond(bj, neg, -mid, -2.5f);
    }
  }
}

// Separating axis test for two boxes with half extents a and b: 3 axes of the first, 3 of the
// second and the 9 cross products of their edges. A single axis with a gap proves there is no
// overlap. For aligned cars of half width 1, a side offset of 2.1 exceeds 1 + 1 and returns 0.
s32 VxObbOverlap(const f32* r, const f32* t, const f32* a, const f32* b) {
  f32 B[9];
  for (s32 i = 0; i < 9; ++i) B[i] = fabs_(r[i]);
  for (s32 i = 0; i < 3; ++i)
    if (fabs_(t[i]) > a[i] + b[0] * B[3 * i] + b[1] * B[3 * i + 1] + b[2] * B[3 * i + 2]) return 0;
  for (s32 j = 0; j < 3; ++j) {
    // Projects t on axis j of the second box, which is column j of r.
    const f32 s = t[0] * r[j] + t[1] * r[3 + j] + t[2] * r[6 + j];
    if (fabs_(s) > b[j] + a[0] * B[j] + a[1] * B[3 + j] + a[2] * B[6 + j]) return 0;
  }
  for (s32 i = 0; i < 3; ++i) {
    const s32 i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (s32 j = 0; j < 3; ++j) {
      const s32 j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // The cross product axis is not normalised; its length scales both s and lim, so the
      // comparison still holds.
      const f32 s = t[i2] * r[3 * i1 + j] - t[i1] * r[3 * i2 + j];
      const f32 lim = a[i1] * B[3 * i2 + j] + a[i2] * B[3 * i1 + j] + b[j1] * B[3 * i + j2] + b[j2] * B[3 * i + j1];
      if (fabs_(s) > lim) return 0;
    }
  }
  return 1;
}

HLV_END
