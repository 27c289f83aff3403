// What the race step and the race start use of the race session: the
// joined and departed players' stacks, a slot's car bytes and name, the
// join handshake, remote prediction, the places record, the pending car
// update, the start deadline, the own-record broadcast and the leave message.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// The next joined / departed session slot, -1 when the stack is empty.
int32_t VxNetStackPop(void);
int32_t VxNetLeftPop(void);
// A slot's car byte and three setting bytes (datagram data, unchecked), and
// its player name (null when none).
void VxNetSlotGetF030(int32_t slot, uint8_t out[4]);
const char* VxNetSlotName(int32_t slot);
void VxNetSlotSetName(int32_t slot, const char* name);
// The join handshake: the client packet parser on or off, the announce.
void VxNetSetF10220DD0(int32_t on);
void VxNetOpenAnnounce(void);
// Predicts a remote car from its session slot: 1 when it could.
int32_t VxCarPredictRemote(VxCar* car);
// The car's place in the last places record.
int32_t VxNetGetA102212D0(int32_t car);
void VxNetCarUpdateApply(void);
void VxNetCheckDeadline(void);
void VxNetSlotBroadcastTick(void);
void VxNetSlotBroadcastArm(void);
void VxNetLeaveSend(void);

VX_NS_END
