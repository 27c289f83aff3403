// Vertex animation of generic models: each channel writes the positions and
// three extra bytes of a run of vertices, interpolated between key frames.
#include <algorithm>
#include <bit>

#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_model.h"

HLV_BEGIN

namespace {

f32 be_f32(const u8* p) { return std::bit_cast<f32>(hlv_be32(p)); }
void put_f32(u8* p, f32 v) { hlv_put_be32(p, std::bit_cast<u32>(v)); }

// Wrap loops give up after this many steps (a span tiny against the time).
constexpr u32 kWrapSteps = 1u << 16;
// Vertices and keys one model update may visit, many times what a frame of
// the game animates: a table that repeats a large channel stops there.
constexpr u64 kUpdateWork = 1u << 20;

// A channel with its vertices and keys checked against the image.
struct channel {
  u8* rec;
  u32 n, k;
  u8* vtx;
  const u8* key(u32 i) const { return static_cast<const u8*>(hlv_rdram_span(hlv_be32(rec + VX_CH_KEY0 + 4 * i), 4 + 9 * n)); }
  f32 key_time(u32 i) const {
    const u8* p = key(i);
    return p ? be_f32(p) : 0.0f;
  }
};

bool open_channel(u32 addr, channel* c) {
  c->rec = static_cast<u8*>(hlv_rdram_span(addr, VX_CH_KEY0));
  if (!c->rec) return false;
  c->n = hlv_be32(c->rec + VX_CH_VERTS);
  c->k = hlv_be32(c->rec + VX_CH_KEYS);
  if (c->k < 2 || c->n > HLV_RDRAM_SIZE / 16 || c->k > HLV_RDRAM_SIZE / 4) return false;
  if (!hlv_rdram_span(addr, VX_CH_KEY0 + 4 * c->k)) return false;
  c->vtx = static_cast<u8*>(hlv_rdram_span(hlv_be32(c->rec + VX_CH_VTX), 16 * c->n));
  return c->vtx != nullptr;
}

s64 lerp(s64 a, s64 b, s32 f) { return a + (((b - a) * f) >> 12); }  // floor division by 4096

void take_key(const channel& c, u32 i) {
  const u8* k = c.key(i);
  if (!k) return;
  for (u32 v = 0; v < c.n; ++v) {
    std::copy(k + 4 + 6 * v, k + 10 + 6 * v, c.vtx + 16 * v);
    std::copy(k + 4 + 6 * c.n + 3 * v, k + 7 + 6 * c.n + 3 * v, c.vtx + 16 * v + 12);
  }
}

void interpolate(const channel& c, f32 t) {
  u32 j = hlv_be16(c.rec + VX_CH_INDEX);
  if (j >= c.k) j = 0;
  while (j < c.k && !(c.key_time(j) > t)) ++j;
  if (j == 0) return take_key(c, 0);
  if (j == c.k) return take_key(c, c.k - 1);
  hlv_put_be16(c.rec + VX_CH_INDEX, u16(j - 1));
  const u8* A = c.key(j - 1);
  const u8* B = c.key(j);
  if (!A || !B) return;
  const f32 ta = be_f32(A), tb = be_f32(B);
  s32 f = 0;
  if (tb != ta) {
    const f32 x = (t - ta) / (tb - ta) * 4096.0f;
    f = x >= -1e9f && x <= 1e9f ? s32(x) : 0;
  }
  for (u32 v = 0; v < c.n; ++v) {
    u8* out = c.vtx + 16 * v;
    for (u32 i = 0; i < 3; ++i) {
      const u32 at = 4 + 6 * v + 2 * i;
      hlv_put_be16(out + 2 * i, u16(lerp(s16(hlv_be16(A + at)), s16(hlv_be16(B + at)), f)));
      const u32 bt = 4 + 6 * c.n + 3 * v + i;
      out[12 + i] = u8(lerp(s8(A[bt]), s8(B[bt]), f));
    }
  }
}

// T reduced by len until it is at most E + len, then once more.
f32 wrap(f32 t, f32 e, f32 len) {
  for (u32 i = 0; t > e + len; ++i) {
    const f32 next = t - len;
    if (next == t || i == kWrapSteps) return e - len;  // hopeless: restart at S
    t = next;
  }
  return t - len;
}

void update(const channel& c, f32 dt) {
  u8* fl = c.rec + VX_CH_FLAGS + 1;
  const f32 S = be_f32(c.rec + VX_CH_START), E = be_f32(c.rec + VX_CH_END);
  f32 T = be_f32(c.rec + VX_CH_TIME);
  if (!(E > S)) {  // no span: the last key
    put_f32(c.rec + VX_CH_TIME, *fl & 4 ? T - dt : T + dt);
    return take_key(c, c.k - 1);
  }
  const f32 len = E - S;
  if (!(*fl & 4)) {
    T = T + dt;
    put_f32(c.rec + VX_CH_TIME, T);
    if (T < S) return take_key(c, 0);
    if (T < E) return interpolate(c, T);
    if (!(*fl & 1)) return take_key(c, c.k - 1);
    if (!(*fl & 2)) {
      T = wrap(T, E, len);
    } else {
      for (u32 i = 0; T > E + 2 * len; ++i) {
        const f32 next = T - 2 * len;
        if (next == T || i == kWrapSteps) {
          T = E + 2 * len;
          break;
        }
        T = next;
      }
      if (T > E + len) {
        T = wrap(T, E, len);
      } else {
        *fl |= 4;
        T = 2 * E - T;
      }
    }
  } else {
    T = T - dt;
    put_f32(c.rec + VX_CH_TIME, T);
    if (T >= E) return;
    if (T >= S) return interpolate(c, T);
    if (!(*fl & 1)) return;
    *fl &= u8(~4);
    T = 2 * S - T;
  }
  put_f32(c.rec + VX_CH_TIME, T);
  hlv_put_be16(c.rec + VX_CH_INDEX, 0);
  interpolate(c, T);
}

// Calls fn on every channel record address of the model's table.
template <typename F>
void each_channel(void* model, F fn) {
  const u8* m = static_cast<const u8*>(hlv_rdram_span(hlv_addr32(model), VX_MD_PART0));
  if (!m || !hlv_be32(m + VX_MD_ANIM)) return;
  const u8* tab = static_cast<const u8*>(hlv_rdram_span(hlv_be32(m + VX_MD_ANIM), 4));
  if (!tab) return;
  const u32 count = hlv_be32(tab);
  if (count > HLV_RDRAM_SIZE / 4 || !hlv_rdram_span(hlv_be32(m + VX_MD_ANIM), 4 + 4 * count)) return;
  for (u32 i = 0; i < count; ++i)
    if (const u32 addr = hlv_be32(tab + 4 + 4 * i)) fn(addr);
}

}  // namespace

void VxAnimUpdate(void* model) {
  const f32 dt = D_8028AAD8;
  u64 work = 0;
  each_channel(model, [dt, &work](u32 addr) {
    channel c;
    if (work > kUpdateWork || !open_channel(addr, &c)) return;
    work += u64(c.n) + c.k;
    if (work <= kUpdateWork) return update(c, dt);
    VxFatalf("ERROR: model animation past %u vertices and keys", u32(kUpdateWork));
  });
}

void VxAnimSetFlags(void* model, u32 set, u32 clear) {
  each_channel(model, [set, clear](u32 addr) {
    u8* ch = static_cast<u8*>(hlv_rdram_span(addr, VX_CH_KEY0));
    if (ch) hlv_put_be16(ch + VX_CH_FLAGS, u16((hlv_be16(ch + VX_CH_FLAGS) | set) & ~clear));
  });
}

void VxAnimSetOnce(void* model) { VxAnimSetFlags(model, 0, 3); }
void VxAnimSetLoop(void* model) { VxAnimSetFlags(model, 1, 2); }
void VxAnimSetPingPong(void* model) { VxAnimSetFlags(model, 3, 0); }

HLV_END
