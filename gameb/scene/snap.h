// Render snapshots of the race and the frame draw: the race step fills a
// ring of five snapshots once per tick; the draw blends the two newest into
// slot 5 and builds the frame's display list view by view from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/car.h"
#include "gameb/scene/frame.h"

VX_NS_BEGIN

struct VxSnapshot {
  uint32_t seq;
  uint8_t r4[4];
  Driver_623E0 drivers[20];  // +8
  uint8_t r3048[8];
  VxCar cars[16];            // +3056
  VxScreenView view0;        // +187888
  uint32_t viewWord;         // +187976
  uint8_t particles[8200];   // +187980
  uint8_t r196180[4];
};
static_assert(sizeof(VxSnapshot) == 196184 && offsetof(VxSnapshot, cars) == 3056 &&
                  offsetof(VxSnapshot, view0) == 187888 && offsetof(VxSnapshot, particles) == 187980,
              "VxSnapshot");
extern VxSnapshot g_aVxSnap[6];

extern int32_t g_vxRbB4E8, g_vxRbB4EC, g_vxRbB500, g_vxRb6F44, g_vxRbB4FC;
extern int32_t g_aVxRbPerCar[5];
extern float g_vxRb6F24;
extern uint32_t g_vxRbB4F4;
extern int32_t g_vxRbB4F0, g_vxRbInited;

// The car the view being drawn follows, the view's index, the draw reference.
extern VxCar* g_pVx63Race;
extern int32_t g_VxEnvSection;
extern int32_t g_VxDrawRefIndex;
// Renderer globals of the frame draw: render-mode words, the clear countdown
// and switch, the full-screen-viewport switch, and the view distance, mirror
// and HUD settings.
extern uint32_t VxG_6C0688[2];
extern int32_t g_vxClearCount, g_vxClearAlways, g_vxFullViewport;
extern int32_t g_vxMirrorSetting, g_vxHudOn, g_vxCaptionState;
// The current movie caption record (of g_vxRaceRules) and its shown seconds.
extern int32_t g_vxCaptionIndex;
extern float g_vxCaptionTime;
// Set in a network race (the pause page has no restart row then).
extern int32_t g_vxNetRaceOn;

// The camera view a pointer names when it is one of the car's five own
// views (+10472, +10540, +10608, +10676, +10812); else null.
struct VxCamView;
VxCamView* vx_car_own_view(VxCar* car, void* p);

intptr_t VxRaceBeginResetOnce(intptr_t x);
int32_t VxSnapPickSlot(void);
int32_t VxSnapInterpDraw(int32_t force);
void VxFrameDraw(int32_t slot);
// Builds slot 5 from the older snapshot a and the newer b at t.
void vx_snap_blend(int32_t a, int32_t b, float t);
// Draws text as a format filled with a prefix and a number only when its
// conversions are exactly %s then %d; otherwise as it stands.
void vx_text_format2(const char* format, const char* prefix, int32_t value, int32_t x, int32_t y);
// The one checked formatter of texts that come from the release's data
// (string-library texts used as formats): conversions names the caller's
// arguments in order, 's' a text (null is empty) and 'd' an int. The format
// is used only when its conversions are exactly those (each %s or %d, with
// flags and a width of up to two digits); otherwise the text stands as it
// is. Writes within size; 1 when the format was used.
int32_t vx_text_formatted(char* out, size_t size, const char* format, const char* conversions, ...);

VX_NS_END
