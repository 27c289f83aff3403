// Placeholders of network play for the platform and shell: each keeps the
// program running and does nothing else.
#include "gameb/net/net.h"
#include "gameb/platform/placeholder.h"

// Supplies the globals of network play and functions that only run VX_PLACEHOLDER, ignoring their
// arguments, so the platform and shell link and run without a session. The functions share no
// state and need no order of calls; those with a result return a constant.
VX_NS_BEGIN

int32_t g_vxRaceNet;
int32_t g_vxRaceTick;
int32_t g_guardA;
// Zero is a valid slot number, so a caller that must tell "no slot yet" apart has to store -1
// first, as VxNetOpenAnnounce does.
int32_t g_id;
int32_t g_vxNetClockOffset;

void VxDPlayBootInit(void) { VX_PLACEHOLDER(); }
void VxCarNetSendState(VxCar*) { VX_PLACEHOLDER(); }
void FUN_100038f0(void*, const void*, uint32_t, uint32_t) { VX_PLACEHOLDER(); }
void VxNetDropMatching(uint32_t) { VX_PLACEHOLDER(); }
void VxNetReset(void) { VX_PLACEHOLDER(); }
void FUN_1006a330(void) { VX_PLACEHOLDER(); }
void VxNetShutdown(void) { VX_PLACEHOLDER(); }
void FUN_10035660(void) { VX_PLACEHOLDER(); }
void VxExt_1003BF60(void) { VX_PLACEHOLDER(); }
void FUN_100356b0(void) { VX_PLACEHOLDER(); }
void VxNetEnumSessionsStart(void*) { VX_PLACEHOLDER(); }
int64_t VxWmAppHook35A30(VxOsWindow*, uint32_t, uint64_t, uint64_t) { VX_PLACEHOLDER(); return 0; }
void VxWrap_100715E0(void) { VX_PLACEHOLDER(); }
void VxNetLockSet22AAA8(void) { VX_PLACEHOLDER(); }
int32_t VxWrap_10071610(void) { VX_PLACEHOLDER(); return 0; }

VxDPlayCtx g_VxDPlayCtx;
VxDPlayCtx* g_pVxDPlayCur;
int32_t g_host, g_vxLobbyHostStarted, g_vxNetBooted, g_vxSessionListOn, g_vxNetConnIndex, g_vxLobbyLaunched;
VxLobbySlot g_aVxAA2538[VX_LOBBY_SLOTS];
char g_szVxNetAddr[64], g_szVxNetAddrSaved[64];
int32_t g_vxNetListing;
void VxDPlayChatSend(VxOsWindow*, VxDPlayCtx*, int32_t) { VX_PLACEHOLDER(); }
void VxNetConnectionOpen(void) { VX_PLACEHOLDER(); }
void VxTimerStart1003C230(void) { VX_PLACEHOLDER(); }
int32_t VxSub1003C150(void) { VX_PLACEHOLDER(); return 0; }
void VxSub1003CDA0(void) { VX_PLACEHOLDER(); }
int32_t VxSub1003C260(void) { VX_PLACEHOLDER(); return 0; }
void VxNetSessionApply(void) { VX_PLACEHOLDER(); }
void VxSub100586A0(void) { VX_PLACEHOLDER(); }
int32_t VxSub10058700(void) { VX_PLACEHOLDER(); return 0; }
void VxSub1003D950(int32_t) { VX_PLACEHOLDER(); }
void VxSub1003D9F0(void) { VX_PLACEHOLDER(); }
void VxSub1003DA40(uint32_t) { VX_PLACEHOLDER(); }
void VxExt_1003DB00(uint32_t) { VX_PLACEHOLDER(); }
// VxNetSendFlush compares this count with the number of active entities, so 0xFFFF keeps it from
// matching any small number of cars.
uint32_t VxDPlayGetCurrentPlayers(void) { VX_PLACEHOLDER(); return 0xFFFF; }
void vx_dplay_session_joinable(int32_t) { VX_PLACEHOLDER(); }
void VxDPlayShutdown(VxDPlayCtx*) { VX_PLACEHOLDER(); }

uint32_t g_hVxNetUpdate;
// Starts at -1, unlike the zeroed globals around it, so that index 0 stays distinct from the
// initial value.
int32_t g_vxNetPendingSfx = -1;
int32_t g_vxNetPendingStateSet;
int32_t g_vxNetPendingState;

void VxSub1003D9A0(int32_t) { VX_PLACEHOLDER(); }

VX_NS_END
