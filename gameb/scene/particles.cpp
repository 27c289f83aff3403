// Particles and weather, stepped once per race tick.
#include "gameb/scene/particles.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/runtime.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/scene.h"

// Ages and spawns sprite particles and moves a box of weather particles. VxPfxTick steps the live
// lists first and then lets each driver's car add records, so a new puff keeps its spawn state
// until the next tick. Records pass by index between one free list and three live lists, and
// nothing is allocated. VxWeatherStepParticles advances the wind before anything else, and the
// drift it leaves behind also pushes the sprite particles. The weather kind picks the work: 0 and
// 1 run dust, 2 runs rain and lightning, 3 runs exhaust and snow.
VX_NS_BEGIN

VxPfxRec g_aPfxRec[VX_PFX_RECS];
uint16_t g_iPfxFree, g_iPfxHeadB0, g_iPfxHeadAC, g_iPfxHeadB4;
float g_vxPfxRecip, g_vxPfxCell, g_vxLightRate, g_vxLightEnd, g_vxWxLimit, g_vxWxLimitK;
float g_vxSnowFall, g_vxSnowJitter, g_vxSnowJK, g_vxSnowJK2, g_vxWxScale;
int16_t g_aVxWxPart[2][VX_WX_PARTS][3];
float g_aVxWxCentre[2][3], g_aVxWxWind[2][3];
float g_vxWindAngle, g_vxWindStrength = 0.75f, g_aVxWindDrift[2];
float g_vxLightningTimer;
// The lightning counter (-1 idle) and its strike point.
int32_t g_vxLightningCount = -1;
float g_aVxLightningPos[3];

namespace {

constexpr float kPfx19_62 = 19.62f, kPfx0_7 = 0.7f, kPfx5_7375 = 5.7375f, kPfx102 = 102.0f, kPfxNeg30 = -30.0f,
                kPfxNeg0_8 = -0.8f, kTwoPi = 6.2831853f;

bool s_pfx_started, s_wx_started;
// Snow's per-view jitter countdowns and signs for x and y.
int32_t s_jit_count[2][2];
int32_t s_jit_sign[2][2] = {{1, 1}, {1, 1}};

float step(void) { return g_vxRaceFlyStep; }
float frand(void) { return float(vx_rand()) / 32768.0f; }

float* scene_f(VxCar* car, int32_t off) { return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(car) + off); }
const float* row(const VxCar* car, int i) { return car->mat + 4 * i; }

// Clamps before converting, because an out-of-range float to integer cast is undefined. A NaN
// fails both tests and gives 0.
uint8_t to_u8(float v) { return v >= 255.0f ? 255 : v > 0.0f ? uint8_t(v) : 0; }

// Takes a free record onto the list at head; 0 when none is free.
uint16_t take(uint16_t* head) {
  const uint16_t i = g_iPfxFree;
  // Index 0 means the pool is empty, so callers must test the result before they touch a record.
  if (i == 0 || i >= VX_PFX_RECS) return 0;
  g_iPfxFree = g_aPfxRec[i].next;
  g_aPfxRec[i].next = *head;
  *head = i;
  return i;
}

// Steps one list; dust records fall and grow, exhaust records only grow.
void step_list(uint16_t* head, bool dust) {
  const float t = step();
  uint16_t* link = head;
  // link points at the index that leads to the current record, either the head or the previous
  // record's next, so unlinking needs no special case for the first one. The guard ends the walk
  // if the links form a loop.
  for (int guard = 0; *link && *link < VX_PFX_RECS && guard < VX_PFX_RECS; ++guard) {
    const uint16_t i = *link;
    VxPfxRec& p = g_aPfxRec[i];
    // r is the fade: it scales the particle's own velocity here and decides its expiry below. It
    // uses the alpha of the previous step, before a is recomputed.
    const float r = g_vxPfxRecip * float(p.a) * float(p.b);
    // The drift already contains the time step from VxWeatherStepWind, so only the velocity is
    // multiplied by t.
    p.pos[0] += g_aVxWindDrift[0] + p.vel[0] * r * t;
    p.pos[1] += g_aVxWindDrift[1] + p.vel[1] * r * t;
    // Subtracting the negative constant makes every particle rise by 0.8 x t on top of its own
    // motion.
    p.pos[2] += t * (r * p.vel[2] - kPfxNeg0_8);
    if (dust) {
      p.vel[2] -= kPfx19_62 * t;
      p.size += kPfx0_7 * t;
      // Alpha falls as the puff grows: size 0.4 gives 255 and size 1.0 gives 102. This replaces
      // the spawn alpha at the first step.
      p.a = to_u8(kPfx102 / p.size);
    } else {
      p.size += 0.3f * t;
      // Falls with the square of the size: 0.15 gives 255 and 0.3 gives 63.
      p.a = to_u8(kPfx5_7375 / (p.size * p.size));
    }
    if (r < g_vxPfxCell || (dust && p.vel[2] < kPfxNeg30)) {
      *link = p.next;
      // The live list must be relinked before this line, since next is reused here for the free
      // list. link stays put, as it already leads to the following record.
      p.next = g_iPfxFree;
      g_iPfxFree = i;
    } else {
      link = &p.next;
    }
  }
}

}  // namespace

// A looped list returns 256, one more than the 255 usable records, so a caller can tell it from a
// full one.
int32_t vx_pfx_count(uint16_t head) {
  int32_t n = 0;
  for (uint16_t i = head; i && i < VX_PFX_RECS && n < VX_PFX_RECS; i = g_aPfxRec[i].next) ++n;
  return n;
}

void VxPfxReset(void) {
  // Chains 1 to 2 and so on up to 255, whose next is 0. Record 0 stays out because its index is
  // the end mark.
  for (int i = 1; i < VX_PFX_RECS; ++i) g_aPfxRec[i].next = uint16_t(i + 1 < VX_PFX_RECS ? i + 1 : 0);
  g_iPfxFree = 1, g_iPfxHeadB0 = g_iPfxHeadAC = g_iPfxHeadB4 = 0;
  for (int i = 0; i < 16; ++i) *scene_f(&g_aVxRaceCar[i], 4604) = 0.0f;
}

void VxPfxUpdateB0(void) { step_list(&g_iPfxHeadB0, false); }
void VxPfxUpdateB4AC(void) {
  step_list(&g_iPfxHeadB4, true);
  step_list(&g_iPfxHeadAC, true);
}

// Adds wheel dust. Each wheel has its own accumulator, which fills with speed and with the car's
// dust byte, and a puff is due when it passes 0.75.
void VxCarPfxSpawn(VxCar* car) {
  const uint8_t dust = reinterpret_cast<const uint8_t*>(car)[917];
  if (!dust || !(car->speed > 40.0f)) return;
  // Maps the order of the accumulators and wheelMat to the order of the wheel bodies. Use k for
  // the first two and kWheel[k] for the bodies.
  static const int kWheel[4] = {3, 1, 0, 2};  // bodies at +2600, +1480, +920, +2040
  const float* r0 = row(car, 0);
  const float* r1 = row(car, 1);
  const float* r2 = row(car, 2);
  for (int k = 0; k < 4; ++k) {
    float& acc = scene_f(car, 4620)[k];
    acc += (step() * 0.5f + car->speed * 0.000660066f) * float(dust) * 0.03f;
    if (acc <= 0.75f) continue;
    // Cleared before the contact and surface tests, so a wheel in the air loses its turn and has
    // to fill up again.
    acc = 0.0f;
    const VxRigidBody& w = car->wheel[kWheel[k]];
    if (!w.contact || w.surface < 1 || w.surface > 3) continue;
    // Surface 3 has its own list because the two dust lists are drawn in different colours.
    const uint16_t i = take(w.surface == 3 ? &g_iPfxHeadB4 : &g_iPfxHeadAC);
    if (!i) continue;
    VxPfxRec& p = g_aPfxRec[i];
    // Grows from 0.44 at speed 40 towards 1, for example 0.5 at speed 50. It scales both the
    // velocity and the b part of the alpha.
    const float f = 1.0f - 50.0f / (car->speed + 50.0f);
    const float c1 = k < 2 ? 0.25f : 2.0f, c2 = k == 0 ? 0.5f : k == 1 ? -0.5f : 0.0f;
    for (int a = 0; a < 3; ++a) p.vel[a] = (0.2f * car->velCopy[a] + c1 * r2[a] + c2 * r1[a] - r0[a]) * f;
    const float* wm = car->wheelMat[k];
    float at[3] = {wm[12] - r0[0], wm[13] - r0[1], wm[14] - r0[2] + car->heightOffset * 0.5f};
    float* last_xy = scene_f(car, 4636 + 12 * k);
    float* last_z = scene_f(car, 4644 + 12 * k);
    const float last[3] = {last_xy[0], last_xy[1], *last_z};
    memcpy(p.pos, at, sizeof at);
    const float dx = last[0] - at[0], dy = last[1] - at[1], dz = last[2] - at[2];
    // Within 16 units of the last puff, the new one is put at a random point on the line between
    // them, which fills the gaps at speed. Squaring the random number favours the wheel: 0.5 moves
    // it only a quarter of the way back. After a longer gap it stays at the wheel.
    if (dx * dx + dy * dy + dz * dz < 256.0f) {
      const float r = frand(), m = r * r;
      p.pos[0] += m * dx, p.pos[1] += m * dy, p.pos[2] += m * dz;
    }
    last_xy[0] = at[0], last_xy[1] = at[1], *last_z = at[2];
    p.size = 0.4f, p.a = 25, p.b = to_u8(f * 167.3f + 16.0f);
  }
}

// Adds an exhaust puff each time the accumulator passes 0.25. At rpm 0 it gains 1 to 1.125 per
// unit of step time, and rpm 1000 adds 1 more.
void VxCarSub9020(VxCar* car) {
  float& acc = *scene_f(car, 4604);
  acc += step() * (float(vx_rand() & 0x1FFF) / 65536.0f + car->rpm * 0.001f + 1.0f);
  if (!(acc > 0.25f)) return;
  const uint16_t i = take(&g_iPfxHeadB0);
  // The accumulator is kept when the pool is empty, so the puff comes as soon as a record is free.
  if (!i) return;
  acc = 0.0f;
  VxPfxRec& p = g_aPfxRec[i];
  const float* r0 = row(car, 0);
  const float* r1 = row(car, 1);
  const float* r2 = row(car, 2);
  const float* m = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(car) + 192);
  float* last = scene_f(car, 4608);
  const float r = frand(), q = r * r;
  for (int a = 0; a < 3; ++a) {
    p.vel[a] = r0[a] * (-1.5f - car->rpm * 0.001f);
    const float at = m[12 + a] - r0[a] + 0.2f * r2[a] + 0.2f * r1[a];
    p.pos[a] = at + q * (last[a] - at);
    last[a] = at;
  }
  const float factor = car->rpm * 0.0001f + 1.0f;
  const float v = std::sqrt(car->velCopy[0] * car->velCopy[0] + car->velCopy[1] * car->velCopy[1] +
                            car->velCopy[2] * car->velCopy[2]);
  // Only the first step sees this alpha, since step_list then derives it from the size. At rpm 0 a
  // standing car gives 255, and one moving at 4 gives 51.
  p.size = factor * 0.15f, p.a = to_u8(255.0f / (factor + v)), p.b = 255;
}

void VxPfxTick(void) {
  if (!s_pfx_started) s_pfx_started = true, VxPfxReset();
  const int32_t kind = vx_weather_kind();
  if (kind == 3) VxPfxUpdateB0();
  if (kind <= 1) VxPfxUpdateB4AC();
  const int32_t n = g_vxRaceNDriver < 20 ? g_vxRaceNDriver : 20;
  for (int d = 0; d < n; ++d) {
    VxCar* car = g_aVxRaceDriver[d].car;
    if (!car) continue;
    if (kind == 3) VxCarSub9020(car);
    if (kind <= 1) VxCarPfxSpawn(car);
    VxCarWheelFx(car);
  }
}

// Writes VX_PFX_STATE bytes, which state must have room for. VxRecHdrLatch_10010F80 relies on this
// order of heads and on the records starting at byte 8.
void VxPfxSaveState(uint8_t* state) {
  const uint16_t heads[4] = {g_iPfxFree, g_iPfxHeadB0, g_iPfxHeadAC, g_iPfxHeadB4};
  memcpy(state, heads, sizeof heads);
  memcpy(state + 8, g_aPfxRec, sizeof g_aPfxRec);
}

void VxWeatherStepWind(void) {
  const float t = step();
  g_vxWindAngle += t * (float(vx_rand()) / 16384.0f - 1.0f);
  g_vxWindAngle = std::fmod(g_vxWindAngle, kTwoPi);
  // fmod keeps the sign of its input, so a negative angle is moved up into 0 to 2 pi.
  if (g_vxWindAngle < 0.0f) g_vxWindAngle += kTwoPi;
  g_vxWindStrength += t * (float(vx_rand()) / 16384.0f - 1.0f);
  g_vxWindStrength = g_vxWindStrength < 0.5f ? 0.5f : g_vxWindStrength > 1.0f ? 1.0f : g_vxWindStrength;
  g_aVxWindDrift[0] = t * g_vxWindStrength * std::cos(g_vxWindAngle);
  g_aVxWindDrift[1] = t * g_vxWindStrength * std::sin(g_vxWindAngle);
}

// Runs one strike at a time. While idle, a strike starts when the masked random bits are all 0,
// which is 128 values in 32768. The counter then goes 3, 2, 1, 0, and only after that is the timer
// tested, so the fourth tick after the start is the earliest return to -1.
void VxWeatherStepLightning(void) {
  if (g_vxLightningCount == -1) {
    if ((vx_rand() & 0xFF80) != 0) return;
    g_vxLightningTimer = 0.0f, g_vxLightningCount = 3;
    g_aVxLightningPos[0] = float(vx_rand() & 2047), g_aVxLightningPos[1] = float(vx_rand() & 2047);
    float low;
    memcpy(&low, reinterpret_cast<const uint8_t*>(&g_vxTrkHdr) + 56, 4);
    g_aVxLightningPos[2] = low;
    return;
  }
  g_vxLightningTimer -= step() * g_vxLightRate;
  if (g_vxLightningCount > 0) {
    --g_vxLightningCount;
  } else if (g_vxLightningTimer > g_vxLightEnd) {
    g_vxLightningCount = -1;
  }
}

void VxWeatherRandomiseParticles(void) {
  for (auto& view : g_aVxWxPart)
    for (auto& p : view)
      for (int16_t& c : p) c = int16_t(vx_rand() * 2 - 32768);
}

void VxWeatherStepParticles(void) {
  VxWeatherStepWind();
  const int32_t kind = vx_weather_kind();
  if (kind == 2) VxWeatherStepLightning();
  // Two views share the one particle budget, 256 each. VxEnvEmit must split it the same way.
  const int32_t views = g_vxMode0AA8B4 == 2 ? 2 : 1, per = VX_WX_PARTS / views;
  float centre[2][3] = {};
  for (int v = 0; v < views; ++v) {
    const VxCamView* cam = static_cast<const VxCamView*>(g_aVxRaceCar[v].camCur);
    if (!cam) continue;
    for (int a = 0; a < 3; ++a) centre[v][a] = cam->m[12 + a] + 3.0f * cam->m[a];
  }
  if (!s_wx_started) {
    s_wx_started = true;
    VxWeatherRandomiseParticles();
    // Seeding the stored centres makes the first displacement 0.
    memcpy(g_aVxWxCentre, centre, sizeof centre);
  }
  // The last centres follow the eyes every tick, in every weather, so that
  // a box never jumps by a distance gathered over earlier ticks.
  float last[2][3];
  memcpy(last, g_aVxWxCentre, sizeof last);
  for (int v = 0; v < views; ++v) memcpy(g_aVxWxCentre[v], centre[v], sizeof centre[v]);
  if (kind != 2 && kind != 3) return;
  const float t = step();
  for (int v = 0; v < views; ++v) {
    float d[3];
    for (int a = 0; a < 3; ++a) d[a] = centre[v][a] - last[v][a];
    // A step of 0 leaves the box's motion unlimited rather than divided by.
    if (t > 0.0f) {
      const float sp = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / t;
      if (sp > g_vxWxLimit) {
        // Above the limit the speed grows only with its square root: the scaled speed is
        // g_vxWxLimit x sqrt(g_vxWxLimitK x sp).
        const float s = g_vxWxLimit * std::sqrt(g_vxWxLimitK * sp) / sp;
        for (float& c : d) c *= s;
      }
    }
    float e = 0.0f, f = 0.0f;
    if (kind == 3) {
      d[2] -= t * g_vxSnowFall;
      e = g_vxSnowJitter * t * (g_vxSnowJK * frand() - g_vxSnowJK2);
      f = g_vxSnowJitter * t * (g_vxSnowJK * frand() - g_vxSnowJK2);
    } else {
      g_aVxWxWind[v][0] = t * g_vxWindStrength * std::cos(g_vxWindAngle);
      g_aVxWxWind[v][1] = t * g_vxWindStrength * std::sin(g_vxWindAngle);
      g_aVxWxWind[v][2] = 2.0f * t;
      d[2] += 2.0f * t;
      d[0] += g_aVxWxWind[v][0], d[1] += g_aVxWxWind[v][1];
    }
    const float h = g_vxWxScale;
    const int32_t jx = int32_t(f * h), jy = int32_t(e * h);
    for (int j = 0; j < per; ++j) {
      int16_t* p = g_aVxWxPart[v][j];
      int32_t dx = int32_t(h * d[0]), dy = int32_t(h * d[1]);
      const int32_t dz = int32_t(h * d[2]);
      if (kind == 3) {
        int32_t* jd[2] = {&dx, &dy};
        const int32_t jit[2] = {jx, jy};
        for (int a = 0; a < 2; ++a) {
          // The countdown is shared by all particles of a view and runs across ticks. A count of 3
          // skips three particles and nudges the fourth, with the sign flipped each time, so
          // neighbours do not sway together.
          if (--s_jit_count[v][a] >= 0) continue;
          s_jit_sign[v][a] = -s_jit_sign[v][a];
          s_jit_count[v][a] = vx_rand() & 15;
          *jd[a] += s_jit_sign[v][a] * jit[a];
        }
      }
      // Unsigned 16-bit sums wrap, which is what makes the box endless: 32767 plus 2 becomes
      // -32767, and the particle comes back on the opposite side.
      p[0] = int16_t(uint16_t(p[0]) + uint16_t(dx));
      p[1] = int16_t(uint16_t(p[1]) + uint16_t(dy));
      p[2] = int16_t(uint16_t(p[2]) + uint16_t(dz));
    }
  }
}

VX_NS_END
