// Module conversion, the note-step table, the row reader and tick with the
// effects the player knows, sample loops, and the music thread's wake.
#include "gamea/engine/vx_music.h"

#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_sfx.h"
#include "host/host.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Plays tracker modules and mixes them with the sound effects into one ring buffer. VxModLoad
// checks a little-endian module and copies its orders, patterns and decoded samples into a work
// area, filling the pattern and sample tables. A timer message then wakes the thread, and
// VxMusicWake works out how much of the ring was played, wraps sample positions, ticks the player
// on alternate wakes and mixes the missing bytes. Player, channel and table state is shared
// between that thread and the start and stop calls, so both sides hold s_lock. The note table must
// be filled before the first tick.
HLV_BEGIN

u8* D_803787D0[128];
u8* D_803789D0[256];
// Descriptors of the courses' module files.
void* D_8026FF24[12];

namespace {

#define D_802A49C4 HLV_GLOBAL(HLV_NS::u8, 0x802A49C4, 0x802A49C4)  // music level
#define D_802A49C8 HLV_GLOBAL(HLV_NS::u8, 0x802A49C8, 0x802A49C8)  // music master volume
#define D_802A49D0 HLV_GLOBAL(HLV_NS::u8, 0x802A49D0, 0x802A49D0)  // effect master volume
#define D_802A4A04 HLV_GLOBAL(HLV_NS::u32, 0x802A4A04, 0x802A4A04)
#define D_802A4A0C HLV_GLOBAL(HLV_NS::u32, 0x802A4A0C, 0x802A4A0C)  // tick parity
#define D_802A4A10 HLV_GLOBAL(HLV_NS::u32, 0x802A4A10, 0x802A4A10)  // previous play offset
#define D_80379930 HLV_GLOBAL(HLV_NS::s32, 0x80379930, 0x80379930)  // bytes to mix
#define D_80379934 HLV_GLOBAL(HLV_NS::s32, 0x80379934, 0x80379934)  // play offset
#define D_80379938 HLV_GLOBAL(HLV_NS::s32, 0x80379938, 0x80379938)  // pair being mixed
#define D_803746F0 (&HLV_GLOBAL(HLV_NS::hlv_mq, 0x803746F0, 0x803746F0))
#define D_80374708 (&HLV_GLOBAL(HLV_NS::u32, 0x80374708, 0x80374708))
#define D_80374710 (&HLV_GLOBAL(HLV_NS::u8, 0x80374710, 0x80374710))
#define D_80378FB8 (&HLV_GLOBAL(HLV_NS::u8, 0x80378FB8, 0x80378FB8))
#define D_8028B940 HLV_GLOBAL(HLV_NS::s32, 0x8028B940, 0x8028B940)  // course
#define D_80025C00 (&HLV_GLOBAL(HLV_NS::u8, 0x80025C00, 0x80025C00))

// Links step and period in both directions, period = kPeriod / step and step = kPeriod / period,
// which lets VxModTick slide in periods while the channels store steps.
constexpr u64 kPeriod = 1024883421365ull;
constexpr u32 kModuleRoom = 1512448;  // bytes from D_80025C00 to the next buffer

host_mutex s_lock;

// Host-side facts of the converted module, kept apart from console memory.
u32 s_npat;
// Per pattern: the header length, the header plus row data length, and the row count. They bound
// the reading of row data.
u32 s_pat_hlen[256], s_pat_len[256], s_pat_rows[256];
u32 s_row_begin, s_row_end;  // console addresses of the current pattern's row data

void ensure_lock() {
  if (!s_lock) s_lock = host_mutex_new();
}

// Holds s_lock for a scope. VxModLoad, VxModTick and VxModReset do not take it themselves, so a
// caller running beside the music thread must hold it.
struct lock_guard {
  lock_guard() {
    ensure_lock();
    host_mutex_lock(s_lock);
  }
  ~lock_guard() { host_mutex_unlock(s_lock); }
};

// The count lives in console memory, so it is clamped to 0..16 before it is used as a loop bound
// over the channel arrays.
u32 nch() {
  const s32 n = D_802A49C0;
  return n < 0 ? 0 : n > 16 ? 16 : u32(n);
}

u8* ring() { return D_803747D0; }

// The converted sample header of a 1-based instrument, or null.
u8* hdr(u32 inst) { return inst >= 1 && inst <= 128 ? D_803787D0[inst - 1] : nullptr; }

// The step of a note on an instrument, or false when the index is outside the table.
bool note_step(const u8* h, s32 note, u64* step) {
  // Header byte 16 is a signed transpose: note 48 with 0xF4 (-12) reads entry 36. When the index
  // is outside the table, step is left untouched.
  const s32 i = s32(s8(h[16])) + note;
  if (i < 0 || i >= s32(VX_NOTES)) return false;
  *step = D_80379568[i];
  return true;
}

void chan_volume(VxMusicChannel& ch, const VxRowState& r) {
  // Scales the row volume by the sample's own volume, with 64 as unity: row 32 and sample 48 give
  // 24. Without a sounding instrument the old volume stays.
  if (const u8* h = hdr(r.inst)) ch.vol = s32(u32(r.vol) * h[12] >> 6);
}

// A bounded little-endian view of the module.
struct modview {
  const u8* p;
  u64 n;
  // Written without adding off and len, so large values from the module cannot wrap. The readers
  // below do no checks, so has must cover a range before it is read.
  bool has(u64 off, u64 len) const { return off <= n && len <= n - off; }
  u32 u8at(u64 o) const { return p[o]; }
  u32 u16at(u64 o) const { return u32(p[o]) | u32(p[o + 1]) << 8; }
  u32 u32at(u64 o) const { return u16at(o) | u16at(o + 2) << 16; }
};

// Empties both tables as well as reporting, so a refused module leaves no pointer to a half-built
// or overwritten conversion.
s32 refuse(const char* why) {
  fprintf(stderr, "hlv: music module refused: %s\n", why);
  memset(D_803787D0, 0, sizeof D_803787D0);
  memset(D_803789D0, 0, sizeof D_803789D0);
  s_npat = 0;
  return -1;
}

// A zero step stops each channel, and instrument 0 makes hdr return null, so later loop and volume
// steps pass the channel by.
void silence() {
  D_80378F98 = 0;
  for (u32 c = 0; c < VX_MUSIC_CHANNELS; ++c) {
    VxMusicChannel& ch = D_802A4798[c];
    ch.pos = hlv_addr32(&D_802A4A08);
    ch.step = 0;
    ch.vol = 0;
    D_80378DD0[c].inst = 0;
  }
}

void reset_player() {
  VxModPlayer& p = D_80378FA0;
  // With a countdown of 1 and no rows left, the very first tick fetches a pattern. Order 255 is
  // one before 0, as next_order adds 1 and masks to a byte.
  p.countdown = 1;
  p.order = 255;
  p.rows = 0;
  for (u32 c = 0; c < nch(); ++c) {
    D_80378DD0[c].inst = 0;
    D_80378DD0[c].vol = 64;
    D_80378DD0[c].target = 0;
  }
  D_80378F98 = 1;
}

// Moves to the next order's pattern; false when that pattern has no rows.
bool next_order() {
  VxModPlayer& p = D_80378FA0;
  // The length is stored in a byte, where 256 becomes 0, so 0 is read back as 256.
  const u32 len = p.length ? p.length : 256;
  const u32 prev = p.order;
  u32 n = (prev + 1) & 255;
  // After the last order play goes on at the restart order: with length 10 and restart 2, order 9
  // is followed by 2.
  if (prev == len - 1 || n >= len) n = p.restart < len ? p.restart : 0;
  p.order = u8(n);
  D_802A4A04 = 0;
  const u8* orders = static_cast<const u8*>(hlv_rdram_span(p.orders, len));
  // An order table outside memory yields 256, which s_npat can never exceed, so the next test
  // rejects it.
  const u32 pat = orders ? orders[n] : 256;
  if (pat >= s_npat || !D_803789D0[pat]) {
    p.rows = 0;
    return false;
  }
  const u32 at = hlv_addr32(D_803789D0[pat]);
  p.next = s_row_begin = at + s_pat_hlen[pat];
  s_row_end = at + s_pat_len[pat];
  p.rows = s16(s_pat_rows[pat]);
  return p.rows > 0;
}

// Reads the pattern's bytes up to its end; an entry past the end is empty.
struct rowreader {
  u32 at, end;
  // Past the end this returns 0x80, a packed entry with no fields, so the channel gets no new
  // note, instrument or effect. The mask keeps the read inside the memory image.
  u32 first() { return at < end ? hlv_rdram[at++ & 0x7FFFFF] : 0x80; }
  u32 field() { return at < end ? hlv_rdram[at++ & 0x7FFFFF] : 0; }
};

// Decodes one channel's entry and starts its note or effect. If the first byte has bit 7 set, its
// low five bits say which of note, instrument, volume, effect and parameter follow, so 0x83 means
// note and instrument only. Otherwise the byte is itself the note and the other four follow.
void read_channel(rowreader& rd, VxRowState& r, VxMusicChannel& ch) {
  VxModPlayer& p = D_80378FA0;
  const u32 a = rd.first();
  const bool packed = a & 0x80;
  bool hn = true, hi = true, hv = true, hf = true, hp = true;
  u32 n = a, in = 0, v = 0, f = 0, prm = 0;
  if (packed) {
    hn = a & 1, hi = a & 2, hv = a & 4, hf = a & 8, hp = a & 16;
    n = hn ? rd.field() : 0;
  }
  if (hi) in = rd.field();
  if (hv) v = rd.field();
  if (hf) f = rd.field();
  if (hp) prm = rd.field();
  // Notes 1..96; the key-off and other values are no note here.
  const bool note = n >= 1 && n <= 96;
  if (note) r.note = u8(n - 1);
  // The row's instrument is held apart from r.inst, which changes only when a note really starts,
  // so volume and tone slides keep using the sample that is sounding.
  if (hi && in) r.rowinst = u8(in);
  if (hv) r.vol = u8(v > 64 ? 64 : v);
  else if (packed && note) r.vol = 64;
  // An entry naming an instrument while the volume is 0 is played at full volume.
  if (hi && in && r.vol == 0) r.vol = 64;
  if (hf) r.fx = u8(f);
  if (hp) r.param = u8(prm);
  // par falls back on the channel's last stored parameter when the row carries none, while rowp is
  // 0 in that case. Slides and speed use par; arpeggio and set volume use rowp.
  const u32 fx = hf ? f : 0, rowp = hp ? prm : 0, par = r.param;

  // Slides and arpeggio last for one row, so each row has to ask for them again.
  r.slide = 0;
  r.vslide = 0;
  r.arpon = 0;
  bool porta = false;
  switch (fx) {
    case 0x0:
      if (rowp) {
        r.arp[0] = r.note;
        // The two nibbles are semitone offsets: 0x47 alternates the note with those 4 and 7 above
        // it.
        r.arp[1] = u8(r.note + (rowp >> 4));
        r.arp[2] = u8(r.note + (rowp & 15));
        r.arpon = 1;
      }
      break;
    case 0x1:
      // A positive slide is subtracted from the period in VxModTick, so the pitch rises. A target
      // of 0 means no limit.
      r.slide = s16(par);
      r.target = 0;
      break;
    case 0x2:
      r.slide = s16(-s32(par));
      r.target = 0;
      break;
    case 0x3:
      // The note is only a target here: porta blocks the restart below, and the sign of the slide
      // is chosen by whether the target step lies under the current one. With no instrument
      // sounding there is nothing to slide from, so the note starts normally.
      if (const u8* h = hdr(r.inst)) {
        porta = true;
        u64 t;
        if (note_step(h, r.note, &t)) {
          r.slide = s16(par);
          r.target = t;
          if (t < ch.step) r.slide = s16(-s32(par));
        }
      }
      break;
    case 0x6:
    case 0xA:
      // The high nibble wins when it is set: 0x40 and 0x43 both give +4, while 0x03 gives -3.
      r.vslide = par >= 16 ? s16(par >> 4) : s16(-s32(par));
      break;
    case 0xC:
      r.vol = u8(rowp > 64 ? 64 : rowp);
      break;
    case 0xD:
      // Ends the pattern after this row. It works because VxModTick lowers the row count before
      // reading the row, so the zero is not changed afterwards.
      p.rows = 0;
      break;
    case 0xF:
      // Also replaces the running countdown, so the new speed already applies to this row.
      if (par) p.speed = p.countdown = s16(par);
      break;
    default:
      break;
  }
  if (note && !porta) {
    u64 step;
    if (const u8* h = hdr(r.rowinst); h && note_step(h, r.note, &step)) {
      r.arpphase = 0;
      ch.frac = 0;
      r.inst = r.rowinst;
      // Sample data starts right after the 40-byte header that VxModLoad copied.
      ch.pos = hlv_addr32(h) + 40;
      ch.step = step;
    }
  }
  chan_volume(ch, r);
}

}  // namespace

// Returns the bytes used in the work area, or -1 after refuse has emptied the tables. Results are
// stored in the shared player state as it goes, so playback must be kept out until it returns.
s32 VxModLoad(u32 module, u32 work) {
  if ((module & 0xDF800000u) != 0x80000000u || (work & 0xDF800000u) != 0x80000000u) return refuse("not in memory");
  const u32 moff = module & 0x7FFFFF, woff = work & 0x7FFFFF;
  u64 avail = HLV_RDRAM_SIZE - moff;
  // The module's length is not known, so reading is limited by the end of memory or by a work area
  // lying above it.
  if (moff < woff && woff - moff < avail) avail = woff - moff;
  u64 room = (work & 0x7FFFFFu) < (VX_MUSIC_WORK_END & 0x7FFFFFu) ? (VX_MUSIC_WORK_END & 0x7FFFFFu) - woff
                                                                   : HLV_RDRAM_SIZE - woff;
  // If the module lies above the work area, output must stop before it, or the copies would
  // overwrite source bytes still to be read.
  if (woff <= moff && moff - woff < room) room = moff - woff;
  const modview m{hlv_rdram + moff, avail};
  u8* out = hlv_rdram + woff;
  u64 w = 0;
  auto align = [&] { w = (w + 3) & ~u64(3); };

  if (!m.has(0, 80)) return refuse("short header");
  const u32 hsize = m.u32at(60), len = m.u16at(64), restart = m.u16at(66), chans = m.u16at(68),
            npat = m.u16at(70), ninst = m.u16at(72), speed = m.u16at(76);
  if (chans < 1 || chans > 16) return refuse("channel count outside 1..16");
  if (len < 1 || len > 256 || !m.has(80, len)) return refuse("song length outside 1..256");
  if (npat > 256) return refuse("more than 256 patterns");
  if (ninst > 128) return refuse("more than 128 instruments");
  // Checking the orders here means each one names a pattern below npat during play.
  for (u32 i = 0; i < len; ++i)
    if (m.u8at(80 + i) >= npat) return refuse("an order names a missing pattern");

  VxModPlayer& p = D_80378FA0;
  p.speed = s16(speed ? speed : 6);
  D_802A49C0 = s32(chans);
  p.length = u8(len);
  p.restart = u8(restart < len ? restart : 0);
  hlv_print("Length = %d\n", len);
  hlv_print("Restartfrom = %d\n", restart);
  if (len > room) return refuse("too big for the work area");
  memmove(out, m.p + 80, len);
  p.orders = work;
  w = len;
  memset(D_803787D0, 0, sizeof D_803787D0);
  memset(D_803789D0, 0, sizeof D_803789D0);

  u64 off = 60 + u64(hsize);
  hlv_print("%d Patterns found\n", npat);
  for (u32 i = 0; i < npat; ++i) {
    if (!m.has(off, 9)) return refuse("a pattern runs past the module");
    const u32 hlen = m.u32at(off), rows = m.u16at(off + 5), psize = m.u16at(off + 7);
    // The lengths are added in 64 bits so that a huge header length cannot wrap. Nine bytes is the
    // least that covers the fields read above.
    if (hlen < 9 || !m.has(off, u64(hlen) + psize)) return refuse("a pattern runs past the module");
    if (rows > 256) return refuse("a pattern of more than 256 rows");
    align();
    if (w + hlen + psize > room) return refuse("too big for the work area");
    memmove(out + w, m.p + off, hlen + psize);
    D_803789D0[i] = out + w;
    s_pat_hlen[i] = hlen;
    s_pat_len[i] = hlen + psize;
    s_pat_rows[i] = rows;
    w += hlen + psize;
    off += hlen + psize;
  }
  s_npat = npat;

  hlv_print("%d Instruments found\n", ninst);
  hlv_print("Now doSamples");
  for (u32 i = 0; i < ninst; ++i) {
    hlv_print(".");
    if (!m.has(off, 29)) return refuse("an instrument runs past the module");
    const u32 isize = m.u32at(off), nsmp = m.u16at(off + 27);
    if (nsmp == 0) {
      // The table entry stays null, so hdr reports no sample and notes on this instrument start
      // nothing.
      off += isize;
      continue;
    }
    if (!m.has(off, 33)) return refuse("an instrument runs past the module");
    u32 shsize = m.u32at(off + 29);
    // Forty header bytes are read and copied whatever size the module states, so smaller sizes are
    // raised to that.
    if (shsize < 40) shsize = 40;
    const u64 h = off + isize;
    if (!m.has(h, u64(nsmp) * shsize)) return refuse("an instrument runs past the module");
    u64 all = 0;
    // Only the first sample is converted, but the lengths of all of them are needed to find the
    // next instrument.
    for (u32 s = 0; s < nsmp; ++s) all += m.u32at(h + u64(s) * shsize);
    const u64 data = h + u64(nsmp) * shsize;
    const u32 slen = m.u32at(h), loop = m.u32at(h + 8), type = m.u8at(h + 14);
    if (!m.has(data, slen)) return refuse("a sample runs past the module");
    const u32 tail = type <= 1 ? u32(VX_MOD_TAIL) : 0u;
    align();
    if (w + 40 + u64(slen) + tail > room) return refuse("too big for the work area");
    u8* o = out + w;
    memmove(o, m.p + h, 40);
    // The length and loop length are rewritten big-endian because VxMusicLoopSamples reads them
    // with hlv_be32.
    hlv_put_be32(o, slen);
    hlv_put_be32(o + 8, loop);
    u8 acc = 0;
    // The data is stored as differences, so a running byte sum restores it: 5, 3, 254 becomes 5,
    // 8, 6.
    for (u32 k = 0; k < slen; ++k) o[40 + k] = acc = u8(acc + m.p[data + k]);
    u8* end = o + 40 + slen;
    if (type == 1 && loop > 0 && loop <= slen) {
      // Continues the loop past the sample's end. Ascending order matters: with a loop of 4,
      // end[4] copies end[0], which was written just before.
      for (u32 k = 0; k < tail; ++k) end[k] = end[k - s64(loop)];
    } else if (type <= 1) {
      memset(end, 0, tail);
    } else {
      hlv_print("WANKER fuck off no 16bit, no Ping fucking pong\n");
    }
    D_803787D0[i] = o;
    w += 40 + u64(slen) + tail;
    off = data + all;
  }
  hlv_print("\n\nSample Space used = %d bytes\n", s32(w));
  return s32(w);
}

void VxNoteRatesInit() {
  for (u32 o = 0; o < 10; ++o)
    for (u32 k = 0; k < 12; ++k) {
      const f32 f = D_802A49D4[k] * f32(1u << o);
      // Each octave doubles the twelve base values, and the factor 4294967296 makes the step a
      // fixed-point number with 32 fraction bits.
      const f64 x = f64(f) * 0.0625 / 261.7 * 0.3801709246295118 * 4294967296.0;
      u64 s = 0;
      // Clamped by hand because converting an out-of-range float to an integer is undefined.
      if (x >= 18446744073709551615.0) s = ~0ull;
      else if (x > 0) s = u64(x);
      D_80379568[12 * o + k] = s;
    }
}

void VxModReset() { reset_player(); }

u32 VxModRowRead(u32 row) {
  // A position outside the current pattern is moved to its end, where the channels read as empty.
  // Entries vary in length, so channels must be read in order, and the final position is the start
  // of the next row.
  rowreader rd{row >= s_row_begin && row <= s_row_end ? row : s_row_end, s_row_end};
  for (u32 c = 0; c < nch(); ++c) read_channel(rd, D_80378DD0[c], D_802A4798[c]);
  return rd.at;
}

void VxModTick() {
  VxModPlayer& p = D_80378FA0;
  const s16 c = p.countdown;
  p.countdown = s16(c - 1);
  if (c <= 1) {
    // Reloaded before the row is read so that a speed effect in the row can override it.
    p.countdown = p.speed > 0 ? p.speed : 1;
    bool have = p.rows > 0;
    // Skips patterns without rows, and gives up after 256 orders so that a song made only of such
    // patterns cannot hang the thread.
    for (u32 t = 0; !have && t < 256; ++t) have = next_order();
    if (have) {
      p.rows = s16(p.rows - 1);
      p.next = VxModRowRead(p.next);
    }
  }
  for (u32 k = 0; k < nch(); ++k) {
    VxRowState& r = D_80378DD0[k];
    VxMusicChannel& ch = D_802A4798[k];
    const u8* h = hdr(r.inst);
    if (r.arpon && h && ch.step) {
      // The step comes fresh from the note table on each tick, so repeated arpeggio rounds do not
      // drift.
      note_step(h, r.arp[r.arpphase % 3], &ch.step);
      r.arpphase = u8(r.arpphase >= 2 ? 0 : r.arpphase + 1);
    }
    if (r.slide && ch.step) {
      s64 period = s64(kPeriod / ch.step) - r.slide;
      // Keeps the division below from dividing by zero or a negative period.
      if (period < 1) period = 1;
      u64 s = kPeriod / u64(period);
      // Stops at the target without overshooting: a falling slide takes the larger step, a rising
      // one the smaller.
      if (r.target) s = r.slide < 0 ? (s > r.target ? s : r.target) : (s < r.target ? s : r.target);
      ch.step = s;
    }
    if (r.vslide) {
      const s32 v = s32(r.vol) + r.vslide;
      r.vol = u8(v < 0 ? 0 : v > 64 ? 64 : v);
      chan_volume(ch, r);
    }
  }
}

void VxMusicLoopSamples() {
  for (u32 c = 0; c < nch(); ++c) {
    const u8* h = hdr(D_80378DD0[c].inst);
    if (!h) continue;
    VxMusicChannel& ch = D_802A4798[c];
    const u32 len = hlv_be32(h), loop = hlv_be32(h + 8);
    const u32 end = hlv_addr32(h) + 40 + len;
    if (ch.pos <= end) continue;
    // Folds the overrun back into the loop: with length 1000 and loop 200, position 1250 becomes
    // 850. A sample without a usable loop is stopped by a zero step instead.
    if (h[14] != 0 && loop > 0 && loop <= len) ch.pos = end - loop + (ch.pos - end) % loop;
    else ch.step = 0;
  }
}

void VxMusicStart(u32 module, u32 work) {
  // Held across load and reset, so the music thread never ticks on half-filled tables.
  lock_guard g;
  hlv_print("Creating I entries\n");
  if (VxModLoad(module, work) < 0) return silence();
  hlv_print("Starting Mod\n");
  reset_player();
  for (u32 c = 0; c < nch(); ++c) D_802A4798[c].vol = 32;
}

void VxMusicStop() {
  lock_guard g;
  silence();
}

void VxMusicLoadTrack() {
  // Stopped before the module buffer is overwritten. The lock is not held while unpacking, so the
  // thread can go on mixing effects meanwhile.
  VxMusicStop();
  const s32 course = D_8028B940;
  const VxRomFile* f = course >= 0 && course < 12 ? static_cast<const VxRomFile*>(D_8026FF24[course]) : nullptr;
  if (!f || hlv_record_place(f, sizeof *f) != 1) {
    fprintf(stderr, "hlv: no music for course %d\n", course);
    return;
  }
  // The size is checked first because unpacking writes straight into a buffer of fixed room. A
  // refused course leaves the music stopped.
  if (VxRomReadSize(f->start) > kModuleRoom) {
    fprintf(stderr, "hlv: music of course %d is too big\n", course);
    return;
  }
  VxRomUnpack(D_80025C00, f->start, nullptr);
  VxMusicStart(hlv_addr32(D_80025C00), VX_MUSIC_WORK);
}

void VxMusicPrime(u32 module, u32 work) {
  lock_guard g;
  D_802A4918 = D_802A491C = 0xFFFEFFFEu;
  hlv_print("Real Frequency is = %d\n", hlv_audio_rate(21998));
  for (u32 c = 0; c < VX_MUSIC_CHANNELS; ++c) D_802A4798[c] = {hlv_addr32(ring()), 0, 0, 0, 32};
  for (u32 v = 0; v < VX_SFX_VOICES; ++v) {
    VxSfxVoice& s = D_802A4920[v];
    s.pos = hlv_addr32(&D_802A4A08);
    s.step = 0;
    s.req = 32;
  }
  D_802A4790 = 0;
  const u64 t0 = hlv_count();
  VxMixMusic(ring(), VX_RING_BYTES);
  hlv_print("%1.7f", f64(hlv_count() - t0) / 46875500.0);
  hlv_print("Creating I entries\n");
  const bool ok = VxModLoad(module, work) >= 0;
  hlv_print("Creating Note Frequency entries\n");
  VxNoteRatesInit();
  if (ok) {
    hlv_print("Starting Mod\n");
    reset_player();
  } else {
    silence();
  }
  hlv_audio_queue(ring(), VX_RING_BYTES);
}

void VxMusicInit(u32 module, u32 work) {
  // Voices, tables and ring must be ready before the timer and thread exist, since the first wake
  // uses them all.
  VxMusicPrime(module, work);
  hlv_mq_init(D_803746F0, D_80374708, 2);
  const u64 every = hlv_clock_rate * 10000 / 1000000;
  hlv_timer(D_80374710, every, every, D_803746F0, 0);
  hlv_thread_new(D_80378FB8, 7, VxMusicThread, nullptr, nullptr, 127);
  hlv_thread_start(D_80378FB8);
}

void VxMusicWake() {
  {
    lock_guard g;
    D_802A4A0C ^= 1;
    const u32 m = u32(D_802A49C4) * D_802A49C8;
    // Combines level, master and channel volume: 255, 255 and 64 give 63.
    for (u32 c = 0; c < nch(); ++c) D_802A4798[c].mix = s32((s64(m) * D_802A4798[c].vol) >> 16);
    const u32 e = u32(D_802A49CC) * D_802A49D0;
    for (u32 v = 0; v < VX_SFX_VOICES; ++v) {
      VxSfxVoice& s = D_802A4920[v];
      // The two 16-bit halves of the request are scaled separately and packed together again.
      s.eff = ((e * (s.req >> 16)) >> 16) << 16 | ((e * (s.req & 0xFFFF)) >> 16);
    }
    if (!(hlv_audio_status() & 0x80000000u)) hlv_audio_queue(ring(), VX_RING_BYTES);
    const u32 left = hlv_audio_left();
    s32 play = s32(left) - 4096;
    if (play < 0) play += VX_RING_BYTES;
    // The play offset counts down, so previous minus current is what was played since the last
    // wake: from 8000 to 5000 is 3000 bytes. A negative result means the offset wrapped, and one
    // ring length corrects it.
    s32 mix = s32((D_802A4A10 % VX_RING_BYTES) & ~3u) - play;
    if (mix < 0) mix += VX_RING_BYTES;
    D_80379934 = play;
    D_80379930 = mix;
    D_802A4A10 = u32(play);

    // Positions are wrapped before the tick and the mixing, so the mixer starts from corrected
    // positions and a note started by the tick is left alone.
    VxMusicLoopSamples();
    if (D_802A4A0C & 1 && D_80378F98) VxModTick();
    const u16 wo = D_802A4790;
    VxMixMusic(ring(), mix);
    for (u32 c = 6; c < nch(); c += 2) {
      D_80379938 = s32(c);
      // Each further channel pair is given the same write offset, so it is mixed over the stretch
      // just written and not after it.
      D_802A4790 = wo;
      VxMixMusicVoice(ring(), mix, hlv_addr32(&D_802A4798[c]));
    }
    u32 eo = (D_802A4A14 % VX_RING_BYTES) & ~7u;
    // Effects keep their own write offset, and n is the distance from it to a point set by the
    // bytes left to play. Both are multiples of 8, and the corrections below bring n back within
    // one ring.
    s32 n = s32((20480 - left) & ~7u) - s32(eo);
    if (n < 0) n += VX_RING_BYTES;
    if (n > s32(VX_RING_BYTES)) n -= VX_RING_BYTES;
    VxSfxLoopSamples(VxMixSfx(ring(), n, eo));
    eo += u32(n);
    if (eo > VX_RING_BYTES) eo -= VX_RING_BYTES;
    D_802A4A14 = eo;
  }
  VxRumbleUpdate(0);
}

void VxMusicThread(void*) {
  for (;;) {
    hlv_mq_recv(D_803746F0, nullptr, 1);
    VxMusicWake();
  }
}

HLV_END
