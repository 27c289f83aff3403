// The race's sounds: each car's engine, impacts and surface sound with
// Doppler and pan against the listener's camera, and the nearest ambient
// sound on the shared source 3.
#include <cmath>
#include <cstring>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/race/car.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/sound.h"
#include "gameb/race/sound_car.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/cardraw.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/spans.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/track.h"

// Turns car motion, impact bytes and ambient emitters into pitch steps, gain words and voice
// starts. The car step writes its engine source, plays impacts straight from the bank and, for car
// 0, runs the surface sound on source 1. Ambient emitters compete by distance: invalidate, then
// offers, then a commit that drives source 3. Both paths share the Doppler and pan helpers and
// keep last positions between calls, because Doppler needs movement. Written steps and gains are
// heard only after the source update pushes them.
VX_NS_BEGIN

VxSndCarState g_aVxSndCar[VX_SND_CARS];
VxSndNearest g_VxSndNearest;

namespace {
const float* cam_pos(const void* listener) { return static_cast<const VxCamView*>(listener)->m + 12; }
const float* cam_side(const void* listener) { return static_cast<const VxCamView*>(listener)->m; }

float dist3(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool finished(const VxCar* car) { return car->driver && (car->driver->flags & 2); }

// A human car has finished: car 0, or car 1 in split screen.
bool human_finished() {
  if (finished(&g_aVxRaceCar[0])) return true;
  return g_vxMode0AA8B4 > 1 && finished(&g_aVxRaceCar[1]);
}

// With one view, every car is heard from the camera of the car that view follows; in split screen
// each car is heard from its own. The result can be null, and the car step then silences the
// engine.
const void* listener_of(VxCar* car) {
  if (g_vxMode0AA8B4 <= 1) {
    const int32_t c = g_aVxView[0].car;
    if (c >= 0 && c < 16 && g_aVxRaceCar[c].camCur) return g_aVxRaceCar[c].camCur;
  }
  return car->camCur;
}

// The impact rows by level: below 171, below 213, else.
int32_t impact_row(uint8_t level, int32_t low, int32_t mid, int32_t high) {
  return level < 171 ? low : level < 213 ? mid : high;
}

// The sound state of a car with sound by its index; one scratch state for any other car.
VxSndCarState& state_of(const VxCar* car) {
  // Shared by all cars outside the sound range, so callers get a writable record but must not
  // expect its contents to belong to their car.
  static VxSndCarState scratch;
  if (car && car->index >= 0 && car->index < VX_SND_CARS) return g_aVxSndCar[car->index];
  return scratch;
}

// The rumble pulse of the surface states 7, 5 and 4, in 10 ms ticks.
int32_t surface_pulse(int32_t state) { return state == 7 ? 10 : state == 5 ? 15 : state == 4 ? 13 : 0; }

float slide_length(const VxCar* car) {
  // The body's velocity across the car (the matrix's first row is its side axis).
  const float* v = car->body.state.vel;
  return std::fabs(v[0] * car->mat[0] + v[1] * car->mat[1] + v[2] * car->mat[2]);
}
}  // namespace

uint8_t* VxCarKnocks(VxCar* car) { return state_of(car).knock; }
int32_t* VxCarFfLevel(VxCar* car) { return &state_of(car).ff_level; }
int32_t* VxCarFfPriority(VxCar* car) { return &state_of(car).ff_priority; }

// Returns the pitch ratio, with d the unit vector from listener to source. A source receding at
// 34.3 units per second adds 0.1 to the denominator, so a still listener hears 1 / 1.1 = 0.91;
// approaching at that speed gives 1 / 0.9 = 1.11.
float VxSndDoppler(const float* src_now, const float* src_before, const float* lis_now, const float* lis_before) {
  float d[3] = {src_now[0] - lis_now[0], src_now[1] - lis_now[1], src_now[2] - lis_now[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // At zero distance d stays zero, both speeds vanish and the ratio is 1.
  if (len > 0.0f)
    for (float& x : d) x /= len;
  float vs = 0.0f, vl = 0.0f;
  for (int i = 0; i < 3; ++i) {
    vs += (src_now[i] - src_before[i]) * d[i];
    vl += (lis_now[i] - lis_before[i]) * d[i];
  }
  const float step = lu_tick_dt();
  const float k = 0.002915452f;
  const float den = 1.0f + vs / step * k;
  // Written as a negation so that NaN is caught along with a denominator near zero. The 0 returned
  // becomes step 0 further on.
  if (!(std::fabs(den) > 1e-6f)) return 0.0f;
  const float f = (1.0f + vl / step * k) / den;
  return std::isfinite(f) ? f : 0.0f;
}

void VxSndPan(const float* pos, const void* listener, float* first, float* second, int32_t* dist_gain, int32_t reversed) {
  const float* lp = cam_pos(listener);
  const float* side = cam_side(listener);
  float b = side[0] * (pos[0] - lp[0]) + side[1] * (pos[1] - lp[1]) + side[2] * (pos[2] - lp[2]);
  // The negated test also turns NaN into -10.
  if (!(b >= -10.0f)) b = -10.0f;
  if (b > 10.0f) b = 10.0f;
  // Limits the offset to -4..4, so c stays within 0.3..0.7 and neither side fades out.
  if (reversed) b *= 0.4f;
  float c = (b + 10.0f) * 0.05f;
  float d = c, e = 1.0f - c;
  if (c >= 0.49f && c <= 0.51f && e >= 0.49f && e <= 0.51f) d = e = 0.5f;
  // The near side is lifted and the far side scaled so that both branches meet at 0.8 in the
  // centre. An offset of 4 gives c = 0.7, hence first 0.88 and second 0.48; an offset of 10 gives
  // 1 and 0.
  if (d < e) {
    *first = d * 1.6f;
    *second = e + (1.0f - e) * 0.6f;
  } else {
    *first = d + (1.0f - d) * 0.6f;
    *second = e * 1.6f;
  }
  // The gain is 32 up to distance 32, 16 at 64, and truncates to 0 beyond 1024.
  const float dist = dist3(pos, lp);
  *dist_gain = int32_t(1024.0f / (dist > 32.0f ? dist : 32.0f));
}

// Volume 32 with gains 0.88 and 0.48 packs 28 and 15 as 0x001C000F. The masks keep one side from
// spilling into the other.
uint32_t vx_snd_gain_word(int32_t volume, float first, float second) {
  const uint32_t lo = uint32_t(int32_t(float(volume) * second)) & 0xFFFF;
  const uint32_t hi = uint32_t(int32_t(float(volume) * first)) & 0xFFFF;
  return lo + (hi << 16);
}

// 11000 gives 1.0, or 4294967296, and 5500 half of that. Zero, negative and NaN rates give 0.
uint64_t vx_snd_step(float rate) {
  if (!(rate > 0.0f)) return 0;
  return uint64_t(double(rate) / 11000.0 * 4294967296.0);
}

// Picks a sliding state from surface v and fades the volume in through the ramp. With w = 30 the
// level is 15, so the first call gives 15 * 1 / 12 = 1 and the sixth 15 * 6 / 12 = 7. An unlisted
// surface, such as 255 for airborne, leaves the state as it was.
int32_t vx_snd_surface_follow(VxSndCarState* s, int32_t v, int32_t w, int32_t cond3) {
  int32_t level = w;
  if (!cond3) {
    switch (v) {
      case 0: case 3: s->state = 7; level = w / 2; break;
      case 1: s->state = 5; level = w / 2; break;
      case 2: s->state = 4; level = w / 2; break;
      case 4: s->state = 12; level = w / 2; break;
      default: level = w / 2; break;
    }
  } else if (v >= 0 && v <= 3) {
    s->state = 7;
    level = w / 2;
  } else if (v == 4) {
    s->state = 7;
    level = 0;
  }
  s->ramp = s->ramp <= 16 ? s->ramp + 1 : 16;
  s->hold = 40;
  s->volume = level * s->ramp / 12;
  return level;
}

void vx_snd_surface_idle(VxSndCarState* s, int32_t v, float slide, int32_t cond3) {
  static const int32_t k_state[5] = {10, 8, 9, 10, 12};
  if (cond3) s->state = v >= 0 && v <= 3 ? 11 : v == 4 ? 10 : 0;
  else s->state = v >= 0 && v <= 4 ? k_state[v] : 0;
  // A hold below 40 lets the next nonzero slide level take over at once, even if it is quieter
  // than this volume.
  s->hold = 1;
  // A slide of 10 gives 23; from about 27 on the volume stays at 64.
  const float vol = 2.3703704f * slide;
  s->volume = vol < 64.0f ? int32_t(vol) : 64;
}

void VxSndCarStep(VxCar* car) {
  const int32_t c = car->index;
  if (c < 0 || c >= VX_SND_CARS) return;
  VxSfxSource& engine = g_aVxSfxSource[2 * c];
  VxSfxSource& second = g_aVxSfxSource[2 * c + 1];
  const void* listener = listener_of(car);
  // Returns before the impact bytes are read, so pending events stay set, and only the engine
  // source is zeroed.
  if (g_VxX06909B4 || c >= g_vxSndCars || !listener) {
    engine.step = 0, engine.gain = 0;
    return;
  }
  VxSndCarState& st = g_aVxSndCar[c];
  const float* lp = cam_pos(listener);
  // Starts from the listener's present position; otherwise the first Doppler would see a leap from
  // the origin.
  if (!st.listener_set) memcpy(st.listener_prev, lp, sizeof st.listener_prev), st.listener_set = 1;
  // Once this car or a human car has finished, engine and surface sources keep their last values,
  // while impacts still play.
  const bool audible = !finished(car) && !human_finished();
  const float* pos = car->mat + 12;
  const float dop = VxSndDoppler(pos, car->prevPos, lp, st.listener_prev);
  float first, sec;
  int32_t dg;
  VxSndPan(pos, listener, &first, &sec, &dg, 0);

  // The factors make an rpm of 1400 at Doppler ratio 1 come out at 11000, which is pitch step 1.0.
  float m = dop * std::fabs(car->rpm) * 0.5f * 15.714286f;
  if (!(m >= 0.0f) || m > 100000.0f) m = 0.0f;
  // Car 0 alone decides this, but the source update then switches the row of every engine source.
  if (c == 0) g_vxSndTunnel = vx_car_node_covered(car) ? 11000 : 0;
  if (audible) {
    engine.step = vx_snd_step(m);
    engine.gain = vx_snd_gain_word(dg, first, sec);
  }
  const int32_t slide_level = car->slide[0] > car->slide[1] ? car->slide[0] : car->slide[1];
  // Forgets the state when the source has stopped or a slide (states 4..7) has ended, so that the
  // surface block below can choose afresh.
  if (second.step == 0 || (slide_level == 0 && st.state >= 4 && st.state <= 7)) st.state = st.volume = st.hold = 0;

  // Impact events: carried in bit 7 of their bytes, cleared once sounded.
  uint8_t* ev[8] = {&car->carHitByte, &car->body.impactByte, &car->body.landing, &car->effectBytes[0],
                    &car->effectBytes[1], &car->effectBytes[2], &car->effectBytes[3], &car->effectBytes[4]};
  // The first three are the knocks the car's pad feels before they are sounded.
  for (int32_t k = 0; k < 3; ++k) st.knock[k] = *ev[k] & 0x80 ? *ev[k] : 0;
  lu_rumble_knocks(car);
  // Stops before the eighth byte, which drives a held sound and is handled after the loop.
  for (int32_t k = 0; k < 7; ++k) {
    const uint8_t b = *ev[k];
    if (!(b & 0x80)) continue;
    *ev[k] = 0;
    VxSndPan(pos, listener, &first, &sec, &dg, 0);
    const uint32_t gain = vx_snd_gain_word(dg, first, sec);
    int32_t row;
    switch (k) {
      // Bit 7 is part of the level, so pending bytes run from 128 to 255: 150 plays row 17, 200
      // row 16 and 220 row 1.
      case 0: row = impact_row(b, 17, 16, 1); break;
      case 1: row = impact_row(b, 19, 18, 2); break;
      case 2: row = 3; break;
      default: row = 20 + (k - 3); break;
    }
    // Uses column 0 for every car, so a new hit in the same row restarts that voice.
    VxSub10072AF0(row, gain);
    if (k == 0) VxFfbSetDurationShort(), VxFfbCommitDuration();
    if (k == 1) VxFfbCommitDuration(), VxFfbSetDurationShort();
  }
  if (*ev[7] & 0x80) {
    *ev[7] = 0;
    VxSndPan(pos, listener, &first, &sec, &dg, 0);
    const uint32_t gain = vx_snd_gain_word(dg, first, sec);
    // The loop starts on the first step with the bit set; later steps only adjust its gain. The
    // byte is cleared each time, so a step without a new bit stops the sound.
    if (st.horn) {
      VxWrap_10072B80(24, c, gain);
    } else {
      VxWrap_10072B10(24, c, gain);
      if (dop >= 0.0f) VxSndSetVolumePairF(24, c, dop * 22050.0f);
      st.horn = 1;
    }
  } else if (st.horn) {
    VxSndRowStop(24, c);
    st.horn = 0;
  }

  // The surface sound.
  if (st.state == 0 || (st.state >= 4 && st.state <= 12)) {
    const bool air = car->wheel[0].contact == 0 && car->wheel[1].contact == 0 && car->wheel[2].contact == 0 &&
                     car->wheel[3].contact == 0;
    // 255 matches no surface case, so an airborne car gets no new sliding state and an idle state
    // of 0.
    const int32_t v = air ? 255 : (car->groundSurface & 0xFF);
    const int32_t w = slide_level;
    const bool prev_skid = st.prev >= 4 && st.prev <= 7;
    // A slide level takes over when it is louder than the present volume. A quieter one does so
    // only if hold is below 40, or if hold is 40 and the last step ended in a sliding state.
    if (w > st.volume || (w && (st.hold < 40 || (st.hold == 40 && prev_skid)))) {
      const int32_t before = st.state;
      vx_snd_surface_follow(&st, v, w, 0);
      // The rumble fires only when the state changes, so a long slide does not restart it each
      // step.
      const int32_t ticks = surface_pulse(st.state);
      if (ticks && st.state != before && c < vx_race_humans() && c < 2 && !g_vxRumblePulse[c].active)
        lu_rumble_start(c, ticks, 0, ticks);
    } else {
      // Makes the next slide fade in from the start again.
      st.ramp = 0;
      if (st.state == 0 || (st.state >= 8 && st.state <= 12)) vx_snd_surface_idle(&st, v, slide_length(car), 0);
    }
  }
  if (st.state) {
    float rate = dop * 11000.0f;
    if (!(rate >= 0.0f) || rate > 20000.0f) rate = 0.0f;
    // Restarts the voice only when the state changes; it begins silent and gets its gain just
    // below.
    if (c == 0 && st.state != st.prev && st.state >= 0 && st.state < VX_SFX_DESC) {
      const VxSfxDesc& d = g_aVxSfxDesc[st.state];
      VxSfxSrcPlaySilent(1, int32_t(d.row), int32_t(d.loop));
    }
    if (audible && c == 0) {
      g_aVxSfxSource[1].step = vx_snd_step(rate);
      // Volume 64 at distance gain 32 gives 64 * 32 / 128 = 16 before panning.
      g_aVxSfxSource[1].gain = vx_snd_gain_word(st.volume * dg / 128, first, sec);
    }
  } else if (c == 0) {
    g_aVxSfxSource[1].step = 0;
    g_aVxSfxSource[1].gain = 0;
  }
  // Saved last, since the tests and the Doppler above compare against the previous step's values.
  st.prev = st.state;
  memcpy(st.listener_prev, lp, sizeof st.listener_prev);
}

// ---- The nearest ambient sound ------------------------------------------------

void VxSndNearestReset(void) {
  memset(&g_VxSndNearest, 0, sizeof g_VxSndNearest);
  // Zero is a valid key and row, so "none" has to be set after the clearing.
  g_VxSndNearest.prev_key = g_VxSndNearest.prev_row = -1;
  VxSndNearestInvalidate();
  memset(g_aVxSndCar, 0, sizeof g_aVxSndCar);
}

// Needed before each round of offers: offers only ever lower the distance, so an old winner would
// otherwise shut out farther sounds.
void VxSndNearestInvalidate(void) {
  g_VxSndNearest.dist = 8589934592.0f;
  g_VxSndNearest.row = -1;
  g_VxSndNearest.key = -1;
}

void VxSndNearestOffer(int32_t key, int32_t row, int32_t volume, const float* pos, const void* listener, float base) {
  if (!pos || !listener) return;
  const float d = dist3(pos, cam_pos(listener));
  // On equal distances the earlier offer stays, and a NaN distance is refused.
  if (!(d < g_VxSndNearest.dist)) return;
  VxSndNearest& n = g_VxSndNearest;
  n.dist = d;
  memcpy(n.pos, pos, sizeof n.pos);
  // The pointer is read again by the commit, so the view has to live until then.
  n.listener = listener;
  n.row = row;
  n.key = key;
  n.volume = volume;
  n.base = base;
}

void VxSndNearestOfferDefault(int32_t key, const float* pos, const void* listener) {
  const int32_t t = g_Vx0B380C;
  if (t == 4 || t == 10) VxSndNearestOffer(key, 15, 384, pos, listener, 11000.0f);
}

void VxSndNearestOfferTrack(const float* pos, const void* listener) {
  const int32_t t = g_Vx0B380C;
  // Key -2 keeps the airplane apart from the emitter indices from 0 up and from -1 for none.
  if (t == 2 || t == 8) VxSndNearestOffer(-2, 0, 255, pos, listener, 22000.0f);
  else if (t == 4 || t == 10) VxSndNearestOffer(-2, 0, 255, pos, listener, 11000.0f);
}

void VxSndNearestOfferViews(void) {
  // The airplane's position is its track instance's translation, read only
  // while it flies and while the instance lies inside the track image.
  const float* plane = nullptr;
  if (g_vxRaceBeginAirplane > 0 && g_vxRaceBeginAirArmed)
    if (const uint8_t* inst = static_cast<const uint8_t*>(
            vx_trk_span(g_vxTrkHdr.inst + uint32_t(g_vxRaceBeginAirplane) * VX_TRK_INST, VX_TRK_INST, 4)))
      plane = reinterpret_cast<const float*>(inst + 48);
  const int32_t views = g_vxMode0AA8B4 < 0 ? 0 : g_vxMode0AA8B4 > 4 ? 4 : g_vxMode0AA8B4;
  const int32_t fx = g_vxRaceBeginFxCount < 0 ? 0 : g_vxRaceBeginFxCount > VX_RACE_FX ? VX_RACE_FX : g_vxRaceBeginFxCount;
  for (int32_t v = 0; v < views; ++v) {
    const int32_t k = g_aVxView[v].car;
    if (k < 0 || k >= 16 || !g_aVxRaceCar[k].camCur) continue;
    const void* cam = g_aVxRaceCar[k].camCur;
    if (plane) VxSndNearestOfferTrack(plane, cam);
    for (int32_t e = 0; e < fx; ++e) VxSndNearestOfferDefault(e, g_aVxRaceBeginFx[e], cam);
  }
}

void VxSndNearestCommit(void) {
  VxSndNearest& n = g_VxSndNearest;
  VxSfxSource& src = g_aVxSfxSource[3];
  if (g_vxSndCars <= 0) return;
  if (g_vxSfxLastUi >= 0) {
    // A UI sound still has source 3. When it ends, the previous key is dropped so that the ambient
    // voice is started anew.
    if (VxSndVoiceIsPlaying(3)) return;
    g_vxSfxLastUi = -1;
    n.prev_key = -1;
    n.first = 0;
  }
  if (n.key == -1 || !n.listener) {
    src.step = 0;
    src.gain = 0;
    return;
  }
  const float* lp = cam_pos(n.listener);
  // Doppler needs earlier positions of the same sound and the same listener, so playing waits for
  // a second commit in a row with both unchanged.
  if (n.key == n.prev_key && n.listener == n.prev_listener) {
    // A negative base only marks the narrower pan; its sign is removed, so -11000 at ratio 1 still
    // plays at 11000.
    const bool reversed = n.base < 0.0f;
    const float dop = VxSndDoppler(n.pos, n.prev_pos, lp, n.prev_lis_pos);
    const float rate = reversed ? -n.base * dop : n.base * dop;
    float first, second;
    int32_t dg;
    VxSndPan(n.pos, n.listener, &first, &second, &dg, reversed);
    const bool first_frame = n.first == 0;
    if (first_frame && n.row >= 0 && n.row < VX_SFX_DESC) {
      const VxSfxDesc& d = g_aVxSfxDesc[n.row];
      VxSfxSrcPlaySilent(3, int32_t(d.row), int32_t(d.loop));
      n.first = 1;
    }
    if (!human_finished()) {
      src.step = vx_snd_step(rate);
      // Volume 384 at distance gain 32 gives 48, halved to 24 on the first frame to soften the
      // start.
      int32_t vol = dg * n.volume / 256;
      if (first_frame) vol /= 2;
      src.gain = vx_snd_gain_word(vol, first, second) & 0x7FFF7FFFu;
    }
  } else {
    n.first = 0;
    // While the winner changes, the old sound drops to half. The mask removes the bit that the
    // shift moves from the left half into the right: 0x00210020 becomes 0x00100010.
    src.gain = (src.gain >> 1) & 0x7FFF7FFFu;
  }
  n.prev_key = n.key;
  n.prev_row = n.row;
  n.prev_listener = n.listener;
  memcpy(n.prev_pos, n.pos, sizeof n.prev_pos);
  memcpy(n.prev_lis_pos, lp, sizeof n.prev_lis_pos);
}

VX_NS_END
