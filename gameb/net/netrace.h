// What the race step and the race start use of the race session: the
// joined and departed players' stacks, a slot's car, colour and name, the
// client parser switch, the join handshake, remote prediction, the places
// record, the pending car update, the start deadline, the acknowledged
// broadcast and the leave message.
#pragma once

#include <cstdint>

#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// The next joined / departed session slot, -1 when the stack is empty.
int32_t VxNetStackPop(void);
int32_t VxNetStackPop221288(void);
// A slot's car (the result) and its three colour bytes, and its player name
// (one shared buffer, overwritten by the next call).
uint32_t VxNetSlotGetF030(int32_t slot, uint8_t* red, uint8_t* green, uint8_t* blue);
const char* VxNetSlotName(int32_t slot);
void VxNetSlotSetName(int32_t slot, const char* name);
// The client packet parser on and off.
void VxNetSetF10220DD0(void);
void VxNetClearF10220DD0(void);
// The join handshake: 1 unless the last hello could not be sent.
int32_t VxNetOpenAnnounce(void);
// Predicts a remote car from its session slot: 1 when it was applied.
int32_t VxCarPredictRemote(VxCar* car);
// The slot's place in the last places record.
int32_t VxNetGetA102212D0(int32_t slot);
void VxNetCarUpdateApply(void);
void VxNetCheckDeadline(void);
void VxNetSlotBroadcastTick(void);
// Arms the acknowledged broadcast of the own record.
void VxNetLockSetIfZero221314(void);
// Tells everyone the local player left the race.
void VxDPlayMsg6SendSelf(void);

VX_NS_END
