// The race start: the cars' places on the starting grid, the race entities
// (cars and the track objects spread along the main path, with the path walk
// that counts the gates passed), the binding of a car to a model slot and
// the streamed loading of car models for the menus.
#pragma once

#include "gamea/console/hlv_rom.h"
#include "gamea/race/vx_records.h"

HLV_BEGIN

// A model stream: a resumable unpack (its packed bytes still to consume,
// byte 24, are the busy word) with the slot and car kind it fills.
struct VxModelStream {
  VxRomStream rom;
  s32 slot;
  s32 kind;
};
static_assert(sizeof(VxModelStream) == 40 && offsetof(VxModelStream, rom.left) == 24 &&
              offsetof(VxModelStream, slot) == 32 && offsetof(VxModelStream, kind) == 36);

enum : u32 {
  VX_STREAM_WINDOW = 32768,  // window w at D_802F7F00 + w x 32,768
  VX_STREAM_WINDOWS = 2,     // one per player
  VX_TRK_GATES = 152,        // 20-byte gate records: end (x, y) at +0, end (x, y) at +8, seconds at +16
  VX_TRK_GATE_COUNT = 352,
  VX_GATES_MAX = 10,         // the records that fit before the count
  VX_TIME_CLASSES = 4,       // classes of the per-track time tables
};

// Path walk outputs: position, record reached (console address), node,
// gates and laps crossed.
#define D_8031B750 (&HLV_GLOBAL(HLV_NS::f32, 0x8031B750, 0x8031B750))
#define D_8028B824 HLV_GLOBAL(HLV_NS::u32, 0x8028B824, 0x8028B824)
#define D_8028B828 HLV_GLOBAL(HLV_NS::s32, 0x8028B828, 0x8028B828)
#define D_8028B82C HLV_GLOBAL(HLV_NS::s32, 0x8028B82C, 0x8028B82C)
#define D_8028B830 HLV_GLOBAL(HLV_NS::s32, 0x8028B830, 0x8028B830)
// The course table: one console address per track (native order once
// lifted) of its course record, whose big-endian f32 at 68 + 84 class +
// 28 weather is the starting time left. The front end lists the same
// records as its course rows.
#define D_80271D1C (&HLV_GLOBAL(HLV_NS::u32, 0x80271D1C, 0x80271D1C))

void VxCarGridStart(VxVehicle* car);
void VxCarEntInit(VxEntity* ent);
void VxPathGates(u32 path, f32 distance);
void VxAiLaneSetup(VxVehicle* car);
// The initial time left of a car class on the current track and weather.
f32 VxRaceTimeLeft(s32 cls);

void VxEntSetRecord(VxVehicle* car, s32 slot);
void VxEntLoadRecord(VxVehicle* car, s32 slot, s32 kind);
void VxEntLoadRecordPainted(VxVehicle* car, s32 slot, s32 kind);
void VxEntRefreshColour(VxVehicle* car);
void VxCarModelStream(VxModelStream* stream, s32 slot, s32 kind, s32 buffer);
s32 VxEntLoadModel(VxModelStream* stream);
s32 VxEntIsFree(const VxModelStream* stream);

HLV_END
