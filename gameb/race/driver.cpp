// Drivers, gates, laps and ranking.
#include "gameb/race/driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/net/net.h"
#include "gameb/net/netrace.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/racestep.h"
#include "gameb/race/sound.h"
#include "gameb/race/track.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/carpaint.h"
#include "gameb/scene/damage.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/snap.h"
#include "gameb/race/input.h"

// Moves race drivers, counts their gates and laps and ranks the field. VxGhostPlaybackStep runs a
// car's control callback or moves a driver without a car along the track path. VxRaceDriverPost
// then ticks a car's clocks and messages and calls VxRaceGateStep, which path-only drivers reach
// directly from the playback step. Progress lives in the car while a driver has one and in the
// driver record otherwise, so give_up and take_car hand it over. VxRaceGridPlace must run first,
// since it sets the index, group and car link the pool relies on. Ranks count from 0 for the
// leader.
VX_NS_BEGIN

float g_vxWrongWayDot, g_vxPoolDist, g_vxFadeOutMin, g_vxFadeInRate, g_vxGhostLevel;
float g_vxPathOnlyDrift, g_vxPathOnlyVelK;
int32_t g_aVxRacePlaceMsg[VX_PLACES];

namespace {

// The race mode that the branches below test. Mode 0 is the season race with the car pool, and
// mode 3 takes each completed lap back so the race never ends.
int32_t mode(void) { return g_vxRaceRules[3]; }
bool paused(void) { return g_VxX06909B4 != 0; }
float lap_length(void) {
  const VxPathHeader* p = VxTrackPath();
  return p ? p->length : 0.0f;
}
bool is_player(const VxCar* car) { return car && car->index < g_vxRaceNEntrant; }
bool is_ai(const VxCar* car) { return car && car->control == VxCtlAi; }
// Gives an empty string for a missing text, so callers can format the result with %s without a
// null check.
const char* text(int32_t id) {
  const char* t = VxStrGet(id);
  return t ? t : "";
}
// Stores the pointer, not a copy, so the text must outlive the message; formatted texts therefore
// go into buffers inside the car.
void show(VxCarMsg& m, const char* t, float seconds) {
  m.text = t;
  m.left = seconds;
}
// Only valid for a driver inside g_aVxRaceDriver, as the index comes from its address.
int32_t driver_index(const Driver_623E0* d) { return int32_t(d - g_aVxRaceDriver); }
const float* diff_entry(const VxCar* car) {
  return vx_race_diff_entry(g_Vx0B380C, car ? car->modelIndex : 0, g_vxRaceWeather);
}

// The move from the previous to the current position crosses the gate line.
// A move that starts on the line does not: a stop exactly on it counts once.
float side(float ax, float ay, float bx, float by, const float* p) {
  // The sign tells which side of the line a-b the point p lies on, and 0 means on it. For a gate
  // from (0,0) to (10,0), the point (5,-1) gives -10 and (5,2) gives 20.
  return (bx - ax) * (p[1] - ay) - (by - ay) * (p[0] - ax);
}
// Two tests: the move must change sides of the gate line, and the gate's two ends must not lie on
// the same side of the move's line. The second rejects a move that passes beside the gate.
bool crosses(const Driver_623E0* d, int32_t gate) {
  const VxGateLine& g = g_vxTrkRace.gate[gate];
  const float s0 = side(g.x0, g.y0, g.x1, g.y1, d->prevPos), s1 = side(g.x0, g.y0, g.x1, g.y1, d->pos);
  if (s0 == 0.0f || (s0 > 0.0f && s1 > 0.0f) || (s0 < 0.0f && s1 < 0.0f)) return false;
  const float a[2] = {g.x0, g.y0}, b[2] = {g.x1, g.y1};
  const float* p = d->prevPos;
  const float* q = d->pos;
  const float t0 = side(p[0], p[1], q[0], q[1], a), t1 = side(p[0], p[1], q[0], q[1], b);
  return !((t0 > 0.0f && t1 > 0.0f) || (t0 < 0.0f && t1 < 0.0f));
}

// The driver has finished: its place, the finish message and records.
void finish(Driver_623E0* d) {
  // Makes a second call harmless, so the place counter goes up once per driver.
  if (d->flags & VX_DRV_FINISHED) return;
  d->flags |= VX_DRV_FINISHED;
  // The rank it keeps from now on is its place: the last ranking went by path
  // distance, which need not follow the order the line is crossed in.
  if (g_vxRaceNFinished >= 0 && g_vxRaceNFinished < VX_DRIVERS) {
    d->rank = g_vxRaceNFinished;
    if (d->car) d->car->rank = d->rank;
  }
  if (VxCar* car = d->car) {
    car->alpha = 0.9f;
    // lap_done has already taken the finished laps out of lapTime, so what is left is the fraction
    // below a hundredth; adding the stored laps gives the full race time.
    float total = d->lapTime;
    for (int32_t i = 0; i < d->lapsDone && i < VX_LAP_TIMES; ++i) total += car->lapData[i];
    car->lapData[VX_LAP_TOTAL] = total;
    car->lapData[VX_LAP_PLACE] = float(g_vxRaceNFinished);
    const int32_t place = g_vxRaceNFinished;
    const char* t = mode() == 6 ? "" : place >= 0 && place < VX_PLACES ? text(g_aVxRacePlaceMsg[place]) : "";
    show(car->msg[0], t, 5.0f);
    // Race records exist only for players, for three-lap races and for the twelve tracks in the
    // table. A stored 0 means no record yet.
    if (is_player(car) && g_CBE8 == 3 && g_Vx0B380C >= 0 && g_Vx0B380C < 12) {
      float& best = lu_progress_times_vx()->total[g_Vx0B380C];
      if (best == 0.0f || best > total) {
        best = total;
        // Shortened because VxCarTickMessages shows msg[1] only after msg[0] has run out; the
        // record text follows after 1.5 seconds instead of 5.
        car->msg[0].left = 1.5f;
        show(car->msg[1], text(289), 3.5f);
      }
    }
  }
  ++g_vxRaceNFinished;
}

// A completed lap of lap time g.
void lap_done(Driver_623E0* d, float g, int32_t gates) {
  VxCar* car = d->car;
  const char* record = nullptr;
  if (d->bestLap == 0.0f || g < d->bestLap) {
    d->bestLap = g;
    if (is_player(car)) {
      car->lapData[VX_LAP_BESTN] = float(d->lapsDone + 1);
      if (g_Vx0B380C >= 0 && g_Vx0B380C < 12) {
        float& rec = lu_progress_times_vx()->lap[g_Vx0B380C];
        // A new track record shows text 265. A lap that only beats the driver's own best in this
        // race shows 266, but not on the first lap, which always beats an empty best.
        if (rec == 0.0f || rec > g) {
          rec = g;
          record = text(265);
        } else if (d->lapsDone > 0) {
          record = text(266);
        }
      }
    }
  }
  if (car && d->lapsDone >= 0 && d->lapsDone < VX_LAP_TIMES) car->lapData[d->lapsDone] = g;
  // Subtracts the lap instead of clearing the clock, so the time cut off by rounding carries into
  // the next lap.
  d->lapTime -= g;
  ++d->lapsDone;
  ++d->lap;
  // Mode 3 undoes the lap in every counter, gates and path distance included. Leaving one out
  // would break the match between gate counter, lap and distance.
  if (mode() == 3) {
    --d->lapsDone;
    --d->lap;
    d->gatesPassed -= gates;
    d->gateCounter -= gates;
    d->pathDist -= lap_length();
    return;
  }
  // A driver without a car has no messages, so it can finish here; the check after this call in
  // VxRaceGateStep then sees the finished flag.
  if (!car) {
    if (d->lapsDone >= g_CBE8) finish(d);
    return;
  }
  // lapsDone is already raised. In a three-lap race, finishing lap 2 gives 2 == 3 - 1 and shows
  // text 267, while finishing lap 1 shows text 268 with the number 2. After the last lap, finish
  // replaces this message.
  if (d->lapsDone == g_CBE8 - 1) {
    show(car->msg[0], text(267), 1.0f);
  } else {
    vx_text_formatted(car->msgText, sizeof car->msgText, text(268), "d", d->lapsDone + 1);
    show(car->msg[0], car->msgText, 1.0f);
  }
  if (record) show(car->msg[1], record, 1.0f);
}

// The gap message of a player passing a new gate.
void gap(Driver_623E0* d, int32_t gate) {
  // The caller has checked that the driver has a car and is a player, so car is not tested for
  // null here.
  VxCar* car = d->car;
  if (!g_vxRaceCtl[VX_RC_REPLAY]) VxSfxSrcBeep();
  float diff = 0.0f;
  if (mode() == 1) {
    const VxCar& other = g_aVxRaceCar[car->index == 0 ? 1 : 0];
    diff = d->pathDist - other.pathDist;
  } else {
    // Outside mode 1 the comparison is with the best ranked other car from index 1 on.
    const VxCar* best = nullptr;
    for (int32_t k = 1; k < g_VxCarCount && k < 16; ++k)
      if (&g_aVxRaceCar[k] != car && (!best || g_aVxRaceCar[k].rank < best->rank)) best = &g_aVxRaceCar[k];
    if (best) diff = d->pathDist - best->pathDist;
  }
  const float v = car->speed;
  // Turns distance into seconds at the current speed. The floor of 25 keeps slow cars from showing
  // huge gaps: a distance of 500 at speed 40 gives 17.9, raised to 25, so 20 seconds. A standing
  // car gets 1000.
  const float o = v == 0.0f ? 1000.0f : std::fabs(diff) / std::fmax(v * 0.44642857f, 25.0f);
  if (car->msg[0].text && car->msg[0].left > 0.0f) {
    if (car->msg[0].text != car->msgText2) {
      // The running message may point at msgText, where lap_done formats its lap text and which
      // the gap text below overwrites. Moving it to msgText2 keeps it intact.
      snprintf(car->msgText2, sizeof car->msgText2, "%s", car->msg[0].text);
      car->msg[0].text = car->msgText2;
    }
  } else {
    show(car->msg[0], text(290), 0.4f);
  }
  if (const float* e = diff_entry(car); e && gate >= 0 && gate < 6) car->lapData[VX_LAP_BONUS] += e[gate];
  if (g_VxCarCount > 1) {
    char t[40];
    VxTimeFormat(t, o);
    snprintf(car->msgText, sizeof car->msgText, "%%ry%s%s", t, text(o > 120.0f ? 291 : 292));
    show(car->msg[1], car->msgText, 0.9f);
  }
  car->gatesPassed = d->gatesPassed;
}

}  // namespace

int32_t VxCarLapsDone(int32_t car) { return car >= 0 && car < 16 ? g_aVxRaceCar[car].lapsDone : 0; }

// Held and finished drivers keep their clocks frozen. Mode 3 runs only the lap clock, and modes 1
// and 6 also count the time budget down to 0.
void VxCarTickClocks(VxCar* car) {
  const Driver_623E0* d = car->driver;
  if (d && (d->flags & (VX_DRV_HELD | VX_DRV_FINISHED))) return;
  const float dt = g_vxRaceFlyStep;
  car->lapTime += dt;
  if (mode() == 3) return;
  car->raceTime += dt;
  if (mode() == 1 || mode() == 6) car->timeBudget = std::fmax(car->timeBudget - dt, 0.0f);
}

// Only one message ages per step: msg[1] keeps its full time until msg[0] has expired.
void VxCarTickMessages(VxCar* car) {
  VxCarMsg& m = car->msg[0].left > 0.0f ? car->msg[0] : car->msg[1];
  if (m.left <= 0.0f) return;
  m.left -= g_vxRaceFlyStep;
  if (m.left <= 0.0f) {
    m.left = 0.0f;
    m.text = nullptr;
  }
}

void VxWrongWayStep(VxCar* car) {
  if (!VxTrackPath() || car->lapsDone >= g_CBE8 || car->fly) return;
  if (VxVec3Dot(car->pathDir, car->mat) >= g_vxWrongWayDot) {
    car->wrongWay = 0;
    return;
  }
  ++car->wrongWay;
  // Converts steps into thirtieths of a second, so the blink does not depend on the tick rate. At
  // 60 Hz, 95 wrong-way steps give (2850 + 30) / 60 = 48.
  const int32_t s = (car->wrongWay * 30 + 30) / int32_t(lu_tick_hz());
  const char* warn = VxStrGet(243);
  VxCarMsg& m = car->msg[0];
  // Bit 16 makes the warning blink, 16 thirtieths off and 16 on. Values below 32 stay silent, and
  // 32 to 47 have the bit clear, so it first appears at 48, after about 1.6 seconds.
  if (s < 32 || !(s & 16)) {
    // Compares pointers, so only the warning itself is cleared and other messages stay.
    if (warn && m.text == warn) m.text = nullptr, m.left = 0.0f;
  } else if (!m.text || m.left <= 0.0f) {
    show(m, warn, 0.25f);
  }
}

// Works on the driver record for both kinds of driver: a car's state is copied in, changed and
// copied back at the end. gateCounter follows the driver both ways, while gatesPassed is the
// highest count reached, so a gate crossed again after reversing earns nothing new.
void VxRaceGateStep(Driver_623E0* d) {
  const int32_t n = VxTrackGates();
  if (n == 0) return;
  VxCar* car = d->car;
  if (car) {
    VxVec3Copy(d->pos, car->mat + 12);
    VxVec3Copy(d->prevPos, car->prevPos);
    d->gatesPassed = car->gatesPassed;
    d->gateCounter = car->gateCounter;
    d->lapsDone = car->lapsDone;
    d->lap = car->pathLap;
    d->lapTime = car->lapTime;
    d->bestLap = car->lapData[VX_LAP_BEST];
    d->pathDist = car->pathDist;
  }
  const float L = lap_length();
  // The gate last passed, kept in 0 to n-1 even for a negative counter: with 6 gates, -1 gives 5.
  // Only this gate and the next are tested, so gates cannot be skipped.
  const int32_t dg = ((d->gateCounter % n) + n) % n;
  // Lap times are cut to hundredths: 83.457 becomes 83.45, and lap_done leaves 0.007 on the clock.
  const float g = std::floor(d->lapTime * 100.0f) * 0.01f;
  const int32_t next = (dg + 1) % n;
  if (crosses(d, dg)) {
    if (dg == 0) --d->lap;
    // Keeps endless reversing from sinking the counters. With 6 gates and gatesPassed 0, crossing
    // gate 0 backwards at -6 lifts the counter to 0 and then lowers it to -1, while lap and
    // distance regain one lap.
    if (dg == ((d->gatesPassed % n) + n) % n && d->gateCounter < 0) {
      d->gateCounter += n;
      ++d->lap;
      d->pathDist += L;
    }
    --d->gateCounter;
  } else if (crosses(d, next)) {
    ++d->gateCounter;
    if (d->gateCounter > d->gatesPassed) {
      d->gatesPassed = d->gateCounter;
      if (next == 0 && d->lapsDone < g_CBE8) lap_done(d, g, n);
      if (!(d->flags & VX_DRV_FINISHED) && mode() != 3 && d->lapsDone >= g_CBE8) {
        finish(d);
      } else if (!(d->flags & VX_DRV_FINISHED) && car && is_player(car) &&
                 (mode() == 1 || mode() == 2 || mode() == 6)) {
        gap(d, dg);
      }
    } else if (next == 0) {
      // The start line crossed again without a new highest gate restores the lap that reversing
      // took away. It counts as a completed lap only if lap gets ahead of lapsDone.
      ++d->lap;
      if (mode() == 3) d->lap = 0;
      if (d->lap > d->lapsDone && d->lapsDone < g_CBE8) {
        --d->lap;  // the lap handling counts it
        lap_done(d, g, n);
        if (!(d->flags & VX_DRV_FINISHED) && mode() != 3 && d->lapsDone >= g_CBE8) finish(d);
      }
    }
  }
  if (car) {
    car->gatesPassed = d->gatesPassed;
    car->gateCounter = d->gateCounter;
    car->lapsDone = d->lapsDone;
    car->pathLap = d->lap;
    car->lapTime = d->lapTime;
    car->lapData[VX_LAP_BEST] = d->bestLap;
    car->pathDist = d->pathDist;
  }
}

// The first half of a driver's step. prevPos is stored before the control call, because the gate
// test and velCopy in VxRaceDriverPost use the change from prevPos to the present position.
void VxGhostPlaybackStep(Driver_623E0* d) {
  VxCar* car = d->car;
  if ((g_vxRaceNet || car) && car && is_ai(car) && mode() != 5 && car->ctl) {
    car->ctl->flags &= 0x0F000000u;
    car->ctl->steer = 0.0f;
  }
  if (paused()) {
    for (int32_t i = 0; i < 5 && i < VX_SFX_SOURCES; ++i) g_aVxSfxSource[i].step = 0;
    return;
  }
  const float dt = g_vxRaceFlyStep;
  if (d->flags & VX_DRV_HELD) {
    if (!car) {
      VxVec3Copy(d->prevPos, d->pos);
      return;
    }
    if (car->ctl) car->ctl->flags |= 0x40000u;
    car->raceWords[0] = 0;
    VxVec3Copy(car->prevPos, car->mat + 12);
    if (car->control) car->control(car);
    car->raceWords[0] = 0;
    return;
  }
  if (car && (d->flags & VX_DRV_FINISHED)) {
    if (!(is_ai(car) && mode() == 0)) {
      if (car->ctl) {
        car->ctl->flags = 0xC0000u;
        car->ctl->throttle = int8_t(-127);  // 129 as a byte
        car->ctl->steer = -1.0f;
      }
    } else {
      car->ctlByte = 2;
      car->alpha -= dt;
      // Snaps to exactly 0, because faded() compares with 0 before the pool may reuse the car.
      if (car->alpha < g_vxFadeOutMin) car->alpha = 0.0f;
    }
    VxVec3Copy(car->prevPos, car->mat + 12);
    if (car->control) car->control(car);
    return;
  }
  if (car) {
    if (car->ctlByte == 2) {
      car->alpha += dt * g_vxFadeInRate;
      if (mode() == 2 && driver_index(d) != 0) {
        // ctlByte stays 2 here, so alpha is set back to 0.375 whenever it climbs past the level,
        // and the car never turns opaque.
        if (car->alpha > g_vxGhostLevel) car->alpha = 0.375f;
      } else if (car->alpha >= 1.0f) {
        car->alpha = 1.0f;
        car->ctlByte = 0;
      }
    }
    VxVec3Copy(car->prevPos, car->mat + 12);
    if (car->control) car->control(car);
    car->odometer += car->speed * dt;
    return;
  }
  // A path-only driver.
  VxVec3Copy(d->prevPos, d->pos);
  const VxPathNode* node = d->pathNode;
  // Needs a valid node and the entry after the current segment, since the position is interpolated
  // between two entries.
  if (!VxTrackPath() || !node || !vx_trk_holds(node, sizeof(VxPathNode)) || d->pathSeg < 0 ||
      d->pathSeg >= node->nSeg || !vx_trk_holds(&node->entry[d->pathSeg + 1], sizeof(VxPathEntry)))
    return;
  const float L = lap_length();
  const float d0 = node->entry[d->pathSeg].dist, d1 = node->entry[d->pathSeg + 1].dist;
  // Entry distances are compared with the distance left in the lap. With L 1000, lap 0 and
  // pathDist 300, 700 is left; between entries at 750 and 650 that gives u = 0.5.
  const float u = d1 != d0 ? (L * float(d->lap + 1) - d->pathDist - d0) / (d1 - d0) : 0.0f;
  const int32_t pool = g_vxRaceNEntrant + d->group;
  const VxCar* pc = pool >= 0 && pool < 16 ? &g_aVxRaceCar[pool] : nullptr;
  if (pc && pc->driver) {
    // Path-only drivers move at the speed of their group's first pool car while it has a driver.
    const float s = pc->speed * dt;
    VxRacePathAdvance(node, d->pathSeg, u, s);
    d->pathDist += s;
  } else {
    VxRacePathAdvance(node, d->pathSeg, u, 2.22f);
    d->pathDist -= g_vxPathOnlyDrift;
  }
  // VxRacePathAdvance hands back its result in globals, so they must be read before another path
  // call.
  if (g_pVxPathNode) d->pathNode = g_pVxPathNode, d->pathSeg = g_vxPathSeg;
  VxVec3Copy(d->pos, g_vxPathPoint);
  if (dt > 0.0f)
    for (int i = 0; i < 3; ++i) d->vel[i] = (d->pos[i] - d->prevPos[i]) * (g_vxPathOnlyVelK / dt);
  // Called here because VxRaceDriverPost returns early for drivers without a car.
  VxRaceGateStep(d);
}

void VxRaceDriverPost(Driver_623E0* d) {
  VxCar* car = d->car;
  if (paused() || !car) return;
  if (car->impactLevel) {
    const float deg = VxAtan2(car->impactDir[0], car->impactDir[1]) * 57.29578f;
    VxFfbSetDirection(deg < 181.0f ? -1 : 1);
    if (car->impactLevel > 9) VxRippleApply_1000C4E0(car, car->body.impactPt, car->impactLevel);
    car->impactLevel = 0;
  }
  // The clocks run before the gate step so that a lap completed now includes this step's time.
  // Messages age before it too, so a new one starts with its full time.
  VxCarTickClocks(car);
  VxCarTickMessages(car);
  VxWrongWayStep(car);
  VxRaceGateStep(d);
  VxCarTickGridCell(car);
  const float dt = g_vxRaceFlyStep;
  if (dt > 0.0f)
    for (int i = 0; i < 3; ++i) car->velCopy[i] = (car->mat[12 + i] - car->prevPos[i]) / dt;
  if (const VxCamView* v = static_cast<const VxCamView*>(car->camCur)) car->heading = VxAtan2(v->m[0], v->m[1]);
  if (car->poolCooldown) --car->poolCooldown;
}

void VxRaceDriverAnim(Driver_623E0* d) {
  VxCar* car = d->car;
  if (!car) return;
  if (!g_vxRaceNet || VxCarPredictRemote(car)) VxCamChaseStep(car);
}

void VxRaceGridPlace(Driver_623E0* d) {
  const int32_t i = driver_index(d);
  if (i < 0 || i >= VX_DRIVERS) return;
  d->index = i;
  memcpy(d->rgb, g_aVxDriverRgb[i], 3);
  d->flags = 0;
  const int32_t players = g_vxRaceNEntrant;
  // In mode 0 only the players get cars here; the others start path-only until VxLapSaveRestore
  // gives them one.
  const int32_t n = mode() == 0 ? players : mode() == 1 ? 2 : mode() == 6 ? g_vxRaceNDriver : g_VxCarCount;
  d->group = i < players + 13 ? 0 : 1;
  if (i < n && i < 16) {
    VxCar* car = &g_aVxRaceCar[i];
    d->car = car;
    car->driver = d;
    if (is_ai(car)) VxMakeEnemyCarColorPanels(d);
    VxVec3Copy(d->pos, car->mat + 12);
    VxVec3Copy(d->prevPos, car->mat + 12);
    d->pathDist = car->pathDist;
    d->rank = car->rank;
    return;
  }
  d->car = nullptr;
  // The second group starts its own line near the start. With one player, driver 13 of the first
  // group stands at 7150, and driver 14, first of the second, at 13 * 600 - 7760 = 40.
  const float dist = d->group == 0 ? float(i) * ((g_Vx0B380C == 2 || g_Vx0B380C == 8) ? 520.0f : 550.0f)
                                   : float(i - players) * 600.0f - 7760.0f;
  d->pathDist = dist;
  VxPathWalk(VxTrackPath(), dist);
  VxVec3Copy(d->pos, g_vxPathPoint);
  VxVec3Copy(d->prevPos, g_vxPathPoint);
  d->pathNode = g_pVxPathNode;
  d->pathSeg = g_vxPathSeg;
  d->gatesPassed = d->gateCounter = g_vxPathGates;
  d->lapsDone = d->lap = g_vxPathStarts;
  memset(d->vel, 0, sizeof d->vel);
  d->lapTime = 0.0f;
  const float* e = vx_race_diff_entry(g_Vx0B380C, 0, g_vxRaceWeather);
  d->speedValue = e ? e[6] : 0.0f;
  d->timeValue = e ? e[0] : 0.0f;
  d->rank = g_vxRaceNDriver - 1 - i;
}

// ---- The car pool ----------------------------------------------------------

namespace {

// The key must stay the first member: VxRankCmpKey reads it as a float at the start of the
// element.
struct PoolKey {
  float key;
  int32_t driver;
};

float driver_dist(const Driver_623E0& d) { return d.car ? d.car->pathDist : d.pathDist; }
int32_t driver_lap(const Driver_623E0& d) { return d.car ? d.car->pathLap : d.lap; }
const float* driver_pos(const Driver_623E0& d) { return d.car ? d.car->mat + 12 : d.pos; }
bool ai_driver(const Driver_623E0& d) { return d.index >= g_vxRaceNEntrant; }
bool faded(const Driver_623E0& d) { return d.car && d.car->ctlByte == 2 && d.car->alpha == 0.0f; }

// Saves the car's progress in the driver record before cutting the link both ways. The cooldown is
// two seconds of steps, 120 at 60 Hz, and stops the next driver from losing the car over distance
// at once.
void give_up(Driver_623E0& d) {
  VxCar* car = d.car;
  VxVec3Copy(d.pos, car->mat + 12);
  VxVec3Copy(d.vel, car->velCopy);
  d.speed = car->speed;
  d.pathNode = car->pathNode;
  d.pathSeg = car->pathSeg;
  d.gatesPassed = car->gatesPassed, d.gateCounter = car->gateCounter;
  d.lapsDone = car->lapsDone, d.lap = car->pathLap;
  d.lapTime = car->lapTime, d.bestLap = car->lapData[VX_LAP_BEST];
  d.pathDist = car->pathDist;
  d.car = nullptr;
  car->driver = nullptr;
  car->poolCooldown = 60 * int32_t(lu_tick_hz()) / 30;
}

// The reverse of give_up: loads the saved progress into the car, then places it on the path facing
// along its segment.
void take_car(Driver_623E0& d, VxCar* car) {
  car->speed = d.speed;
  car->pathNode = d.pathNode;
  car->pathSeg = d.pathSeg;
  car->gatesPassed = d.gatesPassed, car->gateCounter = d.gateCounter;
  car->lapsDone = d.lapsDone, car->pathLap = d.lap;
  car->lapTime = d.lapTime, car->lapData[VX_LAP_BEST] = d.bestLap;
  car->pathDist = d.pathDist;
  car->driver = &d;
  d.car = car;
  car->ctlByte = 0;
  car->alpha = 1.0f;
  VxCarInitTables(car);
  memcpy(car->rgb, d.rgb, 3);
  VxMakeEnemyCarColorPanels(&d);
  // Orientation from the path segment: forward along it, up from its cross vectors.
  float fwd[3] = {1, 0, 0}, side[3] = {0, 1, 0}, up[3] = {0, 0, 1};
  const VxPathNode* n = d.pathNode;
  if (n && vx_trk_holds(n, sizeof(VxPathNode)) && d.pathSeg >= 0 && d.pathSeg < n->nSeg &&
      vx_trk_holds(&n->entry[d.pathSeg + 1], sizeof(VxPathEntry))) {
    const VxPathEntry& a = n->entry[d.pathSeg];
    const VxPathEntry& b = n->entry[d.pathSeg + 1];
    VxVec3Direction(fwd, a.centre, b.centre);
    float across[3];
    VxVec3Direction(across, a.right, a.left);
    VxVec3Cross(up, fwd, across);
    if (VxVec3Length(up) > 0.0f) VxVec3Normalise(up);
    else up[0] = 0, up[1] = 0, up[2] = 1;
    // Crossing again makes side perpendicular to both other axes, even where the track's cross
    // direction is not square to the segment.
    VxVec3Cross(side, up, fwd);
  }
  float m[16] = {fwd[0], fwd[1], fwd[2], 0, side[0], side[1], side[2], 0, up[0], up[1], up[2], 0,
                 d.pos[0], d.pos[1], d.pos[2] + 0.1f, 1};
  VxEntSetMatrix(car, m);
  VxEntSetPos(car, d.pos[0], d.pos[1], d.pos[2] + 0.1f);
  // Without this, the jump from the car's old place would count as a move and could cross a gate.
  VxVec3Copy(car->prevPos, car->mat + 12);
  const float v = (d.flags & VX_DRV_HELD) ? 0.0f : 50.0f;
  VxEntSetVel(car, fwd[0] * v, fwd[1] * v, fwd[2] * v);
  memset(car->wheelContact, 0, sizeof car->wheelContact);
  memset(car->respawnWords, 0, sizeof car->respawnWords);
  const int32_t hz = int32_t(lu_tick_hz());
  car->respawnHold = -180 * hz / 30;
  car->body.upsideDown = 40 * hz / 30;
  car->impactLevel = 0;
}

}  // namespace

// Shares the few pool cars among the computer drivers of a season race, nearest to own first. Each
// group frees cars from far drivers or a faded finisher, then gives them to its nearest unfinished
// drivers without one.
void VxLapSaveRestore(VxCar* own) {
  if (mode() != 0 || !own) return;
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > VX_DRIVERS ? VX_DRIVERS : g_vxRaceNDriver;
  const Driver_623E0* me = own->driver;
  if (nd == 0 || !me) return;
  const float L = lap_length();
  PoolKey keys[VX_DRIVERS];
  for (int32_t i = 0; i < nd; ++i) {
    const Driver_623E0& d = g_aVxRaceDriver[i];
    float k;
    if (&d != me && d.car && d.car->index < g_vxRaceNEntrant) {
      k = 1e10f;
    } else if (ai_driver(d) && (d.flags & VX_DRV_FINISHED) && (faded(d) || !d.car)) {
      k = 1e9f;
    } else {
      // The difference of positions within the lap, wrapped to half a lap either way, so a driver
      // laps ahead but close by counts as near. With L 1000, 950 on lap 0 against 2050 on lap 2
      // gives 900, wrapped to -100.
      float b = driver_dist(*me) - driver_dist(d) + L * float(driver_lap(d) - driver_lap(*me));
      if (L > 0.0f) {
        while (b > L / 2) b -= L;
        while (b <= -L / 2) b += L;
      }
      // The path part is squared, so g_vxPoolDist is a limit on that scale and not a plain
      // distance.
      k = b * b + VxVec3Dist(driver_pos(*me), driver_pos(d));
    }
    keys[i] = {&d == me ? -1.0f : k, i};
  }
  vx_qsort(keys, size_t(nd), sizeof keys[0], VxRankCmpKey);
  for (int32_t group = 0; group < 2; ++group) {
    VxCar* freed[VX_DRIVERS];
    int32_t nfreed = 0;
    bool first_faded = false;
    for (int32_t j = 0; j < nd; ++j) {
      Driver_623E0& d = g_aVxRaceDriver[keys[j].driver];
      if (d.group != group || !ai_driver(d) || !d.car) continue;
      // One faded finisher per group gives up its car whatever its cooldown; other drivers need a
      // finished cooldown and a key beyond the limit.
      if (!first_faded && (d.flags & VX_DRV_FINISHED) && faded(d)) {
        first_faded = true;
        VxCar* c = d.car;
        give_up(d);
        freed[nfreed++] = c;
      } else if (d.car->poolCooldown == 0 && keys[j].key > g_vxPoolDist) {
        VxCar* c = d.car;
        give_up(d);
        freed[nfreed++] = c;
      }
    }
    // Hands out the group's first pool car if nobody drives it, which is how the first cars get
    // drivers after the grid placement.
    if (nfreed == 0) {
      const int32_t spare = g_vxRaceNEntrant + group;
      if (spare >= 0 && spare < 16 && !g_aVxRaceCar[spare].driver && g_aVxRaceCar[spare].poolCooldown == 0)
        freed[nfreed++] = &g_aVxRaceCar[spare];
    }
    int32_t next = 0;
    for (int32_t j = 0; j < nd && next < nfreed; ++j) {
      Driver_623E0& d = g_aVxRaceDriver[keys[j].driver];
      if (d.group != group || !ai_driver(d) || d.car || (d.flags & VX_DRV_FINISHED)) continue;
      take_car(d, freed[next++]);
    }
  }
}

int VxRankCmpKey(const void* a, const void* b) {
  const float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
  return x > y ? 1 : x < y ? -1 : 0;
}

void VxRankAssign(void) {
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > VX_DRIVERS ? VX_DRIVERS : g_vxRaceNDriver;
  if (g_vxRaceNet) {
    for (int32_t k = 0; k < g_VxCarCount && k < 16; ++k) g_aVxRaceCar[k].rank = VxNetGetA102212D0(k);
    return;
  }
  PoolKey keys[VX_DRIVERS];
  int32_t n = 0;
  for (int32_t i = 0; i < nd; ++i)
    if (!(g_aVxRaceDriver[i].flags & VX_DRV_FINISHED)) keys[n++] = {driver_dist(g_aVxRaceDriver[i]), i};
  vx_qsort(keys, size_t(n), sizeof keys[0], VxRankCmpKey);
  for (int32_t j = 0; j < n; ++j) {
    Driver_623E0& d = g_aVxRaceDriver[keys[j].driver];
    // The sort puts the rearmost first. With 20 drivers and 3 finished, the 17 left get ranks 19
    // down to 3, following on from the finishers' 0 to 2.
    d.rank = nd - 1 - j;
    if (d.car) d.car->rank = d.rank;
  }
}

// ---- Season results --------------------------------------------------------

namespace {
struct SavedPlayer {
  int32_t model, lapsDone, lap;
  float place;
  float laps[VX_LAP_TIMES];
};
SavedPlayer s_saved[2];
}  // namespace

void VxCarStateSave(void) {
  for (int32_t k = 0; k < 2 && k < g_vxRaceNEntrant; ++k) {
    const VxCar& c = g_aVxRaceCar[k];
    SavedPlayer& s = s_saved[k];
    s.model = c.modelIndex, s.lapsDone = c.lapsDone, s.lap = c.pathLap, s.place = c.lapData[VX_LAP_PLACE];
    for (int32_t i = 0; i < VX_LAP_TIMES; ++i) s.laps[i] = i < g_CBE8 ? c.lapData[i] : 0.0f;
  }
  g_vxRaceStatesSaved = 1;
}

// Needs an earlier VxCarStateSave, as it reads s_saved without checking. In mode 0 it also writes
// the season result from the saved values.
void VxCarStateRestore(void) {
  for (int32_t k = 0; k < 2 && k < g_vxRaceNEntrant; ++k) {
    VxCar& c = g_aVxRaceCar[k];
    const SavedPlayer& s = s_saved[k];
    if (mode() == 0 && c.season) {
      VxSeasonBlock& r = *c.season;
      // Four stages per season, with both parts capped: season 2, stage 1 gives slot 9.
      const int32_t at = 4 * (r.season < VX_SEASONS ? r.season : VX_SEASONS - 1) + (r.stage < 4 ? r.stage : 3);
      const int32_t place = int32_t(s.place);
      r.stage_result[at] = uint8_t(place >= 0 && place < VX_PLACES ? g_aVxRacePlaceMsg[place] : 0);
      r.score[at] = uint16_t(place);
      float total = 0.0f;
      for (int32_t i = 0; i < VX_LAP_TIMES && i < g_CBE8; ++i) total += s.laps[i];
      r.value[at] = int32_t(total * 100.0f);
    }
    c.modelIndex = s.model, c.lapsDone = s.lapsDone, c.pathLap = s.lap, c.lapData[VX_LAP_PLACE] = s.place;
    memcpy(c.lapData, s.laps, sizeof s.laps);
  }
}

// Only drops the reference to the texts; no memory is released here.
void VxDriverAssetsFree(Driver_623E0* d) {
  d->texts = nullptr;
  d->textCount = 0;
}

void VxRaceDriverReset(void) {
  for (Driver_623E0& d : g_aVxRaceDriver) VxDriverAssetsFree(&d);
}

VX_NS_END
