// Ranking and car slot sharing.
#include "gamea/race/vx_rank.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_model.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_path.h"
#include "gamea/race/vx_reset.h"

#include <cstring>

// Ranks the racing entities by progress and lends the few AI cars to the many AI entities. An
// entity with a car has its live state in the car, and one without keeps it in its own record, so
// a reader must first test e->car. VxCarSlotSwap sorts entities by closeness to a human car, then
// for each group takes cars from far or finished entities and gives them to the nearest ones
// without. The links e->car and c->entity must change together.
HLV_BEGIN

namespace {

// The key has to stay first, because VxRankCmpKey reads a float from the start of the item.
struct item {
  f32 key;
  s32 ent;
};
static_assert(sizeof(item) == 8);

// Compared with a near_key result, which holds a squared gap: about 283 units along the track are
// enough to exceed it, whatever the straight distance.
constexpr f32 kFar = 80000.0f;

s32 entities() { return VxRaceEntities(); }
s32 humans() { return VxRaceHumans(); }
bool done(const VxEntity* e) { return (e->flags & VX_ENT_DONE) != 0; }
bool faded_out(const VxVehicle* c) { return c->fade == 2 && c->opacity == 0.0f; }

// Distance key of a place on the course from the car: straight distance
// plus the square of the along-track gap, brought within half a lap.
f32 near_key(const VxVehicle* car, const f32* pos, f32 progress, s32 laps, f32 L) {
  // Example with equal lap counts and L = 1000: progress 50 against 950 gives -900, which becomes
  // 100 by adding a lap, so the key is the distance plus 10000. Only one lap is corrected, so cars
  // several laps apart stay far.
  f32 d = (car->progress - progress) + L * f32(laps - car->lap_count);
  if (d > L * 0.5f) d -= L;
  else if (d < -L * 0.5f) d += L;
  return VxVec3Dist(car->mat + 12, pos) + d * d;
}

// Must run before the links are cut, as the car's values are lost to the entity once another one
// takes the slot.
void save_state(VxEntity* e, const VxVehicle* c) {
  memcpy(e->pos, c->mat + 12, 12);
  memcpy(e->prev_pos, c->prev_pos, 12);
  memcpy(e->vel, c->vel, 12);
  e->speed = c->hud_speed;
  e->path = c->path;
  e->node = c->node;
  e->lap_time = c->lap_time;
  e->best_lap = c->best_lap;
  e->race_time = c->race_time;
  e->time_left = c->time_left;
  e->laps = c->laps;
  e->lap_count = c->lap_count;
  e->gate_max = c->gate_max;
  e->gate = c->gate;
  e->distance = c->progress;
  e->place = c->place;
}

// The counterpart of save_state, except for pos and prev_pos, which acquire sets itself after the
// physics set-up.
void restore_state(VxVehicle* c, const VxEntity* e) {
  memcpy(c->vel, e->vel, 12);
  c->hud_speed = e->speed;
  c->path = e->path;
  c->node = e->node;
  c->lap_time = e->lap_time;
  c->best_lap = e->best_lap;
  c->race_time = e->race_time;
  c->time_left = e->time_left;
  c->laps = e->laps;
  c->lap_count = e->lap_count;
  c->gate_max = e->gate_max;
  c->gate = e->gate;
  c->progress = e->distance;
  c->place = e->place;
}

// The caller makes sure that freed has room. The hold time stays with the car, so the next entity
// to take it cannot lose it by distance until hold_off is back to zero.
void give_up(VxEntity* e, VxVehicle* c, f32 key, VxVehicle** freed, s32* nfreed) {
  hlv_print("enemy %d loses slot %d (dist=%f)\n", e->index, c->index, double(key));
  save_state(e, c);
  hlv_print("saving lap (%d/%d) and gate (%d/%d)\n", e->laps, e->lap_count, e->gate, e->gate_max);
  freed[(*nfreed)++] = c;
  e->car = 0;
  c->entity = 0;
  c->hold_off = VX_SLOT_HOLD;
}

// The car faces along the entity's path at its node.
void orient(VxVehicle* c, const VxEntity* e, f32* fwd) {
  f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  memcpy(m + 12, c->mat + 12, 12);
  VxPathRef p;
  // Without a usable path or node the car faces along +x with the identity matrix.
  if (VxPathOpen(e->path, &p) && e->node >= 0 && e->node < p.count) {
    f32 c0[3], c1[3], a0[3], b0[3], a1[3], b1[3], s0[3], s1[3], side[3], up[3];
    VxPathCentre(p, e->node, c0);
    VxPathCentre(p, e->node + 1, c1);
    VxVec3Direction(fwd, c0, c1);
    VxPathEdgeA(p, e->node, a0);
    VxPathEdgeB(p, e->node, b0);
    VxPathEdgeA(p, e->node + 1, a1);
    VxPathEdgeB(p, e->node + 1, b1);
    VxVec3Sub(s0, a0, b0);
    VxVec3Sub(s1, a1, b1);
    VxVec3Lerp(side, s0, s1, 0.5f);
    // The averaged edge vector need not be square to the direction of travel. Up is made from
    // both, then side again from up and forward, which leaves three perpendicular axes for the
    // matrix.
    VxVec3Cross(up, fwd, side);
    VxVec3Normalise(up);
    VxVec3Cross(side, up, fwd);
    VxVec3Normalise(side);
    memcpy(m, fwd, 12);
    memcpy(m + 4, side, 12);
    memcpy(m + 8, up, 12);
  } else {
    fwd[0] = 1.0f;
    fwd[1] = fwd[2] = 0.0f;
  }
  memcpy(c->track_dir, fwd, 12);
  VxCarPlaceAt(c, m);
}

// The order matters: the saved state and links come first, then the physics set-up, then position
// and heading. The caller must pass a free car and an entity without one.
void acquire(VxEntity* e, VxVehicle* c) {
  hlv_print("enemy %d acquires slot %d\n", e->index, c->index);
  restore_state(c, e);
  hlv_print("restoring lap (%d/%d) and gate (%d/%d)\n", c->laps, c->lap_count, c->gate, c->gate_max);
  e->car = hlv_addr32(c);
  c->entity = hlv_addr32(e);
  c->fade = 0;
  c->opacity = 1.0f;
  c->cam_cut = 1;
  VxCarPhysInit(c);
  VxAiLaneSetup(c);
  memcpy(c->prev_pos, e->prev_pos, 12);
  // Set slightly above the saved height. This precedes orient, which takes the position from the
  // car's matrix.
  VxCarSetPos(c, e->pos[0], e->pos[1], e->pos[2] + 0.1f);
  memcpy(c->rgb, e->rgb, 3);
  // The shifts reduce 8-bit colour parts to 5 bits, so 255 becomes 31.
  if (void* m = hlv_rdram_span(c->model, VX_CAR_SLOT)) VxEntPaintTexture(m, c->rgb[0] >> 3, c->rgb[1] >> 3, c->rgb[2] >> 3);
  f32 fwd[3];
  orient(c, e, fwd);
  // A held entity starts at rest; others start at speed 50 along the path, whatever speed was
  // saved.
  const f32 v = (e->flags & VX_ENT_HELD) ? 0.0f : 50.0f;
  VxCarSetVel(c, fwd[0] * v, fwd[1] * v, fwd[2] * v);
  for (s32 w = 0; w < 4; ++w) {
    // The wheels' ground contact belongs to the slot's former place and is dropped.
    if (VxRbBody* b = VxRbAt(c->body.wheel[w])) {
      b->ground_tri = 0;
      b->contact = 0;
      b->surface = 2;
    }
  }
  c->ai_fwd_timer = c->ai_rev_timer = c->ai_rev_count = 0;
  c->ai_fwd_count = -180;
  c->body.upright = 40;
  c->steer = 0.0f;
}

}  // namespace

// Gives ascending order. The keys are compared rather than subtracted, so small differences are
// not lost in a conversion to integer.
s32 VxRankCmpKey(const void* a, const void* b) {
  f32 x, y;
  memcpy(&x, a, 4);
  memcpy(&y, b, 4);
  return x > y ? 1 : x < y ? -1 : 0;
}

// Finished entities are left out and keep their place. The rest are sorted upwards, so the last
// item leads: with 20 entities and 2 finished, the leader has k = 17 and gets place 2, the last
// one k = 0 and place 19.
void VxRankUpdate() {
  const s32 n = entities();
  item items[VX_ENTITIES];
  s32 m = 0;
  for (s32 j = 0; j < n; ++j) {
    const VxEntity* e = &D_803239A0[j];
    if (done(e)) continue;
    const VxVehicle* c = VxCarAt(e->car);
    items[m++] = {c ? c->progress : e->distance, j};
  }
  VxQsort(items, u32(m), sizeof(item), VxRankCmpKey);
  for (s32 k = 0; k < m; ++k) {
    VxEntity* e = &D_803239A0[items[k].ent];
    const s32 place = n - 1 - k;
    if (VxVehicle* c = VxCarAt(e->car)) c->place = place;
    else e->place = place;
  }
}

void VxCarSlotSwap(VxVehicle* car) {
  const s32 n = entities(), h = humans();
  const bool season = D_8026FF18 == 0;
  const f32 L = VxTrackLapLength();
  item items[VX_ENTITIES];
  for (s32 j = 0; j < n; ++j) {
    const VxEntity* e = &D_803239A0[j];
    const VxVehicle* c = VxCarAt(e->car);
    // Small keys mean near. The fixed keys 1e9 and 1e10 push finished entities and the other
    // human's car behind the real distances.
    f32 key;
    if (!c) {
      key = season && e->index >= h && done(e) ? 1e9f : near_key(car, e->pos, e->distance, e->lap_count, L);
    } else if (c != car && c->index < h) {
      key = 1e10f;
    } else if (season && c->index >= h && done(e) && faded_out(c)) {
      key = 1e9f;
    } else {
      key = near_key(car, c->mat + 12, c->progress, c->lap_count, L);
    }
    items[j] = {key, j};
  }
  if (n >= 2) {
    // The car's own entry goes to the front and is kept out of the sort. This relies on a human
    // car's index being its entity's index.
    if (car->index > 0 && car->index < n) {
      const item t = items[0];
      items[0] = items[car->index];
      items[car->index] = t;
    }
    VxQsort(items + 1, u32(n - 1), sizeof(item), VxRankCmpKey);
  }
  const s32 cars = VxRaceCars();
  for (s32 grp = 0; grp < 2; ++grp) {
    VxVehicle* freed[VX_CARS];
    s32 nfreed = 0;
    bool nearest = true, held = false;
    for (s32 k = 0; k < n; ++k) {
      VxEntity* e = &D_803239A0[items[k].ent];
      if (e->index < h || e->ref_group != grp) continue;
      VxVehicle* c = VxCarAt(e->car);
      // Set even if the car is given up just below; that car is then already in freed, and the
      // open-slot step must not add it twice.
      if (c) held = true;
      const bool first = nearest;
      nearest = false;
      if (!c || nfreed == VX_CARS) continue;
      // The group's nearest entity keeps its car at any distance and loses it only when finished
      // and faded out. Others lose it beyond kFar once the hold time has run out.
      if (first ? done(e) && faded_out(c) : c->hold_off == 0 && items[k].key > kFar)
        give_up(e, c, items[k].key, freed, &nfreed);
    }
    // A slot the race set up that no entity of the group holds is open.
    if (!held && grp + h < cars) {
      hlv_print("init slot %d to being open\n", grp + h);
      freed[nfreed++] = &D_8031B760[grp + h];
    }
    // Walks from near to far, so the nearest unfinished entities without a car are served first.
    // The loop ends with the last free slot, and near_ents is filled only that far.
    for (s32 k = 0, at = 0; k < n && nfreed > 0; ++k) {
      VxEntity* e = &D_803239A0[items[k].ent];
      if (at < VX_ENTITIES) car->near_ents[at++] = hlv_addr32(e);
      if (e->index >= h && e->ref_group == grp && !done(e) && !VxCarAt(e->car)) acquire(e, freed[--nfreed]);
    }
  }
}

HLV_END
