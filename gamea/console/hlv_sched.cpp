// The scheduler set-up with its completion queues and forwarder threads, and
// the boot-time check of controllers and controller paks.
#include "gamea/console/hlv_boot.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_sky.h"
#include "gamea/frontend/vx_front.h"

#include <cstring>

// Builds the message queues at boot, starts threads that feed them, and checks controllers and
// controller paks. VxSchedInit registers the event and retrace queues, starts one thread per
// forwarded event and tries the ports for rumble. VxBootCheck opens the paks and shows a warning
// screen for what it finds lacking. Both work through the queue D_80272D48, which VxSchedInit sets
// up, so VxSchedInit has to run first.
HLV_BEGIN

namespace {

#define D_80272D68 HLV_GLOBAL(HLV_NS::u8, 0x80272D68, 0x80272D68)

// Records of the forwarder threads (keys only).
u8 s_sp_thread[8], s_dp_thread[8], s_nmi_thread[8];

struct cont_status {
  u16 type;
  u8 status;
  u8 error;
};

// Waits on a private 1-slot queue for an event and passes each one on.
void forward(s32 ev, s32 bar, hlv_mq* to) {
  // The queue and its buffer live on this thread's stack, which stays valid because the loop below
  // never ends.
  hlv_mq q;
  u32 buf[1];
  hlv_mq_init(&q, buf, 1);
  hlv_event_mq(ev, &q, 0);
  for (;;) {
    hlv_mq_recv(&q, nullptr, 1);
    VxPerfMark(bar, 32, 32, 32, 255);
    hlv_mq_send(to, D_8031A3CC, 1);
  }
}

void start_forwarder(u8* rec, s32 id, hlv_thread_fn fn) {
  hlv_thread_new(rec, id, fn, D_8026FF04[0], nullptr, 60);
  hlv_thread_start(rec);
}

// Runs a boot-time screen as the mode until it has set another one.
void run_screen(VxModeFunc screen) {
  VxModeSet(screen);
  while (VxModeIs(screen)) screen();
}

void warn(u8 kind) {
  D_80270840 = kind;
  run_screen(VxPakWarnScreen);
}

// Opens the controller pak of a port at boot; 1 when it is usable.
bool boot_pak(s32 port, u8* identity, u8& valid) {
  u8* handle = D_8036A280 + 0x68 * port;
  if (!D_8028ADF0) {
    D_8028ADF0 = 1;
    hlv_print("\nInitializing controller pak...\n");
    D_802724F0 = hlv_pak_open_new(&D_80272D48, handle, port);
  }
  // Result 0 is the usable case: 32 bytes at offset 12 of the handle become the port's identity.
  // Result 10 still ends in false, but first tries the port for rumble with a separate handle in
  // D_8031A3F8.
  if (D_802724F0 == 0) {
    memcpy(identity, handle + 12, 32);
    valid = 1;
    return true;
  }
  if (D_802724F0 == 10) hlv_rumble_open(&D_80272D48, D_8031A3F8 + 0x68 * port, port);
  return false;
}

}  // namespace

void VxSchedInit() {
  D_8028A848[0] = &D_80272D68;
  D_8031AA28[0] = HLV_FB0;
  D_8031AA28[1] = HLV_FB1;

  // The message arrays of the unnamed 1-slot queues follow their records.
  hlv_mq_init(&D_80319F88, D_80319FA0, 32);
  hlv_mq_init(&D_8031A320, &D_8031A338, 1);
  hlv_event_mq(HLV_EV_SP, &D_8031A320, D_8031A3CC);
  hlv_mq_init(&D_8031A358, &D_8031A370, 1);
  hlv_event_mq(HLV_EV_DP, &D_8031A358, D_8031A3CC);
  hlv_mq_init(&D_8031A390, &D_8031A3A8, 1);
  hlv_retrace_mq(&D_8031A390, D_8031A3CC, 1);

  start_forwarder(s_sp_thread, 10, VxSpEventThread);
  start_forwarder(s_dp_thread, 11, VxDpEventThread);
#if HLV_JPN
  start_forwarder(s_nmi_thread, 12, VxPreNmiThread);
#else
  (void)s_nmi_thread;
#endif
  D_8028A8B0 = 46875.0f;

  hlv_mq si;
  u32 si_buf[1];
  u8 pattern = 0;
  hlv_mq_init(&si, si_buf, 1);
  hlv_event_mq(HLV_EV_SI, &si, 1);
  hlv_pad_init(&si, &pattern, D_8031A3D0);
  hlv_mq_init(&D_80272D48, &D_80272D60, 1);
  // SI is registered again, now on a global queue, because si is on this function's stack and is
  // gone after the return.
  hlv_event_mq(HLV_EV_SI, &D_80272D48, 0);
  VxStub802607AC(0);

  for (s32 port = 0; port < 4; ++port) {
    D_8031B1E8[port] = 0;
    cont_status st;
    memcpy(&st, D_8031A3D0 + 4 * port, sizeof st);
    // A port has to pass all four tests to go on. For port 2 the pattern bit is 1 << 2 = 4 and the
    // status is the 4 bytes at offset 8.
    if (!(pattern & (1 << port)) || (st.error & 0x08) || !(st.type & 0x0004) || !(st.status & 0x01)) continue;
    u8* handle = D_8031A3F8 + 0x68 * port;
    s32 r = hlv_pak_open(&D_80272D48, handle, port);
    // D_8031B1E8 stays 0 for the port unless the pak open gave 10 or 11 and the rumble open then
    // succeeded.
    if ((r == 10 || r == 11) && hlv_rumble_open(&D_80272D48, handle, port) == 0) {
      D_8031B1E8[port] = 1;
      hlv_rumble_off(handle);
    }
  }
}

void VxSpEventThread(void*) { forward(HLV_EV_SP, 1, &D_8031A320); }
void VxDpEventThread(void*) { forward(HLV_EV_DP, 2, &D_8031A358); }

void VxPreNmiThread(void*) {
  hlv_mq q;
  u32 buf[1];
  hlv_mq_init(&q, buf, 1);
  hlv_event_mq(HLV_EV_PRENMI, &q, 0);
  for (;;) {
    hlv_mq_recv(&q, nullptr, 1);
    D_802A49CC = 0;
    D_802A49C4 = 0;
#if HLV_JPN
    jpn_D_8028C55C = 1;
#endif
  }
}

void VxRetraceThread(void*) {
  hlv_mq q;
  u32 buf[1];
  hlv_mq_init(&q, buf, 1);
  hlv_retrace_mq(&q, 0, 1);
  for (;;) {
    hlv_mq_recv(&q, nullptr, 1);
    hlv_mq_send(&D_8031A390, D_8031A3CC, 1);
    // Counts retraces modulo 16: after 15 comes (15 + 1) & 0xF = 0.
    D_8028ADEC = u8((D_8028ADEC + 1) & 0xF);
  }
}

void VxBootCheck() {
  VxPadPollAll();
  D_802A4BE8 = 0;
  u8* pad0 = D_8036A8E0;
  s32 no_controller;
  memcpy(&no_controller, pad0 + 40, 4);
  if (no_controller) warn(0);

  u8 bits = 0;
  hlv_pak_present(&D_80272D48, &bits);
  // Port 0 must have a usable pak or the player is warned; a failure on port 1 is passed over in
  // silence.
  if (!(bits & 1)) warn(1);
  else if (!boot_pak(0, D_803163E0, D_80316420)) warn(1);
  if (bits & 2) boot_pak(1, D_80316400, D_80316421);

  u32 pressed;
  memcpy(&pressed, pad0, 4);
  if (pressed & 0x4000) {
    // Consumed first, so that the screen does not take the same press as its own input.
    VxPadConsume(pad0, 0x4000);
    run_screen(VxPakManager);
  }
  if (!VxPakCheckFiles()) warn(2);
  D_802A4BE8 = 1;
}

HLV_END
