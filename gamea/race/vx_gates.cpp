// Gates, laps and progress.
#include "gamea/race/vx_gates.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_sfx.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/frontend/vx_timefmt.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_tyre.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Tracks how far an entity has come through the gates and turns that into laps, finish order,
// records, time bonuses and messages. VxRaceGateStep copies the car's progress into the entity,
// looks for a crossing of the gate behind or the gate ahead, updates the counters and copies them
// back. The helpers therefore change mirrored values in the entity, while values without a mirror,
// such as race_time and time_left, are changed in the car directly. The remaining functions read
// the track header and its cell table.
HLV_BEGIN

namespace {

constexpr s32 kPractice = 3, kSingle = 1;

const char* const kPlaces[VX_PLACE_TEXTS] = {
    "%ryFirst!", "%rySecond!", "%ryThird!", "%ryFourth", "%ryFifth", "%rySixth", "%ry7th",
    "%ry8th",    "%ry9th",     "%ry10th",   "%ry11th",   "%ry12th",  "%ry13th",  "%ry14th",
    "%ry15th",   "%ry16th",    "%ry17th",   "%ry18th",   "%ry19th",  "%ry20th"};

s32 humans() { return VxRaceHumans(); }

// The lap and course records (player record 0), null for a course outside
// the tables.
f32* lap_record() {
  const s32 c = D_8028B940;
  return c >= 0 && c < 16 ? &D_80324300[0].best_lap[c] : nullptr;
}
f32* course_record() {
  const s32 c = D_8028B940;
  return c >= 0 && c < 16 ? &D_80324300[0].best_total[c] : nullptr;
}

// Gate g's line (x and y of both ends).
void gate_line(s32 g, f32* a, f32* b) {
  // Needs a g below a nonzero gate count, as the span is used untested. The tenth record starts at
  // 152 + 20 x 9 = 332 and so ends before the count at 352.
  const u8* h = VxTrackSpan(u32(VX_TRACK_ADDR) + VX_TRK_GATES + 20 * u32(g), 16);
  a[0] = hlv_bef32(h);
  a[1] = hlv_bef32(h + 4);
  b[0] = hlv_bef32(h + 8);
  b[1] = hlv_bef32(h + 12);
}
// Gate g's seconds (shown by the debug line only).
f32 gate_seconds(s32 g) {
  const u8* h = VxTrackSpan(u32(VX_TRACK_ADDR) + VX_TRK_GATES + 20 * u32(g) + 16, 4);
  return h ? hlv_bef32(h) : 0.0f;
}
// Tells only that this tick's movement meets the line, not in which direction; the caller infers
// that from which gate was met.
bool crosses(const VxEntity* e, s32 g) {
  f32 a[2], b[2];
  gate_line(g, a, b);
  return VxSegmentsOverlapXY(a, b, e->prev_pos, e->pos) != 0;
}

// The car's text buffer = "%ry" time tail, cut to the buffer.
cp time_text(VxVehicle* c, f32 secs, const char* tail) {
  char t[VX_TIME_TEXT], line[64];
  VxTimeFormat(t, secs);
  snprintf(line, sizeof line, "%%ry%s%s", t, tail);
  // The car has one text buffer and messages hold its address, so a new text also replaces what an
  // earlier message pointing at it shows.
  const size_t n = strnlen(line, sizeof c->msg_buf - 1);
  memcpy(c->msg_buf, line, n);
  c->msg_buf[n] = 0;
  return hlv_addr32(c->msg_buf);
}

void show(cp* msg, f32* t, cp text, f32 secs) {
  *msg = text;
  *t = secs;
}

// Mirrors of the car's fields in the entity.
void from_car(VxEntity* e, const VxVehicle* car) {
  memcpy(e->pos, car->mat + 12, 12);
  memcpy(e->prev_pos, car->prev_pos, 12);
  e->gate_max = car->gate_max;
  e->gate = car->gate;
  e->laps = car->laps;
  e->lap_count = car->lap_count;
  e->lap_time = car->lap_time;
  e->best_lap = car->best_lap;
  e->distance = car->progress;
}
// The entity's distance is paired with the car's progress, not with the car's own distance field,
// which checkpoint uses for the average speed.
void to_car(const VxEntity* e, VxVehicle* car) {
  memcpy(car->mat + 12, e->pos, 12);
  memcpy(car->prev_pos, e->prev_pos, 12);
  car->gate_max = e->gate_max;
  car->gate = e->gate;
  car->laps = e->laps;
  car->lap_count = e->lap_count;
  car->lap_time = e->lap_time;
  car->best_lap = e->best_lap;
  car->progress = e->distance;
}

// Takes a practice lap back: the lap counts and gates one lap down.
void lap_back(VxEntity* e, s32 gates, f32 lap) {
  // Taking off a whole lap of gates leaves the gate number modulo the count unchanged, so the next
  // step tests the same lines.
  e->laps -= 1;
  e->lap_count -= 1;
  e->gate_max -= gates;
  e->gate -= gates;
  e->distance -= lap;
}

// A completed lap of time p (hundredths).
void lap_done(VxEntity* e, VxVehicle* car, f32 p, s32 gates, f32 lap) {
  const bool human = e->index < humans();
  cp best_msg = 0;
  // A best lap of 0 means none yet. The lap record is looked at only when a human improves on
  // their own best, and a first lap that sets no record gets no message.
  if (e->best_lap == 0.0f || p < e->best_lap) {
    e->best_lap = p;
    if (human && car) {
      car->word3996 = e->laps;
      f32* rec = lap_record();
      if (rec && (*rec == 0.0f || p < *rec)) {
        *rec = p;
        best_msg = VxRaceText("%ryNEW LAP RECORD!");
      } else if (e->laps != 0) {
        best_msg = VxRaceText("%ryBEST LAP!");
      }
    }
  }
  if (car) {
    hlv_print("veh->lapTimeFinal[%d]=%f\n", e->laps, double(p));
    if (e->laps >= 0 && e->laps < 5) car->lapTimeFinal[e->laps] = p;
  }
  // Subtracts the time that was credited instead of clearing the clock, so what was lost in
  // converting to hundredths carries into the next lap.
  e->lap_time -= p;
  const s32 before = e->laps;
  e->laps = e->lap_count = before + 1;
  if (D_8026FF18 != kPractice) {
    if (car) {
      hlv_print("lap %d\n", e->laps);
      // The count has already gone up, so the text names the lap now starting: after the first lap
      // it reads LAP 2.
      snprintf(car->msg_buf, sizeof car->msg_buf, "%%ryLAP %d", e->laps + 1);
      show(&car->msg1, &car->msg1_time, hlv_addr32(car->msg_buf), 1.0f);
      show(&car->msg2, &car->msg2_time, best_msg, 1.0f);
    }
  } else if (before == 0) {
    lap_back(e, gates, lap);
    hlv_print("lapping %d back to 0 (a)\n", e->index);
  }
}

// The finish after the race's last lap; an entity finishes once.
void finish_check(VxEntity* e, VxVehicle* car) {
  if (e->laps != D_8028B304 || (e->flags & VX_ENT_DONE)) return;
  e->flags |= VX_ENT_DONE;
  const s32 order = D_8028B300;
  if (car) {
    car->opacity = 0.9f;
    // After lap_done the lap clock holds only time beyond the credited laps; taking it off makes
    // the race time end at the line.
    car->race_time -= e->lap_time;
    e->lap_time = 0.0f;
    car->place = order;
    show(&car->msg1, &car->msg1_time, VxPlaceText(order), 5.0f);
    f32* rec = course_record();
    // Only a race of three laps can set the course record.
    if (e->index < humans() && D_8028B304 == 3 && rec && (*rec == 0.0f || car->race_time < *rec)) {
      *rec = car->race_time;
      car->msg1_time = 1.5f;
      show(&car->msg2, &car->msg2_time, VxRaceText("%ryNEW COURSE RECORD!"), 3.5f);
    }
  }
  D_8028B300 = order + 1;
}

// The time bonus of gate f for the current course, weather and car 0's class.
f32 gate_bonus(s32 f) {
  const s32 c = D_8028B940;
  const s32 cls = D_8031B760[0].class_index;
  if (c < 0 || c >= 15 || !D_80271D1C[c] || cls < 0 || cls >= s32(VX_TIME_CLASSES) || f < 0 ||
      f >= s32(VX_GATES_MAX))
    return 0.0f;
  // Weather outside 1 to 3 falls back to the first row. For class 1, weather 2 and gate 3 the
  // offset is 84 + 28 + 44 + 12 = 168.
  const s32 w = D_8028C800 - 1 >= 0 && D_8028C800 - 1 <= 2 ? D_8028C800 - 1 : 0;
  const u8* t = static_cast<const u8*>(hlv_rdram_span(D_80271D1C[c] + 84 * u32(cls) + 28 * u32(w) + 44 + 4 * u32(f), 4));
  return t ? hlv_bef32(t) : 0.0f;
}

void checkpoint(const VxEntity* e, const VxVehicle* car, s32 f) {
  if (D_8026FF18 != kSingle || e->index >= humans() || !car || !(car->time_left > 0.0f)) return;
  if (!D_80270788) VxSfxSrcBeep();
  const f32 speed = car->race_time > 0.0f ? car->distance / (car->race_time * 2.24f) : 0.0f;
  // Turns the distance between the first two cars into seconds at this car's average speed. A
  // distance of 5600 in 50 seconds gives 5600 / 112 = 50, so a lead of 100 shows as 2 seconds.
  // Without a speed the gap is set to 1000.
  const f32 gap = speed != 0.0f ? fabsf(D_8031B760[0].progress - D_8031B760[1].progress) / speed : 1000.0f;
  const s32 n = humans();
  for (s32 i = 0; i < n; ++i) {
    VxVehicle* c = &D_8031B760[i];
    show(&c->msg1, &c->msg1_time, VxRaceText("%ryCheck Point!"), 0.4f);
    // Every human car gets the bonus, whichever of them reached the gate.
    c->time_left += gate_bonus(f);
    if (n == 2) {
      if (c->race_time != 0.0f)
        show(&c->msg2, &c->msg2_time, time_text(c, gap, c->place != 0 ? " Behind" : " Ahead"), 0.9f);
    } else {
      show(&c->msg2, &c->msg2_time, time_text(c, c->time_left, " Left"), 0.9f);
    }
    // Raises the other player's furthest gate too, so reaching the same gate later gives no second
    // bonus. That car then takes the branch for gates already reached, which is why that branch
    // can also complete a lap.
    c->gate_max = e->gate_max;
  }
}

}  // namespace

s32 VxTrackGateCount() {
  const u8* h = VxTrackSpan(u32(VX_TRACK_ADDR) + VX_TRK_GATE_COUNT, 4);
  const u32 g = h ? hlv_be32(h) : 0;
  return g <= VX_GATES_MAX ? s32(g) : 0;
}

f32 VxTrackLapLength() {
  const u8* h = VxTrackSpan(u32(VX_TRACK_ADDR) + VX_TRK_LAP, 4);
  const u8* r = h && hlv_be32(h) ? VxTrackSpan(hlv_be32(h) + VX_TRK_LAP_AT, 4) : nullptr;
  return r ? hlv_bef32(r) : 0.0f;
}

cp VxPlaceText(s32 order) { return order >= 0 && order < VX_PLACE_TEXTS ? VxRaceText(kPlaces[order]) : 0; }
cp VxRaceText(const char* text) { return hlv_addr32(text); }

// The gate count runs on across laps and can be negative, so it is reduced to 0..G-1 before use. A
// car starting at gate -1 with 8 gates has g = 7 and f = 0: its first pass over the start line
// brings gate and lap_count to 0 and completes no lap.
void VxRaceGateStep(VxEntity* ent) {
  const s32 G = VxTrackGateCount();
  if (G == 0) return;
  VxVehicle* car = VxCarAt(ent->car);
  if (car) from_car(ent, car);
  const f32 L = VxTrackLapLength();
  const s32 g = ((ent->gate % G) + G) % G;
  const s32 u = VxFloatToInt(ent->lap_time * 100.0f);
  const f32 P = f32(u) / 100.0f;
  bool bonus = false;
  s32 f = 0;
  if (crosses(ent, g)) {
    hlv_print("%d went backwards, from gate %d to gate %d\n", ent->index, g, (g + G - 1) % G);
    if (g == 0) ent->lap_count -= 1;
    // Reversing a full lap from the start does not pile up debt. With 8 gates and gate_max 0, a
    // car at gate -8 that backs over gate 0 is lifted to 0 and then drops to -1, its starting
    // value, and lap_count and distance are lifted by a lap as well.
    if (g == ((ent->gate_max % G) + G) % G && ent->gate < 0) {
      ent->gate += G;
      ent->lap_count += 1;
      ent->distance += L;
      hlv_print("lapping %d forward to -1\n", ent->index);
    }
    ent->gate -= 1;
  } else {
    f = (g + 1) % G;
    if (crosses(ent, f)) {
      hlv_print("%d went forward, from gate %d to gate %d\n", ent->index, g, f);
      ent->gate += 1;
      // The gate was reached before, so no bonus is due. A lap is completed only if lap_count now
      // exceeds the laps already credited.
      if (ent->gate_max >= ent->gate) {
        if (f == 0) {
          ent->lap_count += 1;
          if (ent->laps < ent->lap_count) {
            lap_done(ent, car, P, G, L);
            finish_check(ent, car);
          }
        }
        hlv_print("granting technically-earned lap %d/%d to %d\n", ent->laps, ent->lap_count, ent->index);
        if (D_8026FF18 == kPractice && ent->laps == 1) {
          lap_back(ent, G, L);
          hlv_print("lapping %d back to 0 (b)\n", ent->index);
        }
      } else {
        ent->gate_max = ent->gate;
        hlv_print("moved ahead one gate, getting %f seconds\n", double(gate_seconds(f)));
        if (f != 0) {
          bonus = true;
        } else if (ent->laps < D_8028B304) {
          lap_done(ent, car, P, G, L);
          // Read after lap_done has raised the laps, so crossing the line for the last time gives
          // no bonus.
          bonus = ent->laps < D_8028B304;
          finish_check(ent, car);
        } else {
          finish_check(ent, car);
        }
      }
    }
  }
  if (bonus) checkpoint(ent, car, f);
  // Has to come last: it overwrites the car's mirrored fields with the entity's values.
  if (car) to_car(ent, car);
}

u32 VxTrackGridCell(s32 cx, s32 cz) {
  if (cx < 0 || cx >= VX_GRID || cz < 0 || cz >= VX_GRID) return 0;
  const u8* h = VxTrackSpan(u32(VX_TRACK_ADDR) + VX_TRK_DRAW_CELLS, 4);
  const u8* t = h ? VxTrackSpan(hlv_be32(h), 2 * 4097) : nullptr;
  if (!t) return 0;
  const u32 i = u32(cx + VX_GRID * cz);
  // A cell's items run from its own start to the start of the next cell, which is why the table
  // has one entry more than the 4096 cells. Starts of 120 and 125 give (5 << 16) | 120.
  const u32 start = hlv_be16(t + 2 * i), end = hlv_be16(t + 2 * i + 2);
  if (end < start) return 0;
  return ((end - start) << 16) | start;
}

u32 VxTrackGridCellAt(f32 x, f32 y) {
  // Written as a negated range test so that NaN is refused too. Cells are 32 units wide: x = 100,
  // y = 70 falls in cell (3, 2), index 131.
  if (!(x >= 0.0f && x < 2048.0f && y >= 0.0f && y < 2048.0f)) return 0;
  return VxTrackGridCell(s32(x / 32.0f), s32(y / 32.0f));
}

void VxStub8023A1C0() {}

HLV_END
