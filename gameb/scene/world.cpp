// World entities, track-object animations and the weather recolouring.
#include "gameb/scene/world.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/track.h"
#include "gameb/render/render.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/scene.h"

// Sets up and resets the per-car records, plays the keyframe animations stored in the track image
// and rewrites display lists for the weather. An animation update finds the object's list, checks
// each record with anim_open, advances its time in anim_step and blends two keys into the output
// nodes; time, direction and search hint persist in the image itself. Recolouring edits the lists
// in place, steered by the weather flags in g_aVxEntRecs and by the switch g_value1441, which each
// completed walk clears.
VX_NS_BEGIN

VxCarCtl g_aVxEnts[16];
float g_VxK08F534, g_VxK08F52C, g_VxK08F530;
uint32_t g_VxDlTableA[6][4][2];
uint32_t DAT_100aa128[6][4][2];
uint32_t DAT_100aa1e8[6][4][2];
uint32_t DAT_100aa048[8];
int32_t g_value1441;

void VxEntInit(VxCarCtl* ctl) {
  ctl->effectA = ctl->effectB = nullptr;
  ctl->replaySrc = nullptr;  // effect C
  // The slot is the distance from the start of the array, so ctl must point into g_aVxEnts. Each
  // slot owns 6 bytes of pad data: slot 2 starts at byte 12.
  ctl->slot = int32_t(ctl - g_aVxEnts);
  ctl->pad = reinterpret_cast<uint8_t*>(g_aVxEntRecs) + 6 * ctl->slot;
}

void VxEntityBindAux(VxCar* car) {
  car->ctl = &g_aVxEnts[car - g_aVxRaceCar];
  static const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  memcpy(car->ribbonMat, ident, sizeof ident);
}

static void last_column(float* m) { m[3] = m[7] = m[11] = 0.0f, m[15] = 1.0f; }

void VxEntReset(VxCar* car) {
  last_column(car->mat);
  for (auto& w : car->wheelMat) last_column(w);
  VxCamView* views = reinterpret_cast<VxCamView*>(car->cam);
  for (int i = 0; i < 6; ++i) {
    if (i == 4) continue;  // +10744 is not one of the five views
    last_column(views[i].m);
    views[i].fov = 0.5235988f;
  }
  car->camCur = &views[0];
  VxEntSetVel(car, 0.0f, 0.0f, 0.0f);
  memset(&car->gatesPassed, 0, 8);
  car->lapsDone = 0;
  car->camSecond = nullptr;
  // Has to come before modelSlot is cleared, because the copy reads from that slot and does
  // nothing without one.
  VxEntModelCopy(car);
  car->modelSlot = nullptr;
}

void VxEntModelCopy(VxCar* car) {
  const uint8_t* m = reinterpret_cast<const uint8_t*>(car->modelSlot);
  if (!m) return;
  uint8_t* c = reinterpret_cast<uint8_t*>(car);
  memcpy(c + 3936, m + 152, 28);
  memcpy(c + 3964, m + 180, 20);
  // The bytes are sign-extended to words. The third word comes from the car's own settings, not
  // from the slot, so that the four can be written as one block.
  const int32_t words[4] = {int8_t(m[216]), int8_t(m[150]), car->settings[3], int8_t(m[151])};
  memcpy(c + 3984, words, sizeof words);
  memcpy(c + 872, m + 200, 16);
}

int32_t VxEntityCountActive(void) {
  int32_t n = 0;
  const int32_t cars = g_VxCarCount < 0 ? 0 : g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t i = 0; i < cars; ++i) n += g_aVxRaceCar[i].control != nullptr;
  return n;
}

void VxEntitySetIndex(VxCar* car, int32_t index) {
  car->altSet = index > 15;
  // Index 15 stays 15 in the first set; 17 becomes index 1 of the alternate set.
  car->modelIndex = index > 15 ? index - 16 : index;
}

// Animations. Every extent comes from the track image and is checked there.
namespace {

struct Anim {
  VxAnimRec* rec;
  const uint32_t* keys;
  uint8_t* nodes;
};

// A key is a 4-byte time, then three 16-bit values per node, then three 8-bit values per node: two
// nodes take 22 bytes.
uint32_t key_size(uint32_t n) { return 4 + 9 * n; }

const uint8_t* key_at(const Anim& a, uint32_t i) {
  return static_cast<const uint8_t*>(vx_trk_span(a.keys[i], key_size(a.rec->nodeCount), 4));
}

// The animation list of an object: count and handles, or null.
const uint32_t* anim_list(const void* object, uint32_t* count) {
  uint32_t h;
  memcpy(&h, static_cast<const uint8_t*>(object) + 4, 4);
  *count = 0;
  if (!h) return nullptr;
  const uint32_t* n = vx_trk_at<uint32_t>(h);
  if (!n) return nullptr;
  const uint32_t* list = vx_trk_at<uint32_t>(h + 4, *n);
  if (list) *count = *n;
  return list;
}

// The record, its keys and its nodes when they all lie in the image and the
// record is sound; else false.
bool anim_open(uint32_t h, Anim* a) {
  a->rec = const_cast<VxAnimRec*>(vx_trk_at<VxAnimRec>(h));
  if (!a->rec) return false;
  const VxAnimRec& r = *a->rec;
  // Written as a negated comparison so that a NaN time fails as well.
  if (!(r.t1 > r.t0) || r.keyCount == 0 || r.hint >= r.keyCount) return false;
  a->keys = vx_trk_at<uint32_t>(h + sizeof(VxAnimRec), r.keyCount);
  a->nodes = static_cast<uint8_t*>(const_cast<void*>(vx_trk_span(r.nodes, uint64_t(r.nodeCount) * 32, 4)));
  if (!a->keys || !a->nodes) return false;
  // Checking each key here is what lets the evaluation below use key_at without testing for null.
  for (uint32_t i = 0; i < r.keyCount; ++i)
    if (!key_at(*a, i)) return false;
  return true;
}

void anim_output(const Anim& a, const uint8_t* prev, const uint8_t* next, float m) {
  const uint32_t n = a.rec->nodeCount;
  // The weight is fixed point with 4096 as a whole step: from 100 to 200 with b 1024 the result is
  // 125. Node floats 3 and 4 are left as they are.
  const int32_t b = int32_t(m * g_VxK08F52C);
  for (uint32_t k = 0; k < n; ++k) {
    float* node = reinterpret_cast<float*>(a.nodes + 32 * k);
    for (int i = 0; i < 3; ++i) {
      int16_t pa, na;
      memcpy(&pa, prev + 4 + 6 * k + 2 * i, 2);
      memcpy(&na, next + 4 + 6 * k + 2 * i, 2);
      node[i] = float(int16_t(pa + ((b * (na - pa)) >> 12)));
      const int8_t pb = int8_t(prev[4 + 6 * n + 3 * k + i]), nb = int8_t(next[4 + 6 * n + 3 * k + i]);
      node[5 + i] = g_VxK08F530 * float(int8_t(pb + ((b * (nb - pb)) >> 12)));
    }
  }
}

float key_time(const uint8_t* key) {
  float t;
  memcpy(&t, key, 4);
  return t;
}

void anim_eval(const Anim& a) {
  VxAnimRec& r = *a.rec;
  const uint32_t K = r.keyCount;
  uint32_t next = r.hint;
  if (next < K) {
    while (next < K && key_time(key_at(a, next)) <= r.time) ++next;
    if (next >= K) next = K - 1;
  } else {
    next = K - 1;
  }
  const uint32_t prev = next ? next - 1 : 0;
  r.hint = uint16_t(next);
  const uint8_t *p = key_at(a, prev), *q = key_at(a, next);
  const float span = key_time(q) - key_time(p);
  anim_output(a, p, q, span > 0.0f ? (r.time - key_time(p)) / span : 0.0f);
}

void anim_hold(const Anim& a, uint32_t key) { anim_output(a, key_at(a, key), key_at(a, key), 0.0f); }

// time -= step while time > limit, in one go: a time from the file may lie
// any number of periods past the end (or beyond float precision of them).
void wrap_down(float* time, float limit, float step) {
  if (!(*time > limit)) return;
  // With time 25, limit 10 and step 4, four steps come off at once and leave 9. The clamp below
  // catches what rounding leaves above the limit.
  if (step > 0.0f) *time = float(double(*time) - double(step) * (std::floor((double(*time) - limit) / step) + 1.0));
  if (*time > limit) *time = limit;
}

void anim_step(const Anim& a) {
  VxAnimRec& r = *a.rec;
  const float s = g_vxRaceFlyStep;
  if (r.flags & VX_ANIM_BACK) {
    r.time -= s;
    if (r.time >= r.t0) {
      if (r.time < r.t1) anim_eval(a);
      return;
    }
    // Without the loop flag a backward run ends here, and the nodes keep their last output.
    if (!(r.flags & VX_ANIM_LOOP)) return;
    r.time = r.t0 * g_VxK08F514 - r.time;
    r.flags = uint16_t(r.flags & ~VX_ANIM_BACK);
    r.hint = 0;
    anim_eval(a);
    return;
  }
  r.time += s;
  if (r.time < r.t0) return anim_hold(a, 0);
  if (r.time < r.t1) return anim_eval(a);
  if (!(r.flags & VX_ANIM_LOOP)) return anim_hold(a, r.keyCount - 1);
  const float d = r.t1 - r.t0;
  // A plain loop wraps to at most one length past t1 and then takes that length off. From 0 to 10,
  // a time of 35 wraps to 15 and ends at 5.
  float limit = r.t1 + d, step = d;
  if (r.flags & VX_ANIM_PINGPONG) {
    const float h = d * g_VxK08F514;
    limit = r.t1 + h, step = h;
    wrap_down(&r.time, limit, step);
    if (r.time <= r.t1 + h - h * g_VxK08F534) {
      r.time = r.t1 * g_VxK08F514 - r.time;
      r.flags = uint16_t(r.flags | VX_ANIM_BACK);
      r.hint = 0;
      return anim_eval(a);
    }
  }
  wrap_down(&r.time, limit, step);
  r.time -= d;
  r.hint = 0;
  anim_eval(a);
}

}  // namespace

int32_t VxAnimCheck(const void* object) {
  uint32_t h;
  memcpy(&h, static_cast<const uint8_t*>(object) + 4, 4);
  if (!h) return 1;
  uint32_t n;
  const uint32_t* list = anim_list(object, &n);
  if (!list) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    Anim a;
    if (!anim_open(list[i], &a)) return 0;
  }
  return 1;
}

// A bit in both masks ends up cleared. Records are changed without the checks of anim_open, as
// long as they lie in the image.
void VxAnimFlagsApply(void* object, uint16_t set, uint16_t clear) {
  uint32_t n;
  const uint32_t* list = anim_list(object, &n);
  for (uint32_t i = 0; list && i < n; ++i)
    if (VxAnimRec* r = const_cast<VxAnimRec*>(vx_trk_at<VxAnimRec>(list[i])))
      r->flags = uint16_t((r->flags | set) & ~clear);
}

// The three setters leave the backward bit alone, so a record caught on its way back first runs
// down to t0 and only then stops or turns forward.
void VxAnimSetOnce(void* object) { VxAnimFlagsApply(object, 0, VX_ANIM_LOOP | VX_ANIM_PINGPONG); }
void VxAnimSetLoop(void* object) { VxAnimFlagsApply(object, VX_ANIM_LOOP, VX_ANIM_PINGPONG); }
void VxAnimSetPingPong(void* object) { VxAnimFlagsApply(object, VX_ANIM_LOOP | VX_ANIM_PINGPONG, 0); }

void VxAnimUpdate(void* object) {
  uint32_t n;
  const uint32_t* list = anim_list(object, &n);
  for (uint32_t i = 0; list && i < n; ++i) {
    Anim a;
    if (anim_open(list[i], &a)) anim_step(a);
  }
}

// Recolouring. Weather flags: base F, kind 4 (G1), kind 3 (G3), kind 2 (G2).
bool VxDlRecolor(uint32_t* list, const uint32_t (*table)[4][2]) {
  if (!list) return false;
  const bool F = g_aVxEntRecs[30], G1 = g_aVxEntRecs[31], G3 = g_aVxEntRecs[32], G2 = g_aVxEntRecs[33];
  const bool plain = !G1 && !G2;
  // Picks the table column 1 to 3: 1 with neither F nor kinds 4 or 2, 2 with one of the two
  // conditions, 3 with both.
  const int mode = 1 + (F ? 1 : 0) + (plain ? 0 : 1);
  bool trim = false, trigger = false;
  // The walk stays inside display-list memory: a list with no end command
  // stops where its block ends.
  for (uint32_t* c = list; vx_dl_room(c, 8) && (c[0] >> 24) != 0xB8; c += 2) {
    switch (c[0] >> 24) {
      case 0xB9:
        for (int e = 0; e < 6; ++e) {
          // Only the match pair in column 0 is compared, so a command already rewritten is changed
          // again only if its new value is itself a match. The first hit ends the search.
          if (c[0] != table[e][0][0] || c[1] != table[e][0][1]) continue;
          c[0] = table[e][mode][0], c[1] = table[e][mode][1];
          trim |= e >= 3;
          break;
        }
        break;
      case 0xFC: {
        const uint32_t* k = DAT_100aa048;
        if (plain && c[0] == k[0] && c[1] == k[1]) c[0] = k[2], c[1] = k[3];
        // The trigger holds for the colour commands that follow, until the next combine command is
        // judged.
        if (G3 && g_value1441) trigger = (c[0] == k[4] && c[1] == k[5]) || (c[0] == k[6] && c[1] == k[7]);
        break;
      }
      case 0xFA:
        if (trigger && G3) c[1] = 0x60789000u;
        break;
      case 0xFB:
        if (trigger && G3) c[1] = 0x8C9CA800u;
        break;
    }
  }
  // The switch serves one list; a caller that wants the colour swap has to set it again before the
  // next.
  g_value1441 = 0;
  return trim;
}

static void recolor_handles(const uint8_t* slot, uint32_t off, int n, const uint32_t (*table)[4][2]) {
  for (int i = 0; i < n; ++i) {
    uint32_t h;
    memcpy(&h, slot + off + 4 * i, 4);
    if (h) VxDlRecolor(static_cast<uint32_t*>(vx_ptr32(h)), table);
  }
}

void VxEntGfxRebindAll(void) {
  g_value1441 = 0;
  const int32_t cars = g_VxCarCount < 0 ? 0 : g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t i = 0; i < cars; ++i) {
    const VxCar& car = g_aVxRaceCar[i];
    const uint8_t* slot = reinterpret_cast<const uint8_t*>(car.modelSlot);
    if (!slot) continue;
    // Cars with control byte 2 use their own tables, one for the 30 handles and another for the 9.
    // Zero handles are skipped.
    const bool alt = car.ctlByte == 2;
    recolor_handles(slot, 32792, 30, alt ? DAT_100aa128 : g_VxDlTableA);
    recolor_handles(slot, 32956, 9, alt ? DAT_100aa1e8 : g_VxDlTableA);
  }
  if (DAT_10b73534) DAT_10b73534();
}

VX_NS_END
