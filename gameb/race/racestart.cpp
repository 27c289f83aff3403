// The race start and the per-car resets before the first tick.
#include "gameb/race/racestart.h"

#include <cmath>
#include <cstring>

#include "app/lu_tick.h"
#include "gameb/frontend/model.h"
#include "gameb/net/net.h"
#include "gameb/net/netrace.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/car.h"
#include "gameb/race/carphys.h"
#include "gameb/race/input.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/sound.h"
#include "gameb/race/track.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/carpaint.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/snap.h"
#include "gameb/scene/world.h"
#include "platform/sdk/sdk.h"

// Prepares the race state and puts cars on the track. VxGlRaceStart resets the cars and their
// season blocks, loads saved data, then settles track, weather and car options, in that order
// because the later steps overwrite defaults set by the earlier ones. VxCarStartInit_1005E7B0
// places a car on the grid, and VxCarRespawn_1005C6D0 puts it back on the path later. The model
// slots, the network car table and the weather flags are shared arrays changed by the small
// routines between them.
VX_NS_BEGIN

int32_t g_aVxEntRecs[64];
int32_t g_vxRaceBeginDifficulty;
alignas(16) uint8_t g_ab0C12A0[VX_MODEL_SLOTS][VX_CAR_SLOT];
// The model number loaded into each slot, -1 before the first load. More slots need more
// initialisers here, as missing ones would become 0, which is a model number.
int32_t g_aVxSlotModel[VX_MODEL_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
uint8_t g_aVxDriverRgb[VX_DRIVERS][3];
float g_vxRespawnMargin, g_vxRespawnSpacing, g_vxRespawnDrop;
int32_t g_vxNetReady;
uint32_t g_hVxRaceMutex;
float g_vxRaceClockK;
uint32_t g_vxSaveMediaBase;
int32_t g_aVxCursor[2];
VxZeroRegion g_aVxZeroRegions[VX_ZERO_REGIONS];
int32_t g_vxRaceStartMarker;

namespace {

// Static blocks lent to the first two cars when their season pointer is null, so nothing has to
// free them.
VxSeasonBlock s_pair[2];

int32_t mode(void) { return g_vxRaceRules[3]; }

// The season table's entry of a season index, capped into the table.
const uint8_t* season_entry(int32_t season) {
  // The index is capped at both ends, so a bad season number reads the first or last entry and not
  // memory outside the table.
  const int32_t n = int32_t(sizeof g_aVx0B3820 / VX_SEASON_ENTRY);
  if (season < 0) season = 0;
  if (season >= n) season = n - 1;
  return g_aVx0B3820 + size_t(season) * VX_SEASON_ENTRY;
}

int32_t player_season(void) {
  const VxSeasonBlock* s = g_aVxRaceCar[0].season;
  return s ? s->season : 0;
}

// A car model number from outside input: the model table's, else 0.
int32_t model_or_default(int32_t m) { return m >= 0 && m < int32_t(VX_CAR_MODELS) ? m : 0; }

void reset_selection(VxSeasonBlock* s) {
  s->round = 0;
  s->season = 0;
  s->stage = 0;
  // VxGlRaceStart replaces these three values with 0xFFFF in modes 1 and 6.
  s->ghost_b = 258, s->ghost_a = 4, s->unlock3 = 1;
  s->car_option = 0, s->transmission = 1, s->tire = 2, s->suspension = 1, s->device = 5;
  memset(s->stage_result, 0, sizeof s->stage_result);
  memset(s->score, 0, sizeof s->score);
  memset(s->value, 0, sizeof s->value);
}

}  // namespace

const float* vx_race_diff_entry(int32_t track, int32_t kind, int32_t weather) {
  if (track < 0 || track >= int32_t(VX_TRACKS) || kind < 0) return nullptr;
  // Weather 1 to 3 picks column 0 to 2; other values share column 0.
  const int32_t w = weather >= 1 && weather <= 3 ? weather - 1 : 0;
  // Each entry is seven floats, three entries to a kind: kind 2 with weather 3 starts at (2 * 3 +
  // 2) * 28 = byte 224. The 64-bit arithmetic keeps a large kind from overflowing before the
  // bounds test.
  const int64_t at = (int64_t(kind) * 3 + w) * 7 * int64_t(sizeof(float));
  if (at + 7 * int64_t(sizeof(float)) > int64_t(sizeof g_aVxRaceDiff[0].values)) return nullptr;
  return reinterpret_cast<const float*>(g_aVxRaceDiff[track].values + at);
}

int32_t VxPairBufReset(void) {
  for (int i = 0; i < 2; ++i) {
    // A block that is already bound stays bound and is just cleared.
    if (!g_aVxRaceCar[i].season) g_aVxRaceCar[i].season = &s_pair[i];
    memset(g_aVxRaceCar[i].season, 0, VX_SEASON_APPLIED);
  }
  return 1;
}

void VxBitLatchTake(VxCarCtl* ctl, uint32_t mask) {
  if (!ctl) return;
  // The bits must reach held before they are cleared from flags. With flags 6 and mask 2, held
  // gains 2 and flags keeps 4.
  ctl->held |= ctl->flags & mask;
  ctl->flags &= ~mask;
}

void VxRaceInitStatics(void) {
  g_pVxCarModelTable = g_ab0C12A0[0];
  g_vxRaceClockK = 46875.0f;
  g_vxRaceStartMarker = 0;
  // One mutex for the program: the kernel's object table never frees.
  if (!g_hVxRaceMutex) g_hVxRaceMutex = vx_os_mutex(0);
}

void VxRaceCarReset(VxCar* car) {
  VxEntityBindAux(car);
  // The index comes from the address, so the car must be an element of g_aVxRaceCar.
  const int32_t k = int32_t(car - g_aVxRaceCar);
  car->index = k;
  // In a network race (mode 6) the car keeps the colour it has.
  if (mode() != 6 && k < VX_DRIVERS) memcpy(car->rgb, g_aVxDriverRgb[k], 3);
  if (k < 2) {
    if (!car->season) car->season = &s_pair[k];
    reset_selection(car->season);
    car->selection = car->season;
  } else {
    car->selection = nullptr;
  }
  // Needs the index set above and the season of car 0, which VxEntSlotsReset provides by resetting
  // car 0 first.
  VxRaceCarPickIndex(car);
  car->modelLoaded = 0;
}

void VxEntSlotsReset(void) {
  for (int32_t k = 0; k < 16; ++k) {
    VxRaceCarReset(&g_aVxRaceCar[k]);
    VxEntInit(&g_aVxEnts[k]);
  }
  VxCursorPairSet(0, 0);
}

// Chooses the car model by role. Players take the season's car in mode 0 and otherwise keep
// theirs; in modes 1 and 6 the other cars keep theirs too. In the remaining modes the first car
// after the players takes the season's AI car, and the rest share a model from the season's mask.
void VxRaceCarPickIndex(VxCar* car) {
  const int32_t k = car->index;
  const uint8_t* e = season_entry(player_season());
  if (k < g_vxRaceNEntrant) {
    if (mode() == 0) car->modelIndex = model_or_default(e[VX_SEASON_CAR]);
    return;
  }
  if (mode() == 1 || mode() == 6) {
    car->modelIndex = model_or_default(car->modelIndex);
    return;
  }
  if (k == g_vxRaceNEntrant) {
    car->modelIndex = model_or_default(e[VX_SEASON_AI_CAR]);
    return;
  }
  uint16_t mask;
  // Copied bytewise because the 16-bit mask sits in a byte table and may not be aligned.
  memcpy(&mask, season_entry(player_season() > 3 ? 3 : player_season()) + VX_SEASON_CAR_MASK, 2);
  int32_t c = 0;
  while (c < 16 && !(mask >> c & 1)) ++c;
  // The lowest set bit wins: mask 0x0028 gives model 3. An empty mask gives model 5.
  car->modelIndex = c == 16 ? 5 : c;
}

void VxCarStartInit_1005E7B0(VxCar* car) {
  const int32_t k = car->index;
  // Bound before VxEntModelCopy, which takes the car's data from the model.
  if (k >= 0 && k < VX_MODEL_SLOTS) car->modelSlot = reinterpret_cast<VxCarModel*>(g_ab0C12A0[k]);
  // The engine, gearbox and collision box come from the model; the slot stays
  // bound, as the car is drawn from it.
  VxEntModelCopy(car);
  float a = 0.0f, b = 0.0f;
  const int32_t m = mode();
  // In these cases the car starts alone in the centre of the first row; otherwise the grid has two
  // cars to a row.
  if (!(m == 0 || m == 2 || m == 4 || (m == 3 && g_vxRaceNEntrant == 1))) {
    // A network race orders the grid by network slot, not by the car's place in the local table.
    const int32_t c = g_vxRaceNet ? car->netSlot : k;
    b = float(c / 2);
    a = c % 2 == 0 ? 0.5f : -0.5f;
  }
  const VxTrackRace& t = g_vxTrkRace;
  const float h = t.heading, side = h + 1.5707964f;
  // Rows are 8 apart and the two columns 3 apart. Place 3 gives b = 1 and a = -0.5, so it stands
  // 16 behind the start point and 1.5 to the left of the heading.
  const float x = t.start[0] - a * 3.0f * sdk::cosf(side) - (b + 1.0f) * 8.0f * sdk::cosf(h);
  const float y = t.start[1] - a * 3.0f * sdk::sinf(side) - (b + 1.0f) * 8.0f * sdk::sinf(h);
  VxEntSetHeading(car, h);
  VxEntSetPos(car, x, y, t.start[2] + 0.1f);
  VxEntSetVel(car, 0.0f, 0.0f, 0.0f);
  VxEntSetAngVel(car, 0.0f, 0.0f, 0.0f);
  // Negative because the car stands before the line: the front row gets -4 and the next -12.
  car->pathDist = (b + 0.5f) * -8.0f;
  car->heading = h;
  // Both positions are taken after the car is placed, so they do not hold the spot from an earlier
  // race.
  VxVec3Copy(car->prevPos, car->mat + 12);
  VxVec3Copy(car->startPos, car->mat + 12);
  VxCamFrameInitB(car);
  memset(car->respawnWords, 0, sizeof car->respawnWords);
  car->respawnHold = -180;
  if (const VxPathHeader* path = VxTrackPath()) {
    car->msg[0].left = car->msg[1].left = 0.0f;
    const float* e = vx_race_diff_entry(g_Vx0B380C, car->modelIndex, g_vxRaceWeather);
    // Without a table entry for this track, model and weather the budget is 0.
    car->timeBudget = e ? e[0] : 0.0f;
    car->pathNode = VxPathNodeAt(path->first);
    car->pathSeg = 0;
    if (const VxPathNode* n = car->pathNode) {
      // The first segment gives a starting direction until VxCarTrackLocate stores its own.
      float d[3];
      VxVec3Sub(d, n->entry[1].centre, n->entry[0].centre);
      VxVec3Normalise(d);
      VxVec3Copy(car->pathDir, d);
    }
  } else {
    car->fly = 1;
  }
  // Ranks run against the car order: with 6 drivers car 0 gets 5 and car 5 gets 0.
  car->rank = g_vxRaceNDriver - 1 - k;
  car->driver = nullptr;  // until the grid placement binds it
  car->poolCooldown = 0;
  const bool starts_back = k < g_vxRaceNEntrant || m == 1 || m == 2 || m == 4 || m == 6;
  car->gatesPassed = 0;
  car->gateCounter = starts_back ? -1 : 0;
  // Lap -1 goes with the negative pathDist: VxCarTrackLocate adds one lap length to it, which puts
  // the car near the end of the lap before the first.
  car->pathLap = starts_back ? -1 : 0;
  car->lapsDone = 0;
  car->lapTime = 0.0f;
  memset(car->lapData, 0, sizeof car->lapData);
  car->raceTime = 0.0f;
  memset(car->msg, 0, sizeof car->msg);
  memset(car->msgText, 0, sizeof car->msgText);
  memset(car->msgText2, 0, sizeof car->msgText2);
  VxCarInitTables(car);
  VxCarClear29C8(car);
  car->startOne = 1.0f;
}

// Puts a car back at the left edge of its current path segment, at rest and facing along the path.
// It acts when the upside-down counter is negative or the car has dropped below the track's lowest
// point by more than the margin.
void VxCarRespawn_1005C6D0(VxCar* car) {
  if (!car) return;
  const bool fallen = car->mat[14] < g_vxTrkRace.lowest - g_vxRespawnMargin;
  if (car->body.upsideDown >= 0 && !fallen) return;
  VxCarInitTables(car);
  float p[3] = {car->mat[12], car->mat[13], car->mat[14]};
  const VxPathNode* n = car->pathNode;
  // An index equal to nSeg is allowed, as a node has nSeg + 1 entries. If the checks fail, the
  // car's own position is used.
  if (n && vx_trk_holds(n, sizeof(VxPathNode)) && car->pathSeg >= 0 && car->pathSeg <= n->nSeg &&
      vx_trk_holds(&n->entry[car->pathSeg], sizeof(VxPathEntry)))
    VxVec3Copy(p, n->entry[car->pathSeg].left);
  // Spreads the cars by index so that several respawning at one place do not overlap; mode 2
  // leaves this out.
  if (mode() != 2) p[0] += g_vxRespawnSpacing * float(car->index);
  p[2] -= g_vxRespawnDrop;
  VxEntSetHeading(car, VxAtan2(car->pathDir[0], car->pathDir[1]));
  VxEntSetPos(car, p[0], p[1], p[2]);
  VxEntSetVel(car, 0.0f, 0.0f, 0.0f);
  VxEntSetAngVel(car, 0.0f, 0.0f, 0.0f);
  // The wheels are bodies of their own, so their old motion would carry over if just the car were
  // stopped.
  for (VxRigidBody& w : car->wheel) {
    memset(w.state.vel, 0, sizeof w.state.vel);
    memset(w.state.omega, 0, sizeof w.state.omega);
    w.contact = 0;
  }
  for (int i = 0; i < 4; ++i) car->wheelContact[i] = 2;
  // Scales with the tick rate: 30 ticks a second give -180 and 60 give -360.
  car->respawnHold = -180 * int32_t(lu_tick_hz()) / 30;
  car->body.upsideDown = 0;
  car->ctlByte = 2;
  car->alpha = 0.1f;
  VxCamFrameInitB(car);
  car->tickFlag = 1;
}

// ---- Model slots -----------------------------------------------------------

void VxCarSlotLoad(int32_t slot, int32_t model, int32_t) {
  if (slot < 0 || slot >= VX_MODEL_SLOTS) return;
  VxSub10037740(g_ab0C12A0[slot], model_or_default(model));
  // Records the number after the range check, so it matches what was loaded and not what was asked
  // for.
  g_aVxSlotModel[slot] = model_or_default(model);
}

void VxCarSlotBind_1006FCB0(VxCar* car, int32_t slot) {
  if (slot < 0 || slot >= VX_MODEL_SLOTS) return;
  car->modelSlot = reinterpret_cast<VxCarModel*>(g_ab0C12A0[slot]);
  VxEntRefreshColour(car);
}

// Loads a model into a slot and binds the car to it. Binding comes last because it refreshes the
// car's colour, which should happen with the model and texture words in place.
void VxCarSlotSetup_1006FCE0(VxCar* car, int32_t slot, int32_t model) {
  if (slot < 0 || slot >= VX_MODEL_SLOTS) return;
  VxRgbSinkSet(car, car->rgb[0], car->rgb[1], car->rgb[2]);
  VxCarSlotLoad(slot, model, 0);
  VxSub10074E20(car->texTable);
  memset(car->texState, 0, sizeof car->texState);
  VxCarSlotBind_1006FCB0(car, slot);
  car->modelLoaded = 1;
}

// ---- The network car table -------------------------------------------------

void VxCarTableAdd(int32_t slot) {
  // A joining slot is ignored when either the car table or the driver count is full.
  if (g_VxCarCount < 0 || g_VxCarCount >= 16 || g_vxRaceNDriver >= VX_DRIVERS) return;
  VxCar& car = g_aVxRaceCar[g_VxCarCount];
  uint8_t b[4] = {};
  const uint32_t code = VxNetSlotGetF030(slot, &b[1], &b[2], &b[3]);
  // Capped, not cut to a byte: a code of 257 would otherwise wrap to 1 and pass as a real model.
  b[0] = uint8_t(code < 0xFFu ? code : 0xFFu);
  // Datagram data: a car or setting outside its table takes the default.
  car.modelIndex = model_or_default(b[0]);
  car.tyreType = b[1] <= 2 ? b[1] : 2;
  car.suspension = b[2] <= 2 ? b[2] : 1;
  car.automatic = b[3] <= 1 ? b[3] : 1;
  memset(car.name, 0, sizeof car.name);
  // The cleared buffer and the length one short of it keep the name ended by a null.
  if (const char* name = VxNetSlotName(slot)) strncpy(car.name, name, sizeof car.name - 1);
  VxSfxCarBankLoad(g_VxCarCount);
  car.netSlot = slot;
  // The counts rise last, since the new car's index is the old count throughout the steps above.
  ++g_VxCarCount;
  ++g_vxRaceNDriver;
}

void VxCarTableRemove(int32_t slot) {
  for (int32_t k = 0; k < g_VxCarCount && k < 16; ++k) {
    VxCar& car = g_aVxRaceCar[k];
    if (car.netSlot != slot) continue;
    // The car stays in the table and the count is not lowered, so the indices of the other cars
    // stay valid. Its driver links are cut in both directions.
    car.driver = nullptr;
    VxSndRowStop(0, k);
    VxSndRowStop(1, k);
    for (Driver_623E0& d : g_aVxRaceDriver)
      if (d.car == &car) d.car = nullptr;
  }
}

// ---- Weather flags ---------------------------------------------------------

void VxRaceDifficultySet(int32_t kind) {
  int32_t* f = g_aVxEntRecs;
  // Cleared first, so at most one of the three kind flags is set afterwards; kind 1 sets the base
  // flag alone.
  f[VX_WX_A] = f[VX_WX_B] = f[VX_WX_C] = 0;
  f[VX_WX_BASE] = kind >= 1 && kind <= 4;
  if (kind == 2) f[VX_WX_C] = 1;
  if (kind == 3) f[VX_WX_B] = 1;
  if (kind == 4) f[VX_WX_A] = 1;
}

// Re-binds the cars' graphics only: the physics set-up of a colour refresh
// would put the bodies the start just placed back at (0, 0, 2).
void VxRaceDifficultyApply(int32_t kind) {
  VxRaceDifficultySet(kind);
  for (int32_t k = 0; k < g_VxCarCount && k < 16; ++k) {
    const VxCar& c = g_aVxRaceCar[k];
    // Reduces each colour channel from 8 to 5 bits, so 255 becomes 31.
    if (c.modelSlot) VxCarGfxSetColour(c.index, c.rgb[0] >> 3, c.rgb[1] >> 3, c.rgb[2] >> 3);
  }
}

// ---- The season round ------------------------------------------------------

void VxSelLookup(void) {
  const VxSeasonBlock* s = g_aVxRaceCar[0].season;
  const uint8_t* e = season_entry(s ? s->season : 0);
  const int32_t race = s && s->stage < 4 ? s->stage : 0;
  // Track and weather lie in byte pairs from byte 16: stage 2 reads bytes 20 and 21.
  int32_t track = e[16 + 2 * race];
  g_226e80 = e[17 + 2 * race] <= 4 ? e[17 + 2 * race] : 0;
  if (track >= 12) track = 0;
  // Odd rounds swap the two halves of the track list, so track 3 becomes 9 and 9 becomes 3.
  if (s && (s->round & 1)) track = track < 6 ? track + 6 : track - 6;
  g_Vx0B380C = track;
}

void VxRaceSelFromMenu(void) {
  g_vxRaceNEntrant = 1;
  if (mode() == 0) VxSelLookup();
  VxInit220B20();
}

int32_t VxSetMode5(void) {
  VxInit220B20();
  return 1;
}

static int32_t step_nothing(void) { return 1; }

void VxRaceEntrantCountSet(int32_t n) {
  g_vxRaceNEntrant = n;
  // The game step becomes one that does nothing until another is set, as VxGlRaceStart does with
  // VxRaceStep.
  VxGameStepSet(step_nothing);
}

void VxRaceSub1002F6C0(void) { g_vxSaveMediaBase = 0x80096400u; }

// ---- VxGlRaceStart ---------------------------------------------------------

void VxGlRaceStart(void) {
  g_aVxRaceCfgKeep[0] = g_VxCtrlCfg.width;
  g_aVxRaceCfgKeep[1] = g_VxCtrlCfg.height;
  VxSub100770C0();
  g_vxRaceTick = mode() == 4;
  g_vxNetReady = 0;
  g_vxPauseRequest = 0;
  VxRaceInitStatics();
  // Comes before the season writes below, as it binds the blocks and resets them to defaults.
  VxEntSlotsReset();
  if (mode() == 1 || mode() == 6)
    for (int i = 0; i < 2; ++i)
      if (VxSeasonBlock* s = g_aVxRaceCar[i].season) s->ghost_b = s->ghost_a = s->unlock3 = 0xFFFF;
  g_vxRaceNEntrant = 1;
  g_VxCarCount = 2;
  g_vxRaceWeather = 1;
  VxGameStepSet(VxRaceStep);
  g_vxRace5BC8D8 = 8;
  VxRaceSub1002F6C0();
  VxSaveLoad(0, 1);
  VxSaveLoad(2, 1);
  if (mode() == 2) g_vxRaceNEntrant = 1;
  if (mode() == 0) {
    // Runs after the loads because it reads the season, stage and round, and before the weather is
    // set because it writes g_226e80.
    VxSelLookup();
    g_vxRaceNEntrant = 1;
  }
  g_vxRaceWeather = g_226e80 >= 0 && g_226e80 <= 4 ? g_226e80 : 0;
  if (VxSeasonBlock* s = g_aVxRaceCar[0].season) {
    s->car_option = g_7b320, s->transmission = g_7b324, s->tire = g_7b32c, s->suspension = g_7b328;
  }
}

// ---- Small routines --------------------------------------------------------

void VxZeroRegions(void) {
  for (const VxZeroRegion& r : g_aVxZeroRegions) {
    if (!r.at) break;
    // A length of 0 or less is skipped, as a negative one would turn into a huge size.
    if (r.len > 0) memset(r.at, 0, size_t(r.len));
  }
}

void VxPalFetch(void) {
  const VxSeasonBlock* s = g_aVxRaceCar[0].season;
  const int32_t i = s ? s->device : 0;
  // An index outside the colour table leaves the car's colour as it was.
  if (i >= 0 && i < VX_DRIVERS) memcpy(g_aVxRaceCar[0].rgb, g_aVxDriverRgb[i], 3);
}

namespace {
uint8_t s_scratch[32][24];
int32_t s_scratchUsed;
}  // namespace

void* VxScratchRingAlloc(void) {
  // Blocks are static and handed out with their old contents, so the caller has to fill them.
  void* p = s_scratch[s_scratchUsed % 32];
  if (s_scratchUsed < 32) ++s_scratchUsed;
  return p;
}
// Blocks given out earlier will be handed out again, so their pointers must no longer be in use.
void VxScratchRingDrain(void) { s_scratchUsed = 0; }

// The destination needs room for the whole of g_aVxRcaScratch, as no size is passed.
void VxSub10074E20(uint32_t* out) { memcpy(out, g_aVxRcaScratch, sizeof g_aVxRcaScratch); }
void VxPairReset_10073B90(int32_t* pair) { pair[0] = 0; }
// Word 0 of the slot keeps its value.
void VxPairSlotReset(int32_t* slot, int32_t value) { slot[1] = 0, slot[2] = value; }
void VxClearFlag_AB504(void) { g_vxRbInited = 0; }
int32_t VxGetFlag_AB4F0(void) { return g_vxRbB4F0; }
void VxCursorPairSet(int32_t a, int32_t b) { g_aVxCursor[0] = a, g_aVxCursor[1] = b; }
void VxStore_1003BD40(int32_t marker) { g_vxRaceStartMarker = marker; }

VX_NS_END
