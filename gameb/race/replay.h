// Replay buffers: one slot of packed car-state records per car 0..7, filled
// once per tick while recording is on and played back for the replay view,
// the time-attack ghost and the movies (slot 1). A slot may hold records of
// another rate than the tick: a 30 Hz slot on a 60 Hz tick advances half a
// record per tick and blends two records. Also the ghost file reader.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

struct VxCar;
struct VxReplayRec;

enum : int32_t { VX_REPLAY_SLOTS = 8, VX_REPLAY_RECS = 65536, VX_REPLAY_REC = 24 };

// Per slot: record count, playback cursor, half-step flag and rate in Hz
// (0: the tick rate); the recording switch.
extern int32_t g_VxReplayCount[VX_REPLAY_SLOTS];
extern int32_t g_aVxReplayCursor[VX_REPLAY_SLOTS];
extern int32_t g_aVxReplayHalf[VX_REPLAY_SLOTS];
extern int32_t g_aVxReplayHz[VX_REPLAY_SLOTS];
extern int32_t g_VxReplayOn;

// The first record of a slot 0..7 (the buffer is allocated on first use).
VxReplayRec* vx_replay_slot(int32_t slot);

// End of a racing tick: the counts (and in modes 2 and 4 slot 1's cursor) move on.
void VxReplayAdvance(void);
// One tick of the replay view: the latched presses step every cursor.
void VxReplaySeek(void);
// Recording off; slot 0 (and outside modes 2 and 4 every slot) emptied.
void VxReplayReset(void);
// Every cursor back to the first record.
void VxReplayRewind(void);
// Recording on.
void VxSet_1006AA90(void);
int32_t VxReplayIsOn(void);
// The rate of a slot's records: 0 when it is the tick rate.
void lu_replay_slot_hz(int32_t slot, int32_t hz);
// Slot 1: its first record; its count from a byte size.
uint8_t* VxReplayGetBuf2(void);
void VxReplayCountFromBytes(uint32_t n);
// The last lap of a player car k (or the only lap) outside the replay view
// and modes 2 and 4, while recording is off: recording starts, and in model
// slot 15 - k of the car model table each player's recorder of car k gets
// VX_LAP_RECORDER bytes and the race variables are saved after them.
enum : int32_t { VX_LAP_RECORDER = 14400 };
void VxRaceSaveLastLapInfo(VxCar* car);

// Ghost files: the lifted time of a record of the old layout; set by a
// load that read a whole, checked file whose race-begin record names a
// track, car or weather outside the tables (a damaged file, not a missing one).
extern float g_vxGhostRecTime;
extern int32_t g_vxGhostRefused;

VX_NS_END
