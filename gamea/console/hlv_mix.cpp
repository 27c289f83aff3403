// The music mixer, the pair mixer and the packed-lane effect mixer over the
// console's audio ring, the effect dump, and the shared helpers.
#include "gamea/console/hlv_mix.h"

#include "gamea/console/hlv_os.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Mixes music and effects into the console's big-endian audio ring. Each voice keeps a whole
// sample position and a 32-bit fraction; a mixer copies them to locals, steps them for every
// output and stores them back at the end, so the next call carries on smoothly. The music mixers
// share the write offset D_802A4790, while VxMixSfx is given its offset and returns where it
// stopped. Sums wrap instead of being clamped.
HLV_BEGIN

namespace {

std::atomic<s32> s_mute;

// HLV_SNDDUMP.
s32 s_dump_read;
FILE* s_dump;
u32 s_dump_frame = ~0u;
u32 s_dumped[256];
u32 s_ndumped;

// Treats position and fraction as one 64-bit number with 32 fraction bits. Position 10 with
// fraction 0x80000000 and a step of 0x80000000 moves to 11 with fraction 0.
inline void advance(u32& pos, u32& frac, u64 step) {
  const u64 p = ((u64(pos) << 32) | frac) + step;
  pos = u32(p >> 32);
  frac = u32(p);
}

inline u64 be64(const u8* p) { return u64(hlv_be32(p)) << 32 | hlv_be32(p + 4); }

inline void put_be64(u8* p, u64 v) {
  hlv_put_be32(p, u32(v >> 32));
  hlv_put_be32(p + 4, u32(v));
}

void put32(u32 v) { fwrite(&v, 4, 1, s_dump); }

void put_block(u32 addr, u32 n) {
  u8 buf[256];
  for (u32 i = 0; i < n;) {
    u32 k = 0;
    for (; k < sizeof buf && i < n; ++k, ++i) buf[k] = u8(vx_sample(addr + i));
    fwrite(buf, 1, k, s_dump);
  }
}

// Writes at most one record per retrace. A sample's bytes are written once for each start address,
// ahead of the frame record that first uses it, and after 256 addresses no further samples are
// added.
void sfx_dump() {
  if (!s_dump_read) {
    s_dump_read = 1;
    if (const char* v = getenv("HLV_SNDDUMP"); v && *v) s_dump = fopen(v, "wb");
  }
  if (!s_dump) return;
  const u32 frame = hlv_frame();
  if (frame == s_dump_frame) return;
  s_dump_frame = frame;
  for (u32 v = 0; v < VX_SFX_VOICES; ++v) {
    const VxSfxDesc d = D_80378F50[v];
    if (!d.start) continue;
    bool seen = false;
    for (u32 i = 0; i < s_ndumped && !seen; ++i) seen = s_dumped[i] == d.start;
    if (seen || s_ndumped == 256) continue;
    s_dumped[s_ndumped++] = d.start;
    // The bytes are taken from the image only; the length names what follows.
    const u32 n = d.length > HLV_RDRAM_SIZE ? HLV_RDRAM_SIZE + 2048 : d.length + 2048;
    fputc('S', s_dump);
    put32(d.start);
    put32(n);
    put_block(d.start, n);
  }
  fputc('F', s_dump);
  put32(frame);
  put32(D_802A49CC);
  put32(HLV_GLOBAL(u8, 0x802A49D0, 0x802A49D0));
  put32(D_802A4918);
  put32(D_802A491C);
  put32(D_802A49B0);
  for (u32 v = 0; v < VX_SFX_VOICES; ++v) {
    const VxSfxVoice& s = D_802A4920[v];
    const VxSfxDesc& d = D_80378F50[v];
    const u32 w[8] = {s.pos, s.frac, u32(s.step >> 32), u32(s.step), s.req, d.start, d.length, d.loop};
    fwrite(w, 4, 8, s_dump);
  }
  fputc('M', s_dump);
  fwrite(&HLV_GLOBAL(u8, 0x80378DD0, 0x80378DD0), 1, 144, s_dump);
  fwrite(&HLV_GLOBAL(u8, 0x80378FA0, 0x80378FA0), 1, 20, s_dump);
  fwrite(D_802A4798, 1, 144, s_dump);
  fwrite(&HLV_GLOBAL(u8, 0x803787D0, 0x803787D0), 1, 128, s_dump);
  fwrite(&HLV_GLOBAL(u8, 0x803789D0, 0x803789D0), 1, 128, s_dump);
  fflush(s_dump);
}

}  // namespace

void VxMixMusic(u8* ring, int n) {
  VxMusicChannel* ch = D_802A4798;
  u32 pos[6], frac[6];
  u64 step[6];
  s32 vol[6];
  // Muting only sets the volumes to 0; positions still advance, so the music comes back where it
  // would have been.
  const bool mute = s_mute.load(std::memory_order_relaxed);
  for (u32 c = 0; c < 6; ++c) {
    pos[c] = ch[c].pos;
    frac[c] = ch[c].frac;
    step[c] = ch[c].step;
    vol[c] = mute ? 0 : ch[c].mix;
  }
  u32 o = (D_802A4790 % VX_RING_BYTES) & ~3u;
  for (int i = 0; i + 4 <= n; i += 4) {
    u32 side[2] = {0, 0};
    for (u32 c = 0; c < 6; ++c) {
      advance(pos[c], frac[c], step[c]);
      // Even channels feed the first halfword and odd ones the second. Unsigned products still
      // give the right low 16 bits for negative samples: volume 100 times -3 ends in 0xFED4, which
      // is -300.
      side[c & 1] += u32(vol[c]) * u32(vx_sample(pos[c]));
    }
    hlv_put_be16(ring + o, u16(side[0]));
    hlv_put_be16(ring + o + 2, u16(side[1]));
    o = (o + 4) % VX_RING_BYTES;
  }
  for (u32 c = 0; c < 6; ++c) {
    ch[c].pos = pos[c];
    ch[c].frac = frac[c];
  }
  D_802A4790 = u16(o);
}

// Adds two channels to what the ring already holds, where VxMixMusic overwrites it. It also moves
// the shared offset on, so a following call continues after this stretch and not on top of it.
void VxMixMusicVoice(u8* ring, int n, u32 record) {
  VxMusicChannel* ch = static_cast<VxMusicChannel*>(hlv_rdram_span(record, 2 * sizeof(VxMusicChannel)));
  if (!ch || (reinterpret_cast<uintptr_t>(ch) & 7)) return;
  const bool mute = s_mute.load(std::memory_order_relaxed);
  u32 pos[2] = {ch[0].pos, ch[1].pos}, frac[2] = {ch[0].frac, ch[1].frac};
  const u64 step[2] = {ch[0].step, ch[1].step};
  const s32 vol[2] = {mute ? 0 : ch[0].mix, mute ? 0 : ch[1].mix};
  u32 o = (D_802A4790 % VX_RING_BYTES) & ~3u;
  for (int i = 0; i + 4 <= n; i += 4) {
    for (u32 c = 0; c < 2; ++c) {
      advance(pos[c], frac[c], step[c]);
      hlv_put_be16(ring + o + 2 * c, u16(hlv_be16(ring + o + 2 * c) + u32(vol[c]) * u32(vx_sample(pos[c]))));
    }
    o = (o + 4) % VX_RING_BYTES;
  }
  for (u32 c = 0; c < 2; ++c) {
    ch[c].pos = pos[c];
    ch[c].frac = frac[c];
  }
  D_802A4790 = u16(o);
}

u8* VxMixSfx(u8* ring, int n, u32 offset) {
  sfx_dump();
  VxSfxVoice* v = D_802A4920;
  u32 pos[5], frac[5], vol[5];
  u64 step[5];
  for (u32 i = 0; i < 5; ++i) {
    pos[i] = v[i].pos;
    frac[i] = v[i].frac;
    step[i] = v[i].step;
    vol[i] = v[i].eff;
  }
  const u32 layer = D_802A49B0;
  const u64 m = u64(D_802A4918) << 32 | D_802A491C;
  u32 o = (offset % VX_RING_BYTES) & ~7u;
  for (int k = 0; k + 8 <= n; k += 8) {
    u32 sum = 0;
    for (u32 i = 0; i < 5; ++i) {
      advance(pos[i], frac[i], step[i]);
      s32 s = vx_sample(pos[i]);
      // Only voice 0 can carry a second layer, read at a fixed distance from its own position and
      // sharing its volume.
      if (i == 0 && layer) s += vx_sample(pos[0] + layer);
      sum += u32(s) * vol[i];
    }
    const u64 mv = m & u64(s64(s32(sum)));
    // Adds one sum to several packed lanes at once. With a mask of 0xFFFF0000FFFF0000, a sum of
    // 0x00120034 would add 0x0012 to the upper lane of each half. Where the mask has zero bits
    // between lanes, carries fall into them and are dropped by the last mask.
    put_be64(ring + o, (mv + (mv << 32) + (be64(ring + o) & m)) & m);
    o = (o + 8) % VX_RING_BYTES;
  }
  for (u32 i = 0; i < 5; ++i) {
    v[i].pos = pos[i];
    v[i].frac = frac[i];
  }
  return ring + o;
}

// A source outside console memory gives sixteen zero bytes and a null result, so dst is filled
// either way.
void* VxCopy16(void* dst, u32 address) {
  void* src = hlv_rdram_span(address, 16);
  if (src) memcpy(dst, src, 16);
  else memset(dst, 0, 16);
  return src;
}

void VxFill64(void* dst, u32 len, u32 pattern) {
  // Rounds up to whole 64-byte blocks within a 16-bit count, where 0 stands for 65536: 100 fills
  // 128 bytes and 0 fills 65536. The target needs room for the rounded size.
  u32 n = ((len + 63) & ~63u) % 65536;
  if (n == 0) n = 65536;
  u8* p = static_cast<u8*>(dst);
  for (u32 i = 0; i < n; i += 4) hlv_put_be32(p + i, pattern);
}

s32 VxFloatToInt(f32 x) {
  // Written as a negated range test so that NaN, which fails every comparison, also gives
  // 0x7FFFFFFF. Values too far below zero give that same positive result.
  if (!(x > -2147483648.0f && x < 2147483648.0f)) return 0x7FFFFFFF;
  return s32(x);
}

extern "C" void HLV_ENTRY(music_mute)(int on) { s_mute = on ? 1 : 0; }

HLV_END
