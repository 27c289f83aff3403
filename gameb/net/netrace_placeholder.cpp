// Least bodies of the race session's calls until network play lands: no
// session, so both stacks are empty and nothing is sent.
#include "gameb/net/netrace.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

int32_t VxNetStackPop(void) { VX_PLACEHOLDER(); return -1; }
int32_t VxNetLeftPop(void) { VX_PLACEHOLDER(); return -1; }
void VxNetSlotGetF030(int32_t, uint8_t out[4]) { VX_PLACEHOLDER(); out[0] = out[1] = out[2] = out[3] = 0; }
const char* VxNetSlotName(int32_t) { VX_PLACEHOLDER(); return nullptr; }
void VxNetSlotSetName(int32_t, const char*) { VX_PLACEHOLDER(); }
void VxNetSetF10220DD0(int32_t) { VX_PLACEHOLDER(); }
void VxNetOpenAnnounce(void) { VX_PLACEHOLDER(); }
int32_t VxCarPredictRemote(VxCar*) { VX_PLACEHOLDER(); return 0; }
int32_t VxNetGetA102212D0(int32_t) { VX_PLACEHOLDER(); return 0; }
void VxNetCarUpdateApply(void) { VX_PLACEHOLDER(); }
void VxNetCheckDeadline(void) { VX_PLACEHOLDER(); }
void VxNetSlotBroadcastTick(void) { VX_PLACEHOLDER(); }
void VxNetSlotBroadcastArm(void) { VX_PLACEHOLDER(); }
void VxNetLeaveSend(void) { VX_PLACEHOLDER(); }

VX_NS_END
