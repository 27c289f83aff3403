// The race start and the car model slots.
#include "gamea/race/vx_grid.h"

#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_path.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_tyre.h"

#include <cstring>

// Sets up the start of a race and ties cars to their model slots. VxCarEntInit links the first
// entities to cars and spreads the others along the main path with VxPathGates, whose globals it
// copies straight away; VxCarGridStart places a car on the grid and resets its race state. The
// rest fills slots, either in one go or as a stream: VxCarModelStream begins it, repeated calls of
// VxEntLoadModel carry it on, and the count of packed bytes left marks it as busy.
HLV_BEGIN

namespace {

constexpr s32 kMaxSegments = 1 << 16;  // a walk over more is a damaged path
constexpr bool kUsa = HLV_BY_BUILD(true, false);

u8* slot_block(s32 slot) {
  if (slot < 0 || slot >= s32(VX_CAR_SLOTS)) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(VX_CAR_SLOT0 + u32(slot) * VX_CAR_SLOT, VX_CAR_SLOT));
}

// Gives a writable pointer to one word of a kind's table record, or null for a kind outside the
// table.
s32* kind_word(s32 kind, u32 off) {
  if (kind < 0 || kind >= s32(VX_KINDS)) return nullptr;
  return hlv_ptr32_as<s32>(VX_KIND_TABLE + u32(kind) * VX_KIND_REC + off);
}

void paint(VxVehicle* car) {
  // The shifts reduce 8-bit colour parts to 5 bits, so 255 becomes 31.
  if (u8* m = static_cast<u8*>(hlv_rdram_span(car->model, VX_CAR_SLOT)))
    VxEntPaintTexture(m, car->rgb[0] >> 3, car->rgb[1] >> 3, car->rgb[2] >> 3);
}

// The gate count of the track header, 0 when it is not one of the records
// that fit.
s32 gate_count() {
  const u8* h = VxTrackSpan(VX_TRACK_ADDR, VX_TRK_GATE_COUNT + 4);
  if (!h) return 0;
  const u32 g = hlv_be32(h + VX_TRK_GATE_COUNT);
  return g <= VX_GATES_MAX ? s32(g) : 0;
}

void gate_test(const f32* from, const f32* to, s32 gates) {
  if (gates == 0) return;
  // Only the gate after the last one counted is tested, so gates count in order and at most one
  // per call. With 8 gates, the eighth crossing is of (7 + 1) % 8 = 0, which adds a lap. A nonzero
  // gate count means the header was readable, so h is used untested.
  const s32 g = (D_8028B82C + 1) % gates;
  const u8* h = VxTrackSpan(VX_TRACK_ADDR, VX_TRK_GATE_COUNT);
  const f32 a[2] = {hlv_bef32(h + VX_TRK_GATES + 20 * g), hlv_bef32(h + VX_TRK_GATES + 20 * g + 4)};
  const f32 b[2] = {hlv_bef32(h + VX_TRK_GATES + 20 * g + 8), hlv_bef32(h + VX_TRK_GATES + 20 * g + 12)};
  if (!VxSegmentsOverlapXY(from, to, a, b)) return;
  ++D_8028B82C;
  if (g == 0) ++D_8028B830;
}

}  // namespace

f32 VxRaceTimeLeft(s32 cls) {
  const s32 track = D_8028B940;
  if (track < 0 || track >= 15 || cls < 0 || cls >= s32(VX_TIME_CLASSES) || !D_80271D1C[track]) return 0.0f;
  const s32 weather = D_8028C800;
  // Any weather outside 1 to 3 uses the first row. Class 2 with weather 3 reads at 68 + 168 + 56 =
  // 292.
  const s32 w = weather >= 1 && weather <= 3 ? weather - 1 : 0;
  const u8* t = static_cast<const u8*>(hlv_rdram_span(D_80271D1C[track] + 68 + 84 * u32(cls) + 28 * u32(w), 4));
  return t ? hlv_bef32(t) : 0.0f;
}

// Uses up the distance segment by segment from the start of the path, testing each stretch for a
// gate. If the path cannot be opened, the position, record address and counters stay zero.
void VxPathGates(u32 path, f32 distance) {
  D_8028B82C = 0;
  D_8028B830 = 0;
  D_8028B824 = 0;
  D_8028B828 = 0;
  VxVec3Zero(D_8031B750);
  const s32 gates = gate_count();
  VxPathRef p;
  if (!VxPathOpen(VxPathEnter(path), &p)) return;
  f32 x = distance;
  s32 k = 0;
  // Moving to another record uses up a turn as well, so a ring of empty records also ends.
  for (s32 walked = 0; walked < kMaxSegments; ++walked) {
    if (k >= p.count) {  // past the record's last segment
      VxPathRef next;
      if (!VxPathOpen(VxPathNextRec(p), &next)) break;
      p = next;
      k = 0;
      continue;
    }
    f32 c0[3], c1[3];
    VxPathCentre(p, k, c0);
    VxPathCentre(p, k + 1, c1);
    const f32 len = VxPathDist(p, k) - VxPathDist(p, k + 1);
    if (x <= len) {
      f32 d[3];
      VxVec3Sub(d, c1, c0);
      VxVec3MulAdd(D_8031B750, c0, d, len != 0.0f ? x / len : 0.0f);
      // Tests only the stretch up to the point, so a gate further along the same segment is not
      // counted.
      gate_test(c0, D_8031B750, gates);
      break;
    }
    gate_test(c0, c1, gates);
    x -= len;
    // Keeps the output on the last node reached, which is the result if the path ends before the
    // distance does.
    VxVec3Copy(D_8031B750, c1);
    ++k;
  }
  D_8028B824 = p.addr;
  D_8028B828 = k;
}

// Puts the lane data back to fixed starting values; the entries of ring16 are only partly written.
void VxAiLaneSetup(VxVehicle* car) {
  memset(car->lane_state, 0, sizeof car->lane_state);
  for (s32 i = 0; i < 4; ++i) {
    const s32 two = 2;
    memcpy(car->lane_state + 16 + 4 * i, &two, 4);
  }
  const f32 weights[4] = {0.0f, 0.15f, 0.3f, 0.45f};
  memcpy(car->lane_weight, weights, sizeof weights);
  const u32 low = 0xFF000000u;
  for (auto& e : car->ring16) {
    memset(e, 0, 6);
    memcpy(e + 12, &low, 4);
  }
  memset(car->ring6, 0, sizeof car->ring6);
  for (u16& l : car->lane_pick) l = 2;
}

void VxCarGridStart(VxVehicle* car) {
  const s32 i = VxCarIndexOf(car);
  if (i < 0 || i >= VX_CARS) return;
  VxCarResetFrames(car);
  VxEntSetRecord(car, i);
  const s32 mode = D_8026FF18;
  s32 row = 0;
  f32 lane = 0.0f;
  // In these modes the car starts alone in the first row, centred on the line. Otherwise two share
  // a row, even indexes on one side and odd on the other.
  if (!(mode == 0 || mode == 2 || mode == 4 || (mode == 3 && D_8026FF08 == 1))) {
    row = i >> 1;
    lane = (i & 1) ? -0.5f : 0.5f;
  }
  const u32 h = u32(VX_TRACK_ADDR);
  const f32 x0 = VxTrackF32(h + VX_TRK_START_POS), y0 = VxTrackF32(h + VX_TRK_START_POS + 4),
            z0 = VxTrackF32(h + VX_TRK_START_POS + 8), a = VxTrackF32(h + VX_TRK_START_HEADING);
  // Car 3 in a paired grid has row 1 and lane -0.5, so it stands 16 back and 1.5 to its side, with
  // a progress of 1.5 x -8 = -12.
  const f32 back = f32(row + 1) * 8.0f, side = lane * 3.0f;
  VxCarSetPos(car, x0 - side * cosf(a + 1.5707964f) - back * cosf(a),
              y0 - side * sinf(a + 1.5707964f) - back * sinf(a), z0 + 0.1f);
  car->progress = (f32(row) + 0.5f) * -8.0f;
  VxCarSetHeading(car, a);
  // With both positions equal, the first gate test sees no jump from wherever the car was before.
  VxVec3Copy(car->prev_pos, car->mat + 12);
  VxVec3Copy(car->grid_pos, car->mat + 12);
  VxCarCamInit(car);
  car->ai_fwd_timer = car->ai_rev_timer = car->ai_rev_count = 0;
  car->ai_fwd_count = -180;
  VxCarSetVel(car, 0.0f, 0.0f, 0.0f);
  VxPathRef main;
  if (VxPathOpen(VxPathMain(), &main)) {
    car->lap_time = car->race_time = car->best_lap = 0.0f;
    car->time_left = VxRaceTimeLeft(car->class_index);
    car->path = main.addr;
    car->node = 0;
    f32 c0[3], c1[3];
    VxPathCentre(main, 0, c0);
    VxPathCentre(main, 1, c1);
    VxVec3Direction(car->track_dir, c0, c1);
  } else {
    const f32 x[3] = {1.0f, 0.0f, 0.0f};
    VxVec3Copy(car->track_dir, x);
  }
  // Places start in reverse: with four entrants, car 0 has place 3, counted from 0.
  car->place = D_8028B7F0 - 1 - i;
  car->laps = car->word3996 = car->gate_max = 0;
  // Starting at -1 lets the first pass over the start line bring the gate and lap counts to 0
  // without completing a lap.
  const s32 start = (i < D_8026FF08 || mode == 1 || mode == 2 || mode == 4) ? -1 : 0;
  car->gate = car->lap_count = start;
  car->found = car->code_count = 0;
  car->heading = 0.0f;
  car->ground_count = car->hold_off = 0;
  // Clears a run of 48 bytes that begins at hud_speed, so it depends on the field order of
  // VxVehicle.
  memset(&car->hud_speed, 0, 48);
  // Covers the eight sector counts of two bytes and the two bytes after them.
  memset(car->damage, 0, 18);
  car->cam_cut = 0;
  car->word3896 = car->word3900 = 0;
  car->word3904 = 0.0f;
  car->word3908 = 1.0f;
  VxAiLaneSetup(car);
}

void VxCarEntInit(VxEntity* ent) {
  // The index comes from the address, so ent must be an element of the entity table; a pointer
  // outside it is ignored.
  const s32 e = s32(ent - D_803239A0);
  if (e < 0 || e >= VX_ENTITIES) return;
  const s32 players = D_8026FF08, mode = D_8026FF18;
  s32 n = mode == 0 ? players : mode == 1 ? 2 : D_8028B7F4;
  if (n > VX_CARS) n = VX_CARS;
  ent->index = e;
  memcpy(ent->rgb, D_8028B904 + 3 * e, 3);
  ent->flags = 0;
  // Chooses the car whose speed carries the object in VxGhostPlaybackStep: the first or the second
  // after the human cars.
  ent->ref_group = e < players + 13 ? 0 : 1;
  if (e < n) {
    ent->car = hlv_addr32(D_8031B760 + e);
    D_8031B760[e].entity = hlv_addr32(ent);
    return;
  }
  ent->car = 0;
  const s32 track = D_8028B940;
  f32 dist;
  // On tracks 2 and 7 entity 5 starts at 2600, elsewhere at 2750. The second group starts afresh:
  // its first object is at 13 x 600 - 7760 = 40 and the others follow 600 apart.
  if (e < players + 13) dist = f32(e) * ((track == 2 || track == 7) ? 520.0f : 550.0f);
  else dist = f32(e - players) * 600.0f - 7760.0f;
  VxPathGates(VxPathMain(), dist);
  VxVec3Copy(ent->pos, D_8031B750);
  VxVec3Copy(ent->prev_pos, D_8031B750);
  ent->path = D_8028B824;
  ent->node = D_8028B828;
  ent->gate_max = ent->gate = D_8028B82C;
  ent->laps = ent->lap_count = D_8028B830;
  ent->lap_time = ent->best_lap = ent->race_time = 0.0f;
  ent->time_left = VxRaceTimeLeft(D_8031B760[0].class_index);
  ent->distance = dist;
  ent->place = D_8028B7F0 - 1 - e;
}

// Binds without loading, so the slot must already hold the model. An invalid slot leaves the car
// as it was.
void VxEntSetRecord(VxVehicle* car, s32 slot) {
  if (!slot_block(slot)) return;
  car->model = VX_CAR_SLOT0 + u32(slot) * VX_CAR_SLOT;
  if (kUsa) paint(car);
  VxCarPhysInit(car);
}

void VxEntLoadRecord(VxVehicle* car, s32 slot, s32 kind) {
  VxCarModelInstall(slot, kind, nullptr);
  // In this build the car's own colour is painted onto the model; in the other the car takes its
  // colour from the model.
  if (kUsa) {
    VxEntSetRecord(car, slot);
    return;
  }
  u8* block = slot_block(slot);
  if (!block) return;
  car->model = hlv_addr32(block);
  VxCarPhysInit(car);
  VxCarColourFromModel(car, block);
}

void VxEntLoadRecordPainted(VxVehicle* car, s32 slot, s32 kind) {
  VxCarModelInstall(slot, kind, nullptr);
  u8* block = slot_block(slot);
  if (!block) return;
  car->model = hlv_addr32(block);
  VxCarPhysInit(car);
  paint(car);
}

void VxEntRefreshColour(VxVehicle* car) {
  if (kUsa) paint(car);
  VxCarPhysInit(car);
}

void VxCarModelStream(VxModelStream* stream, s32 slot, s32 kind, s32 buffer) {
  u8* block = slot_block(slot);
  s32* rom = kind_word(kind, VX_KIND_ROM);
  // Invalid arguments leave the stream untouched, including one that is still running.
  if (!block || !rom || buffer < 0 || buffer >= s32(VX_STREAM_WINDOWS)) return;
  const u32 size = VxRomReadSize(u32(*rom));
  *kind_word(kind, VX_KIND_SIZE) = s32(size);
  // Refused before any byte is written: the model would run into the next slot.
  if (size > VX_CAR_SLOT) {
    VxFatalf("Car %d too big (%d vs. %d)", kind, s32(size), s32(VX_CAR_SLOT));
    stream->rom.left = 0;
    return;
  }
  // Each buffer number has its own window, so two streams can run side by side without sharing
  // one.
  VxStreamInit(&stream->rom, D_802F7F00 + u32(buffer) * VX_STREAM_WINDOW);
  // VxEntLoadModel finds its destination and source through these two fields on later calls.
  stream->slot = slot;
  stream->kind = kind;
  VxRomUnpack(block, u32(*rom), &stream->rom);
}

// Returns the packed bytes still to come. Zero covers idle, failed and finished alike, so it alone
// does not show that a model was installed.
s32 VxEntLoadModel(VxModelStream* stream) {
  if (stream->rom.left == 0) return 0;
  u8* block = slot_block(stream->slot);
  s32* rom = kind_word(stream->kind, VX_KIND_ROM);
  if (!block || !rom) {  // a damaged record: the stream ends
    stream->rom.left = 0;
    return 0;
  }
  if (VxRomUnpack(block, u32(*rom), &stream->rom) == 0) return 0;  // failed: nothing installed
  if (stream->rom.left != 0) return s32(stream->rom.left);
  // The kind is recorded and the model rebased only after the last packed byte, when the whole
  // block is in place.
  D_8031B238[stream->slot] = stream->kind;
  VxEntRebaseModel(block);
  return 0;
}

s32 VxEntIsFree(const VxModelStream* stream) { return stream->rom.left == 0; }

HLV_END
