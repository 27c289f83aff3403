// Effect voices, pitch, Doppler and panning, the race's sounds and the
// per-car step, and the ambient voice.
#include "gamea/engine/vx_sfx.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_frame.h"

#include <cmath>
#include <cstring>

// Drives the effect voices through their step and volume: a zero step means a stopped voice, and
// starting one leaves it silent until a volume is requested. In a race the even voices carry
// engines, voice 1 the effects of car 0, and voice 3 the nearest offered source or a beep.
// VxCarSfxLoad must fill the sound table before anything plays from it. VxSndCarStep then updates
// a car's voices, while offers gather in one shared candidate that VxSndNearestCommit turns into
// sound. Doppler needs the positions of the previous step, so these are saved after use.
HLV_BEGIN

namespace {

#define D_8031B760 (&HLV_GLOBAL(HLV_NS::u8, 0x8031B760, 0x8031B760))   // the four cars
#define D_8026FF08 HLV_GLOBAL(HLV_NS::s32, 0x8026FF08, 0x8026FF08)      // human players
#define D_8028B7F4 HLV_GLOBAL(HLV_NS::s32, 0x8028B7F4, 0x8028B7F4)      // cars this race
#define D_8028C800 HLV_GLOBAL(HLV_NS::s32, 0x8028C800, 0x8028C800)      // weather
#define D_8028B940 HLV_GLOBAL(HLV_NS::s32, 0x8028B940, 0x8028B940)      // course
#define D_80025C00 (&HLV_GLOBAL(HLV_NS::u8, 0x80025C00, 0x80025C00))   // the loaded track

constexpr u32 kCar = 8336;
// 2 to the 33rd, a distance larger than real ones, so that the first offer wins.
constexpr f32 kNone = 8589934592.0f;

template <typename T>
T& at(u8* rec, u32 off) {
  return *reinterpret_cast<T*>(rec + off);
}

u8* car_rec(s32 k) { return k >= 0 && k < 4 ? D_8031B760 + kCar * u32(k) : nullptr; }
u8* view_car(s32 view) { return car_rec(D_8031B2C8[5 * view + 4]); }
// A missing car counts as not cut, so an empty view does not mute the others.
s32 cut(u8* car) { return car ? at<s32>(car, 3912) : 0; }
// The camera record a car's +7656 names.
u8* camera(u8* car) { return static_cast<u8*>(hlv_rdram_span(at<u32>(car, 7656), 64)); }

bool voice_ok(s32 v) { return v >= 0 && v < s32(VX_SFX_VOICES); }

void play_sound(s32 v, s32 n) {
  if (n < 0 || n > 15) return;
  const VxSndEntry& e = D_8028BC04[n];
  VxSfxVoicePlay(v, e.addr, e.length, e.loop);
}

void pulse(s32 port, u16 a, u16 b, u16 dur) {
  if (port < 0 || port > 1) return;
  D_802A4BEC[port] = 1;
  D_802A4BF0[port] = D_802A4BFC[port] = 0;
  D_802A4BF4[port] = a;
  D_802A4BF8[port] = b;
  D_802A4C00[port] = dur;
}

f32 dist(const f32* a, const f32* b) {
  const f32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void offer(s32 id, s32 sound, s32 volume, const f32* pos, const u8* listener, f32 pitch) {
  VxSndNearest& s = D_8028B7A0;
  const f32 d = dist(pos, reinterpret_cast<const f32*>(listener + 48));
  // A tie keeps the earlier offer, and a NaN distance is refused. The distance stays until
  // VxSndNearestInvalidate or VxSndNearestReset, so one of them has to run before a new round of
  // offers.
  if (!(d < s.dist)) return;
  memcpy(s.pos, pos, 12);
  s.listener = hlv_addr32(listener);
  s.sound = sound;
  s.id = id;
  s.dist = d;
  s.pitch = pitch;
  s.volume = volume;
}

}  // namespace

s32 VxSfxFreeVoice() {
  for (s32 v = 0; v < s32(VX_SFX_FREE_VOICES); ++v)
    if (D_802A4920[v].step == 0) return v;
  return -1;
}

void VxSfxVoicePlay(s32 v, u32 start, u32 length, u32 loop) {
  if (!voice_ok(v)) return;
  D_80378F50[v] = {start, length, loop};
  VxSfxVoice& s = D_802A4920[v];
  s.pos = start;
  s.frac = 0;
  // The step is 32.32 fixed point, so this is one sample per mixer step.
  s.step = 1ull << 32;
  s.eff = 0;
  s.req = 0;
}

void VxSfxVoiceStart(s32 v, u32 start, u32 length, u32 loop) {
  VxSfxVoicePlay(v, start, length, loop);
  // 32 on both sides, the top of the range VxSfxVoiceVolume lets through.
  if (voice_ok(v)) D_802A4920[v].req = 0x00200020u;
}

void VxSfxVoiceVolume(s32 v, u32 packed) {
  if (!voice_ok(v)) return;
  u32 l = packed >> 16, r = packed & 0xFFFF;
  if (l > 32) l &= 32;
  if (r > 32) r &= 32;
  D_802A4920[v].req = l << 16 | r;
}

void VxSfxLoopSamples(void*) {
  for (u32 v = 0; v < VX_SFX_VOICES; ++v) {
    VxSfxVoice& s = D_802A4920[v];
    const VxSfxDesc d = D_80378F50[v];
    const u32 end = d.start + d.length;
    if (!s.step || s.pos < end) continue;
    // The overshoot is kept so that the loop does not drift: with end 1,000, loop 400 and position
    // 1,010 the voice goes on at 610. A loop of 0, or one longer than the sample, stops the voice.
    if (d.loop > 0 && d.loop <= d.length) s.pos = end - d.loop + (s.pos - end) % d.loop;
    else s.step = 0;
  }
}

u64 VxSfxStep(f32 hz) {
  // The factor is 1 / 11,000, so 11,000 Hz gives a step of about 1.0. Zero, negative and NaN
  // frequencies stop the voice, and huge ones saturate because the conversion would be undefined.
  const f32 x = hz * 9.090909e-05f * 4294967296.0f;
  if (!(x > 0)) return 0;
  return x >= 18446744073709551615.0f ? ~0ull : u64(x);
}

// Projects both velocities on the line from listener to source and returns the pitch factor for a
// sound speed of 343. A source receding at 34.3 from a listener at rest gives 1 / 1.1, about 0.91.
// At zero distance the direction stays zero and the factor is 1.
f32 VxSndDoppler(const f32* pos, const f32* prev, const f32* lpos, const f32* lprev) {
  f32 u[3] = {pos[0] - lpos[0], pos[1] - lpos[1], pos[2] - lpos[2]};
  const f32 n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (n != 0)
    for (f32& c : u) c /= n;
  const f32 tick = D_8028AAD8;
  if (!(tick > 0)) return 1.0f;
  const f32 vs = ((pos[0] - prev[0]) * u[0] + (pos[1] - prev[1]) * u[1] + (pos[2] - prev[2]) * u[2]) / tick;
  const f32 vl = ((lpos[0] - lprev[0]) * u[0] + (lpos[1] - lprev[1]) * u[1] + (lpos[2] - lprev[2]) * u[2]) / tick;
  return (1 + vl / 343) / (1 + vs / 343);
}

void VxSndPan(const f32* pos, const u8* listener, f32* left, f32* right, s32* volume, s32 narrow) {
  const f32* side = reinterpret_cast<const f32*>(listener + 16);
  const f32* lp = reinterpret_cast<const f32*>(listener + 48);
  const f32 d[3] = {pos[0] - lp[0], pos[1] - lp[1], pos[2] - lp[2]};
  f32 s = d[0] * side[0] + d[1] * side[1] + d[2] * side[2];
  // The sideways offset saturates at 10 units. Full positive gives left 1 and right 0, full
  // negative the reverse, and the centre 0.8 and 0.85. A narrow pan stays within 4 units, so
  // neither side falls silent.
  s = s < -10 ? -10 : s > 10 ? 10 : s;
  if (narrow) s *= 0.4f;
  const f32 c = (s + 10) / 20, e = 1 - c;
  if (c < e) {
    *left = 1.7f * c;
    *right = e + 0.6f * (1 - e);
  } else {
    *left = c + 0.6f * e;
    *right = 1.7f * e;
  }
  // Volume falls with distance but is flat inside 32 units: 32 up to there, 16 at 64.
  const f32 len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  *volume = s32(1024.0f / (len > 32 ? len : 32));
}

u32 VxSndPack(f32 left, f32 right, f32 w) {
  // The left part is truncated first so that its fraction cannot spill into the right half. Left
  // 0.8 and right 0.85 at weight 32 give 25 and 27, packed as 0x0019001B.
  const f64 hi = std::trunc(f64(left) * w);
  const f64 v = f64(right) * w + hi * 65536.0;
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : u32(v);
}

void VxSndNearestReset() {
  VxSndNearest& s = D_8028B7A0;
  // The 44 bytes are the fields from pos to prev_lpos; the later ones need values other than zero
  // or are set below.
  memset(&s, 0, 44);
  s.owner = -1;
  s.sound = s.prev_sound = s.id = s.prev_id = -1;
  s.dist = kNone;
  s.volume = 0;
  s.started = 0;
}

// Clears only the candidate. The previous id and the started flag remain, so a source offered
// again plays on without a restart.
void VxSndNearestInvalidate() {
  VxSndNearest& s = D_8028B7A0;
  s.id = s.sound = -1;
  s.dist = kNone;
}

void VxSndNearestOffer(s32 id, s32 sound, s32 volume, const f32* pos, const u8* listener, f32 pitch) {
  offer(id, sound, volume, pos, listener, pitch);
}

void VxSndNearestOfferTrack(s32 id, const f32* pos, const u8* listener) {
  const s32 c = D_8028B940;
  if (c == 2 || c == 7) offer(id, 0, 255, pos, listener, 22000);
  else if (c == 4 || c == 9) offer(id, 0, 255, pos, listener, 11000);
}

void VxSndNearestOfferDefault(s32 id, const f32* pos, const u8* listener) {
  const s32 c = D_8028B940;
  if (c == 4 || c == 9) offer(id, 15, 384, pos, listener, 11000);
}

void VxSndNearestCommit() {
  VxSndNearest& s = D_8028B7A0;
  VxSfxVoice& v3 = D_802A4920[3];
  if (const u8* ent = static_cast<const u8*>(hlv_rdram_span(at<u32>(car_rec(0), 3792), 120));
      ent && (*reinterpret_cast<const u32*>(ent + 104) & 1))
    return;
  // A beep or triggered sound keeps voice 3 until its step returns to 0; then the ambient source
  // has to start afresh.
  if (s.owner != -1) {
    if (v3.step) return;
    s.owner = -1;
    s.prev_id = -1;
    s.started = 0;
  }
  if (s.id == -1) {
    v3.step = 0;
    v3.eff = v3.req = 0;
    s.prev_id = -1;
    return;
  }
  const u8* listener = static_cast<const u8*>(hlv_rdram_span(s.listener, 64));
  // A change of source or listener takes the else branch for one commit, which halves the old
  // volume. The new sound starts at the next commit if both stay the same.
  if (s.id == s.prev_id && s.listener == s.prev_listener && listener) {
    const f32* lpos = reinterpret_cast<const f32*>(listener + 48);
    f32 freq, l, r;
    s32 dv, narrow = 0;
    if (s.pitch >= 0) {
      freq = VxSndDoppler(s.pos, s.prev, lpos, s.prev_lpos) * s.pitch;
    } else {
      // Passing the position as its own predecessor makes the source's speed zero, so only the
      // listener's motion bends the pitch. The negation makes the frequency positive again.
      freq = -(s.pitch * VxSndDoppler(s.pos, s.pos, lpos, s.prev_lpos));
      narrow = 1;
    }
    VxSndPan(s.pos, listener, &l, &r, &dv, narrow);
    if (!s.started) {
      s.started = 1;
      play_sound(3, s.sound);
    }
    if (cut(view_car(0)) == 0 && (D_8028AB0C == 1 || cut(view_car(1)) == 0)) {
      v3.step = VxSfxStep(freq);
      const u32 packed = VxSndPack(l, r, f32((s.volume * dv) >> 8));
      // A voice at zero volume enters at half, which softens the start. The mask keeps the left
      // half's lowest bit from sliding into the right half.
      v3.req = v3.req == 0 ? (packed >> 1) & 0x7FFF7FFFu : packed;
    }
    memcpy(s.prev, s.pos, 12);
    memcpy(s.prev_lpos, lpos, 12);
  } else {
    s.started = 0;
    v3.req = (v3.req >> 1) & 0x7FFF7FFFu;
  }
  s.prev_id = s.id;
  s.prev_listener = s.listener;
  s.prev_sound = s.sound;
}

void VxSfxSrcBeep() {
  const VxSndEntry& e = D_8028BC04[13];
  VxSfxVoiceStart(3, e.addr, e.length, e.loop);
  // Ownership keeps VxSndNearestCommit off voice 3 until the beep has ended.
  D_8028B7A0.owner = 13;
}

void VxSfxSrcBeep2() {
  const VxSndEntry& e = D_8028BC04[14];
  VxSfxVoiceStart(3, e.addr, e.length, e.loop);
  D_8028B7A0.owner = 14;
}

void VxSfxSrcTrigger(s32 n) {
  if (n < 0 || n > 15) return;
  // Unlike the beeps, this starts at zero volume and is silent until voice 3 is given one.
  play_sound(3, n);
  D_8028B7A0.owner = n;
}

void VxCarSfxLoad() {
  const u64 end = u64(VX_SND_AREA) + VX_SND_AREA_SIZE;
  u64 w = VX_SND_AREA;
  for (u32 k = 0; k < 16; ++k) {
    VxSndEntry& e = D_8028BC04[k];
    const u32 len = VxRomReadSize(e.rom);
    const u32 loop = e.loop == 0xFFFFFFFFu ? len : e.loop;
    const u32 tail = e.tail == 0xFFFFFFFFu ? len : e.tail;
    e.length = len;
    e.loop = loop <= len ? loop : 0;
    e.tail = tail;
    // The room needed includes the tail, a copy of the sample's start. It gives a voice that runs
    // past the end valid samples until VxSfxLoopSamples wraps it.
    if (w + len + tail > end) {
      // Not loaded: it plays nothing rather than the bytes past the area.
      e.addr = VX_SND_AREA;
      e.length = e.loop = 0;
      hlv_print("ERROR: Sound buffer allocation overflow on car sound %d\n", k);
    } else {
      e.addr = u32(w);
      u8* p = hlv_ptr32_as<u8>(e.addr);
      VxRomUnpack(p, e.rom, nullptr);
      for (u32 i = 0; i < tail; ++i) p[len + i] = p[i];
    }
    // The position advances for a skipped sound too, so the later ones are skipped as well, the
    // printed total is the room needed, and the check below ends in VxFatal.
    w += u64(len) + tail;
  }
  const u64 used = w - VX_SND_AREA;
  hlv_print("Car sound effect space used: %d/%d\n", s32(used), s32(VX_SND_AREA_SIZE));
  if (used > VX_SND_AREA_SIZE) VxFatal("Car sound effect overflow");
  // Engine loops of the first cars, on voice 2 x car. They stay silent until VxSndCarStep sets
  // their volume.
  play_sound(0, 0);
  if (D_8028B7F4 >= 2) play_sound(2, 0);
  if (D_8028B7F4 >= 3) play_sound(4, 0);
}

void VxSndCarStep(u8* car) {
  const s32 i = at<s32>(car, 320);
  if (i < 0 || i > 3) return;
  VxSfxVoice* v = D_802A4920;
  const s32 ev = 2 * i, fv = 2 * i + 1;  // engine and effect voices
  const bool has_ev = ev < s32(VX_SFX_VOICES);
  if (D_8026FF10 || at<u32>(car, 3792) == 0) {
    if (has_ev) v[ev].step = 0, v[ev].req = 0;
    return;
  }
  // With one view all cars are heard from that view's camera; otherwise a car is heard from its
  // own.
  u8* lcar = D_8028AB0C == 1 ? view_car(0) : car;
  const u8* listener = camera(lcar ? lcar : car);
  if (!listener) return;
  const f32* lpos = reinterpret_cast<const f32*>(listener + 48);
  const bool audible = cut(car) == 0 && cut(view_car(0)) == 0 && (D_8028AB0C == 1 || cut(view_car(1)) == 0);
  const f32 factor = VxSndDoppler(&at<f32>(car, 48), &at<f32>(car, 3920), lpos, &at<f32>(car, 3884));
  at<f32>(car, 3908) = factor;
  f32 l, r;
  s32 dv;
  VxSndPan(&at<f32>(car, 48), listener, &l, &r, &dv, 0);
  const f32 rev = at<f32>(car, 3572);
  // Half the magnitude of rev over 1,400, times 11,000 Hz: a rev of 2,800 at factor 1 gives 11,000
  // Hz. The range test below also turns NaN into 0.
  f32 ef = factor * rev * (rev > 0 ? 0.5f : -0.5f) * 0.0007142857f * 11000.0f;
  if (!(ef >= 0 && ef <= 100000)) ef = 0;
  if (i == 0) {
    const u32 table = hlv_be32(D_80025C00 + 96);
    const u8* inst = static_cast<const u8*>(hlv_rdram_span(table + 84u * at<u16>(car, 8128), 84));
    D_802A49B0 = inst && (inst[77] & 0x10) ? 11000 : 0;
  }
  if (audible && has_ev) {
    // A zero frequency only halts the engine voice. Its position and loop remain, so it resumes
    // with the next positive step.
    v[ev].step = VxSfxStep(ef);
    v[ev].req = VxSndPack(l, r, f32(dv));
  }

  // Effect selection.
  s32& cur = at<s32>(car, 3896);
  s32& vol = at<s32>(car, 3900);
  s32& prio = at<s32>(car, 3904);
  s16& ramp = at<s16>(car, 324);
  const s32 prev = cur;
  const bool human = i < D_8026FF08;
  const bool fx_silent = fv >= s32(VX_SFX_VOICES) || v[fv].step == 0;
  // Effect, volume and priority persist in the car record between steps. They are dropped once the
  // effect voice has stopped, or when byte 844 is zero while one of effects 4 to 7 is current.
  if (fx_silent || (car[844] == 0 && cur >= 4 && cur <= 7)) cur = vol = prio = 0;
  struct impact {
    u32 off;
    s32 effect, priority;
    u16 a, b, dur;
  };
  static const impact kImpacts[3] = {{838, 1, 100, 5, 1, 30}, {839, 2, 90, 100, 1, 30}, {843, 3, 80, 3, 2, 20}};
  for (const impact& k : kImpacts) {
    const s32 b = car[k.off];
    // A louder impact wins, or a quieter one of higher priority. After 838 at 40, a value of 30 in
    // 839 is ignored, but 60 replaces it and lowers the priority to 90. The byte is cleared either
    // way, so an impact counts once.
    if (b > vol || (b && prio < k.priority)) {
      vol = b;
      cur = k.effect;
      prio = k.priority;
      if (human) pulse(i, k.a, k.b, k.dur);
    }
    car[k.off] = 0;
  }
  s32 surface = -1;
  // Impact effects 1 to 3 skip this stage, and the surface then stays -1.
  if (cur == 0 || (cur >= 4 && cur <= 12)) {
    car[842] = 0;
    surface = at<s32>(car, 1804) ? s32(car[1784]) : -1;
    const s32 s44 = car[844];
    if (s44 > vol || (s44 && (prio < 40 || (prio == 40 && prev >= 4 && prev <= 7)))) {
      vol = s44;
      bool halve = true;
      if (D_8028C800 == 3) {
        if (surface >= 0 && surface <= 3) cur = 7;
        else if (surface == 4) cur = 7, vol = 0;
        else halve = false;
      } else {
        if (surface == 0 || surface == 3) cur = 7;
        else if (surface == 1) cur = 5;
        else if (surface == 2) cur = 4;
        else if (surface == 4) cur = 12;
      }
      if (halve) vol /= 2;
      // Waits until the port's pulse is over, so an impact pulse is not cut short.
      if (human && surface >= 0 && surface <= 3 && D_802A4BEC[i] == 0) {
        static const u16 kPulse[4][3] = {{1, 9, 10}, {1, 14, 15}, {1, 12, 13}, {1, 9, 10}};
        pulse(i, kPulse[surface][0], kPulse[surface][1], kPulse[surface][2]);
      }
      prio = 40;
      // Fades the effect in over successive steps. A byte of 120, halved to 60, plays at 5 on the
      // first step, 60 on the twelfth and 80 from the sixteenth.
      ramp = s16(ramp < 17 ? ramp + 1 : 16);
      vol = vol * ramp / 12;
    } else {
      ramp = 0;
    }
  }
  // Rolling sound, chosen again at each step from weather and surface. Priority 1 lets other
  // effects displace it, and without a surface the effect becomes 0, which stops voice 1 below.
  if (cur == 0 || (cur >= 8 && cur <= 12)) {
    static const s32 kRoll[2][5] = {{10, 8, 9, 10, 12}, {11, 11, 11, 11, 10}};
    cur = surface >= 0 && surface <= 4 ? kRoll[D_8028C800 == 3][surface] : 0;
    prio = 1;
    const f32* vel = &at<f32>(car, 4056);
    // Speed 27 gives the full volume of 64, and 13.5 gives 32.
    const s32 speed = VxFloatToInt(std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]) * 64 / 27);
    vol = speed < 64 ? speed : 64;
  }

  // Only car 0 is given an effect voice here; the same formula would give car 1 voice 3, the
  // ambient one.
  if (i == 0) {
    if (cur == 0) {
      v[1].step = 0;
      v[1].req = 0;
    } else {
      f32 f = factor * 11000;
      if (!(f >= 0 && f <= 20000)) f = 0;
      // Starts from the beginning only when the effect changes, so a continuing loop is not cut.
      if (cur != prev) play_sound(1, cur);
      if (audible) {
        v[1].step = VxSfxStep(f);
        v[1].req = VxSndPack(l, r, f32((dv * vol) >> 7));
      }
    }
  }
  // Saved last, because the Doppler call above needs the listener position of the previous step.
  memcpy(&at<f32>(car, 3884), lpos, 12);
}

HLV_END
