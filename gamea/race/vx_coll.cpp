// Collision grid, triangle cache, triangle tests and the ground ray. Track
// data stays big-endian and is read only inside the track image; the cache
// records are checked again where they are used.
#include "gamea/race/vx_coll.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/race/vx_rb.h"

#include <cmath>
#include <cstring>

// Turns a horizontal position into a list of decoded track triangles and answers geometric
// questions about them. A position picks a grid cell, the start table gives a packed cursor,
// popping the cursor gives face numbers, and those faces are decoded into a cache slot with their
// normal and plane constant. The ground ray works on that slot, while the unit-cube tests take
// plain vertex arrays already brought into box space. Track reads go through VxTrackSpan, so a bad
// offset ends as null or zeros. A slot's records hold good only until a later acquire reuses the
// slot.
HLV_BEGIN

namespace {

f32 be_f32(const u8* p) { return hlv_bef32(p); }

// A header word of the track.
u32 header_word(u32 off) {
  const u8* p = VxTrackSpan(VX_TRACK_ADDR + off, 4);
  return p ? hlv_be32(p) : 0;
}

f32 header_f32(u32 off) {
  const u8* p = VxTrackSpan(VX_TRACK_ADDR + off, 4);
  return p ? be_f32(p) : 0.0f;
}

// Entry i of a big-endian table of width-byte entries named by a header word.
const u8* table_entry(u32 header_off, s64 i, u32 width) {
  // The sum is formed in 64 bits, so a negative i or a large header word cannot wrap round to a
  // plausible address.
  const s64 addr = s64(header_word(header_off)) + i * width;
  if (addr < 0 || addr > 0xFFFFFFFFll) return nullptr;
  return VxTrackSpan(u32(addr), width);
}

// The cursor keeps the remaining count in its high half and the next index in its low half:
// 0x00030010 reads entry 0x10 and becomes 0x00020011. A result of 0 means the list is used up, the
// entry is unreadable or the entry itself is 0, and callers cannot tell these apart.
u16 list_pop(u32* cursor, u32 header_off) {
  const u32 c = *cursor;
  if ((c >> 16) == 0) return 0;
  const u32 index = c & 0xFFFF;
  *cursor = c + 1 - 0x10000;  // next + 1 (carrying into the count), count - 1
  const u8* p = table_entry(header_off, index, 2);
  return p ? hlv_be16(p) : 0;
}

s32 cell_index(f32 v) { return VxFloatToInt(v / 32.0f); }

// The limit 2048 is 64 cells of 32 units. A NaN coordinate fails the comparisons and so counts as
// outside.
bool inside_grid(f32 x, f32 y) { return x >= 0.0f && x < 2048.0f && y >= 0.0f && y < 2048.0f; }

f32 fabs_(f32 x) { return x < 0.0f ? -x : x; }

// Reads the three vertices of a cached triangle; 0 when any lies outside.
s32 tri_vertices(const VxTriRec* t, f32* v) {
  // Plain & instead of && makes all three reads run, so v is fully written even when one vertex
  // fails.
  return VxTrackVertex(t->v[0], v) & VxTrackVertex(t->v[1], v + 3) & VxTrackVertex(t->v[2], v + 6);
}

// Zone code of a face (its fourth word).
u16 face_zone(u16 face) {
  const u8* p = table_entry(VX_TRK_FACES, face, 8);
  return p ? hlv_be16(p + 6) : 0;
}

// The code list of a face: calls f with each code up to the ending 0. A list
// is read for at most 32 codes, all that a result list can hold.
template <typename F>
void face_codes(u16 face, F f) {
  const u8* s = table_entry(VX_TRK_CODESTART, face, 2);
  if (!s) return;
  // The start is signed, so a list may begin before the address the header names.
  const s64 start = s16(hlv_be16(s));
  for (s64 i = 0; i < 32; ++i) {
    const u8* p = table_entry(VX_TRK_CODES, start + i, 2);
    if (!p) return;
    const u16 code = hlv_be16(p);
    if (code == 0) return;
    f(code);
  }
}

s32 s_overfull_logged;

}  // namespace

const u8* VxTrackSpan(u32 addr, u32 n) {
  // The end is computed in 64 bits, because addr + n could wrap in 32 bits and pass the check.
  if (addr < VX_TRACK_ADDR || u64(addr) + n > u64(VX_TRACK_ADDR) + VX_TRACK_SIZE) return nullptr;
  // The low 23 bits of a console address are its offset in the 8 MB memory image.
  return hlv_rdram + (addr & 0x7FFFFF);
}

s32 VxTrackVertex(cp addr, f32* out) {
  const u8* p = VxTrackSpan(addr, 12);
  if (!p) {
    out[0] = out[1] = out[2] = 0.0f;
    return 0;
  }
  for (s32 i = 0; i < 3; ++i) out[i] = be_f32(p + 4 * i);
  return 1;
}

// ---- grid ---------------------------------------------------------------------

u32 VxGridCellRange(s32 col, s32 row) {
  if (col < 0 || row < 0 || col >= 64 || row >= 64) return 0;
  const s32 k = col + 64 * row;
  // A cell ends where the next one starts, so cell 4095 needs entry 4096; this is why the table
  // has one entry more than there are cells.
  const u8* a = table_entry(VX_TRK_START, k, 2);
  const u8* b = table_entry(VX_TRK_START, k + 1, 2);
  if (!a || !b) return 0;
  const u16 first = hlv_be16(a), end = hlv_be16(b);
  if (end <= first) return 0;  // a descending table is an empty cell
  // Packs the cursor that list_pop consumes: first 10 and end 13 give 0x0003000A, three entries
  // from index 10.
  return u32(end - first) << 16 | first;
}

u32 VxGridCellRangeAt(f32 x, f32 y) {
  if (!inside_grid(x, y)) return 0;
  return VxGridCellRange(cell_index(x), cell_index(y));
}

u16 VxU16QueuePop(u32* cursor) { return list_pop(cursor, VX_TRK_CELLS); }
u16 VxU16QueuePopB(u32* cursor) { return list_pop(cursor, VX_TRK_DRAWLIST); }

// ---- triangle cache -------------------------------------------------------------

VxTriRec* VxTriSlot(s32 slot) { return reinterpret_cast<VxTriRec*>(D_80379F80 + slot * VX_TRI_RECS * VX_TRI_REC); }

s32 VxTriSlotCount(s32 slot) {
  const u16 n = D_8037EA88[slot];
  return n > VX_TRI_RECS ? s32(VX_TRI_RECS) : s32(n);
}

// Returns the slot that already holds the cell, or decodes the cell into the least recently used
// one. Positions outside the grid share one key and get a slot with no records, so callers need no
// separate test.
s32 VxCollGridCellAcquire(f32 x, f32 y) {
  D_8037EAA0 = D_8037EAA0 + 1;
  const u32 clock = D_8037EAA0;
  const u16 key = inside_grid(x, y) ? u16(64 * cell_index(y) + cell_index(x)) : u16(VX_TRI_KEY_OUTSIDE);
  for (s32 s = 0; s < s32(VX_TRI_SLOTS); ++s) {
    if (D_8037EA80[s] == key) {
      // A hit refreshes the stamp too; without that, a cell in steady use would be evicted as the
      // oldest.
      D_8037EA90[s] = clock;
      return s;
    }
  }
  s32 slot = 0;
  u32 best = D_8037EA90[0] < (1u << 30) ? D_8037EA90[0] : (1u << 30);
  for (s32 s = 1; s < s32(VX_TRI_SLOTS); ++s) {
    // The strict comparison leaves a tie with the lower slot.
    if (D_8037EA90[s] < best) {
      best = D_8037EA90[s];
      slot = s;
    }
  }
  D_8037EA90[slot] = clock;
  D_8037EA80[slot] = key;
  u32 cursor = VxGridCellRangeAt(x, y);
  VxTriRec* rec = VxTriSlot(slot);
  const u32 verts = header_word(VX_TRK_VERTS);
  u32 n = 0;
  while (u16 face = VxU16QueuePop(&cursor)) {
    // Testing before the write keeps the records inside the slot. Faces past the limit are
    // dropped, and the message is printed once per run.
    if (n == VX_TRI_RECS) {
      if (!s_overfull_logged) {
        s_overfull_logged = 1;
        hlv_print("collision cell %d holds more than %u faces\n", s32(key), u32(VX_TRI_RECS));
      }
      break;
    }
    const u8* f = table_entry(VX_TRK_FACES, face, 8);
    const u8* surf = table_entry(VX_TRK_SURFACE, face, 1);
    // A skipped face does not advance n, so the next good face overwrites the partly filled record
    // and the slot stays dense.
    if (!f || !surf) continue;
    VxTriRec& t = rec[n];
    f32 v[9];
    s32 ok = 1;
    for (s32 i = 0; i < 3; ++i) {
      // Vertex addresses rather than coordinates are stored, so later tests read the vertices from
      // the track again through VxTrackVertex.
      t.v[i] = u32(u64(verts) + u64(hlv_be16(f + 2 * i)) * 12);
      ok &= VxTrackVertex(t.v[i], v + 3 * i);
    }
    if (!ok) continue;
    t.surface = u8(*surf & 7);
    t.face = face;
    t.pad = 0;
    f32 e1[3], e2[3];
    VxVec3Sub(e1, v + 3, v);
    VxVec3Sub(e2, v + 6, v);
    VxVec3Cross(t.n, e1, e2);
    VxVec3NormaliseF(t.n);
    // Follows from n . p + k = 0 at the first vertex: a flat face at height 10 with normal (0, 0,
    // 1) gets k = -10.
    t.k = -VxVec3Dot(t.n, v);
    ++n;
  }
  D_8037EA88[slot] = u16(n);
  return slot;
}

// ---- triangle tests ---------------------------------------------------------------

f32 VxCrPlaneDist(const VxTriRec* t, const f32* p, f32 k) { return VxVec3Dot(t->n, p) + k; }

// Tests the point in a 2D projection along the normal's largest component, the direction in which
// the triangle keeps most of its area. A normal of (0, 0.8, 0.6) drops y and keeps z and x. The
// point's height off the plane is not checked.
s32 VxCrTriContainsPoint(const VxTriRec* t, const f32* p) {
  f32 v[9];
  tri_vertices(t, v);
  const f32 ax = fabs_(t->n[0]), ay = fabs_(t->n[1]), az = fabs_(t->n[2]);
  s32 i, j;  // the two kept axes
  if (az >= (ax > ay ? ax : ay)) i = 0, j = 1;
  else if (ay >= ax) i = 2, j = 0;
  else i = 1, j = 2;
  const f32 e1u = v[3 + i] - v[i], e1v = v[3 + j] - v[j];
  const f32 e2u = v[6 + i] - v[i], e2v = v[6 + j] - v[j];
  const f32 pu = p[i] - v[i], pv = p[j] - v[j];
  f32 a, b;  // P - A = a (B - A) + b (C - A)
  // The general branch divides by e1u, so an edge with no extent on the first kept axis needs its
  // own solution.
  if (e1u == 0.0f) {
    b = pu / e2u;
    a = (pv - b * e2v) / e1v;
  } else {
    // Cramer's rule. With A (0,0), B (4,0), C (0,4) and P (1,1), b = 4/16 = 0.25 and a = 1/4 =
    // 0.25; the sum 0.5 is inside.
    b = (pv * e1u - pu * e1v) / (e2v * e1u - e2u * e1v);
    a = (pu - b * e2u) / e1u;
  }
  return a >= 0.0f && b >= 0.0f && a + b <= 1.0f ? 1 : 0;
}

namespace {

// Outcodes of a point against the cube's faces, edge bevels and corner bevels.
u32 face_bits(const f32* p) {
  u32 o = 0;
  if (p[0] > 0.5f) o |= 0x01;
  if (p[0] < -0.5f) o |= 0x02;
  if (p[1] > 0.5f) o |= 0x04;
  if (p[1] < -0.5f) o |= 0x08;
  if (p[2] > 0.5f) o |= 0x10;
  if (p[2] < -0.5f) o |= 0x20;
  return o;
}

// Each plane touches one cube edge: at x = y = 0.5 the sum is exactly 1. The twelve bits stand for
// the twelve edges.
u32 bevel2_bits(const f32* p) {
  u32 o = 0;
  const f32 x = p[0], y = p[1], z = p[2];
  if (x + y > 1.0f) o |= 0x001;
  if (x - y > 1.0f) o |= 0x002;
  if (-x + y > 1.0f) o |= 0x004;
  if (-x - y > 1.0f) o |= 0x008;
  if (x + z > 1.0f) o |= 0x010;
  if (x - z > 1.0f) o |= 0x020;
  if (-x + z > 1.0f) o |= 0x040;
  if (-x - z > 1.0f) o |= 0x080;
  if (y + z > 1.0f) o |= 0x100;
  if (y - z > 1.0f) o |= 0x200;
  if (-y + z > 1.0f) o |= 0x400;
  if (-y - z > 1.0f) o |= 0x800;
  return o;
}

// The same idea for the eight corners, where the three coordinates add up to 1.5 in size.
u32 bevel3_bits(const f32* p) {
  u32 o = 0;
  const f32 x = p[0], y = p[1], z = p[2];
  if (x + y + z > 1.5f) o |= 0x01;
  if (x + y - z > 1.5f) o |= 0x02;
  if (x - y + z > 1.5f) o |= 0x04;
  if (x - y - z > 1.5f) o |= 0x08;
  if (-x + y + z > 1.5f) o |= 0x10;
  if (-x + y - z > 1.5f) o |= 0x20;
  if (-x - y + z > 1.5f) o |= 0x40;
  if (-x - y - z > 1.5f) o |= 0x80;
  return o;
}

}  // namespace

// Returns 1 for a sure hit, 0 for a sure miss and -1 when undecided. A bit shared by all three
// vertices means one plane has the whole triangle on its outer side, as with x values 0.6, 0.7 and
// 0.9.
s32 VxTriCubeTrivial(const f32* v) {
  const u32 a = face_bits(v), b = face_bits(v + 3), c = face_bits(v + 6);
  if (a == 0 || b == 0 || c == 0) return 1;
  if (a & b & c) return 0;
  if (bevel2_bits(v) & bevel2_bits(v + 3) & bevel2_bits(v + 6)) return 0;
  if (bevel3_bits(v) & bevel3_bits(v + 3) & bevel3_bits(v + 6)) return 0;
  return -1;
}

// Looks for a crossing of a cube face, so a segment lying wholly inside yields 0. VxTriCubeTest
// covers that case by testing the vertices first.
s32 VxSegIntersectsCube(const f32* p, const f32* q) {
  for (s32 i = 0; i < 3; ++i) {
    const f32 d = q[i] - p[i];
    if (d == 0.0f) continue;
    for (f32 s : {-0.5f, 0.5f}) {
      // From (-1,0,0) to (1,0,0) the plane at -0.5 gives t = 0.5 / 2 = 0.25, and the other two
      // coordinates are then checked at that t.
      const f32 t = (s - p[i]) / d;
      if (t < 0.0f || t > 1.0f) continue;
      s32 in = 1;
      for (s32 j = 0; j < 3; ++j) {
        if (j == i) continue;
        const f32 c = p[j] + t * (q[j] - p[j]);
        if (c < -0.5f || c > 0.5f) in = 0;
      }
      if (in) return 1;
    }
  }
  return 0;
}

s32 VxPolyContainsPoint3d(const f32* v, const f32* n, const f32* p) {
  const f32 ax = fabs_(n[0]), ay = fabs_(n[1]), az = fabs_(n[2]);
  s32 i, j;
  if (az >= (ax > ay ? ax : ay)) i = 0, j = 1;
  else if (ay >= ax) i = 2, j = 0;
  else i = 1, j = 2;
  s32 crossings = 0;
  for (s32 e = 0; e < 3; ++e) {
    const f32* a = v + 3 * e;
    const f32* b = v + 3 * ((e + 1) % 3);
    // Counting an end as above only when strictly greater makes a shared vertex count once, and
    // skips edges level with the point, whose b[j] - a[j] would be zero.
    if ((a[j] > p[j]) != (b[j] > p[j])) {
      const f32 u = a[i] + (p[j] - a[j]) * (b[i] - a[i]) / (b[j] - a[j]);
      if (u > p[i]) crossings ^= 1;
    }
  }
  return crossings;
}

s32 VxPolyIntersectsCube(const f32* v, const f32* n) {
  for (s32 e = 0; e < 3; ++e)
    if (VxSegIntersectsCube(v + 3 * e, v + 3 * ((e + 1) % 3))) return 1;
  // If no edge meets the cube, the triangle can still cut it with its interior, and then covers
  // the whole cross-section. One point of that section is enough, and the diagonal closest to the
  // normal supplies it.
  const f32 d[3] = {n[0] < 0.0f ? -1.0f : 1.0f, n[1] < 0.0f ? -1.0f : 1.0f, n[2] < 0.0f ? -1.0f : 1.0f};
  const f32 nd = VxVec3Dot(n, d);
  if (nd == 0.0f) return 0;
  // The length of n cancels, so it need not be a unit vector. With n = (0,0,2) and a plane at z =
  // 0.3, t = 0.6 / 2 = 0.3 and the point is (0.3, 0.3, 0.3).
  const f32 t = VxVec3Dot(n, v) / nd;
  if (!(fabs_(t) <= 0.5f)) return 0;
  const f32 p[3] = {t * d[0], t * d[1], t * d[2]};
  return VxPolyContainsPoint3d(v, n, p);
}

s32 VxTriCubeTest(const f32* v, const f32* n) {
  const s32 t = VxTriCubeTrivial(v);
  if (t != -1) return t;
  return VxPolyIntersectsCube(v, n);
}

// ---- ground ray -------------------------------------------------------------------

s32 VxGroundRay(f32* heightOut, f32* normalOut, const f32* origin, u16* zones, s32* found, s16* codes,
                s32* codeCount, f32* clearance, s32* face) {
  if (face) *face = 0;
  const f32 span = header_f32(VX_TRACK_Z_HI) - header_f32(VX_TRACK_Z_LO);
  f32 best_below = span * span + 1.0f, best_above = best_below;
  f32 n_below[3], n_above[3];
  VxVec3Copy(n_below, D_8028B324);
  VxVec3Copy(n_above, D_8028B318);
  s32 nz = 0, nc = 0, below = 0;
  const f32 x = origin[0], y = origin[1], z = origin[2];
  f32 h_below = z, h_above = z;
  u16 zone_above = 0;
  s32 face_above = -1;
  const s32 slot = VxCollGridCellAcquire(x, y);
  const VxTriRec* tri = VxTriSlot(slot);
  const s32 count = VxTriSlotCount(slot);
  for (s32 i = 0; i < count; ++i) {
    const VxTriRec& t = tri[i];
    // Keeps faces that point upwards, which also rules out a zero divisor on the next line.
    if (!(t.n[2] > 0.0f)) continue;
    const f32 h = -(t.k + t.n[0] * x + t.n[1] * y) / t.n[2];
    f32 v[9];
    if (!tri_vertices(&t, v)) continue;
    const f32 p[3] = {x, y, h};
    if (!VxTriContainsPoint(p, v, v + 3, v + 6, t.n)) continue;
    // Zones are stored plus one, so 0 is free to mean that no face was found.
    const u16 zone = u16(face_zone(t.face) + 1);
    // Faces up to 1.5 above the origin still count as below, so an origin slightly under the
    // surface finds its ground. With z = 9 and h = 10, P is 0.5.
    const f32 P = z + 1.5f - h;
    if (P >= 0.0f) {
      ++below;
      if (P < best_below) {
        if (face) *face = t.face;
        VxVec3Copy(n_below, t.n);
        // The former nearest zone moves to the end and the new one takes the front; once 32 are
        // stored, the displaced zone is lost.
        if (nz <= 31) zones[nz++] = zones[0];
        zones[0] = zone;
        if (P < 5.0f)
          face_codes(t.face, [&](u16 c) {
            // Each code of the nearest face goes to the front in turn, so the list 5, 7 ends up as
            // 7, 5 and its last code leads.
            if (nc <= 31) codes[nc++] = codes[0];
            codes[0] = s16(c);
          });
        h_below = h;
        best_below = P;
      } else {
        if (nz <= 31) zones[nz++] = zone;
        if (P < 5.0f)
          face_codes(t.face, [&](u16 c) {
            if (nc <= 31) codes[nc++] = s16(c);
          });
      }
    }
    const f32 Q = P - 1.5f;
    if (Q <= 0.0f && Q < best_above) {
      zone_above = zone;
      if (Q > -1.0f) {
        face_above = t.face;
        h_above = h;
        VxVec3Copy(n_above, t.n);
      }
    }
  }
  if (below > 0) {
    if (heightOut) heightOut[2] = h_below;
    // Takes the 1.5 allowance out again, leaving z - h, which is negative when the surface is
    // above the origin.
    if (clearance) *clearance = best_below - 1.5f;
    if (normalOut) VxVec3Copy(normalOut, n_below);
    *found = 1;
    *codeCount = nc;
    return below;
  }
  if (face_above >= 0)
    face_codes(u16(face_above), [&](u16 c) {
      if (nc <= 31) codes[nc++] = s16(c);
    });
  zones[nz <= 31 ? nz : 31] = zone_above;
  if (heightOut) heightOut[2] = h_above;
  if (normalOut) VxVec3Copy(normalOut, n_above);
  *found = 1;
  *codeCount = nc;
  return 0;
}

HLV_END
