// What game B's platform, shell and race use of the scene rendering: fades,
// BMP images, liveries and damage images, the race-begin limiter word, the per-car
// control record and the collision grid's runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/scene/background.h"
#include "gameb/scene/bmp.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/cardraw.h"
#include "gameb/scene/damage.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/grid.h"
#include "gameb/scene/hud.h"
#include "gameb/scene/livery.h"
#include "gameb/scene/objdl.h"
#include "gameb/scene/particles.h"
#include "gameb/scene/pfx_draw.h"
#include "gameb/scene/props.h"
#include "gameb/scene/sky_pano.h"
#include "gameb/scene/snap.h"
#include "gameb/scene/spans.h"
#include "gameb/scene/trail.h"
#include "gameb/scene/world.h"

VX_NS_BEGIN

// View mode of the race: 1 one full-screen view, 2 two views.
extern int32_t g_vxMode0AA8B4;

// The per-car control record (368 bytes, 16 in g_aVxEnts): the action bits
// of the frame and the bits latched from them; three analog values (-1..1:
// the steer, the second axis the engine reads as the stick throttle, the
// throttle axis it reads as the selected steer) and the raw throttle byte;
// the pad-kind flag; effects A and B, the two recorders (buffer, recorded
// length, capacity); at +80 effect C, the playback header of a car that
// replays a recording (null otherwise) with its read position and length;
// the slot index and the car's pad record.
struct VxCarCtl {
  uint32_t flags;
  uint32_t held;
  uint8_t r8[16];
  float steer;          // +24
  float axis2;          // +28
  float throttleAxis;   // +32
  int8_t throttle;      // +36
  uint8_t r37[3];
  uint32_t padKind;     // +40: no pad
  int8_t steerValue;    // +44: the selected steer from the pad, -80..80
  uint8_t r45[3];
  uint8_t* effectA;     // +48: recorder A
  uint8_t* effectB;     // +56: recorder B
  int32_t counterA, counterB, limitA, limitB;  // +64: recorded lengths, capacities
  void* replaySrc;      // +80: effect C
  int32_t replayPos;    // +88
  int32_t replayLen;    // +92
  uint8_t r96[260];
  int32_t slot;         // +356
  uint8_t* pad;         // +360: the 6-byte VxPadRec
};
static_assert(sizeof(VxCarCtl) == 368 && offsetof(VxCarCtl, throttleAxis) == 32 && offsetof(VxCarCtl, throttle) == 36 &&
                  offsetof(VxCarCtl, padKind) == 40 && offsetof(VxCarCtl, steerValue) == 44 && offsetof(VxCarCtl, effectA) == 48 &&
                  offsetof(VxCarCtl, counterA) == 64 && offsetof(VxCarCtl, replaySrc) == 80 &&
                  offsetof(VxCarCtl, replayPos) == 88 && offsetof(VxCarCtl, replayLen) == 92 &&
                  offsetof(VxCarCtl, slot) == 356 && offsetof(VxCarCtl, pad) == 360,
              "VxCarCtl");

// Set by the race clock reset; the frame clock runs fixed steps while set.
extern int32_t g_vxRaceBeginLimitOn;

// Text into the current display list.
void VxTextDraw(const char* text, int32_t x, int32_t y);

// Weather effects: the lightning counter (-1 idle) and its strike point.
extern int32_t g_vxLightningCount;
extern float g_aVxLightningPos[3];

// The display-list builder's vertex output: the start of its buffer, the
// write pointer and the count.
extern uint8_t* g_pVxVtxOutBase;
extern uint8_t* g_pVxVtxOut;
extern int32_t g_vxVtxOutCount;
// The eight per-frame counters of the display-list builder and the renderer.
extern uint32_t g_aVxFrameCounters[8];

// Routines of the race frame that later issues build.
void VxRecHdrLatch_10010F80(void* particles);
void VxSceneAccumReset(void);
void VxSpanBuildHull(void);
void VxCarVisibilityUpdate(VxCar* car);
void VxSceneDlBuild(VxScreenView* views, int32_t pass, Driver_623E0* drivers, VxCar* cars);
void VxCarDrawVehicle(VxCar* car, int32_t mode);
void VxCarDrawBody(VxCar* car);
void FUN_10011650(VxScreenView* views);  // dust particles
void FUN_10011d20(void);                 // the special object
void FUN_100119c0(VxScreenView* views, Driver_623E0* drivers);  // exhaust and spray
void VxEnvEmit(void);
void VxTexAnimStep(void);

// Light directions of a look-at from eye to target (z up) as signed bytes
// at 8..10 and 24..26 of a 32-byte record. The matrix is not written.
void VxLightDirsFromLookAt(const float* matrix, uint8_t* light, const float* eye, const float* target);

VX_NS_END
