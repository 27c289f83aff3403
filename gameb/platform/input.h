// Game B's DirectInput-like input devices: one root object, keyboard, mouse
// and joystick devices read from the window layer's key table, the pointer
// channel and the host's game pad. Force-feedback effects are refused, so the
// game runs without them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Result codes.
enum : int32_t {
  VX_DI_OK = 0,
  VX_S_FALSE = 1,
  VX_E_FAIL = int32_t(0x80004005u),
  VX_DIERR_NOTACQUIRED = int32_t(0x8007000Cu),
};

enum : int32_t { VX_IN_KEYBOARD = 10, VX_IN_MOUSE = 11, VX_IN_JOYSTICK = 12 };

// One created device; axis ranges are kept for the joystick's X, Y and Z.
struct VxInDevice {
  int32_t kind;  // VX_IN_*
  int32_t acquired;
  int32_t axis_min[3];
  int32_t axis_max[3];
};
static_assert(sizeof(VxInDevice) == 32, "VxInDevice is 32 bytes");

// The root object.
struct VxInRoot {
  uint32_t magic;
};

// The emulated pad's GUID: 00 8B C5 E3 2F 9A 1B 4D 8C 5E "VEXMOR".
extern const uint8_t k_joy_guid[16];
// First 32-bit word (little-endian) of the system mouse's GUID.
enum : uint32_t { VX_MOUSE_GUID_WORD = 0x6F1D2B60u };

// A device instance record as the enumeration reports it.
struct VxInDevInstance {
  uint32_t size;  // 580
  uint8_t instance[16];
  uint8_t product[16];
  uint32_t type;  // 260
  char instance_name[260];
  char product_name[260];
  uint8_t ff_driver[16];
  uint16_t usage_page, usage;
};
static_assert(sizeof(VxInDevInstance) == 580, "device instance record");
typedef int32_t (*VxInEnumFn)(const VxInDevInstance* instance, void* ref);

// Property header; a range property follows it with the minimum and maximum.
struct VxInPropHeader {
  uint32_t size, header_size, object, how;  // how 1: object is an offset
};
struct VxInPropRange {
  VxInPropHeader header;
  int32_t min, max;
};
enum : intptr_t { VX_PROP_RANGE = 4 };

// Joystick state in the release's layout (the extended layout has 128
// button bytes and more after them; reads fill only what the size allows).
struct VxJoyState {
  int32_t x, y, z, rx, ry, rz, slider[2];
  uint32_t pov[4];
  uint8_t buttons[32];
};
static_assert(sizeof(VxJoyState) == 80 && offsetof(VxJoyState, buttons) == 48, "joystick state");

struct VxMouseState {
  int32_t dx, dy, dz;
  uint8_t buttons[4];
};
static_assert(sizeof(VxMouseState) == 16, "mouse state");

VxInRoot* vx_in_open(void);
int32_t vx_in_create(const uint8_t* guid, VxInDevice** out);
int32_t vx_in_pads(uint32_t type, VxInEnumFn callback, void* ref, uint32_t flags);
int32_t vx_in_set_property(VxInDevice* device, intptr_t property, const VxInPropHeader* header);
int32_t vx_in_acquire(VxInDevice* device);
int32_t vx_in_unacquire(VxInDevice* device);
int32_t vx_in_poll(VxInDevice* device);
int32_t vx_in_state(VxInDevice* device, uint32_t size, void* out);
// Release of any input object: nothing is freed.
int32_t vx_in_release(void* object);

// Effects are never created; start, stop and parameter updates are one
// routine that always fails.
int32_t vx_in_effect_new(VxInDevice* device, const uint8_t* effect_guid, const void* params, void** out);
int32_t vx_in_effect_start(void* effect, ...);
inline constexpr int32_t (*vx_in_effect_stop)(void*, ...) = vx_in_effect_start;
inline constexpr int32_t (*vx_in_effect_params)(void*, ...) = vx_in_effect_start;

// The pointer channel, fed by the event translation and the app layer.
void plat_mouse_abs(int32_t x, int32_t y);
void plat_mouse_move(int32_t dx, int32_t dy);
void plat_mouse_button(int32_t buttons);
void plat_mouse_park(void);
// Changes on every absolute update, movement and press.
extern int32_t plat_pointer_seq;

// The keyboard start-up at cold start (first call only); 0 when the keyboard
// device cannot be created.
int32_t FUN_100703d0(void);

VX_NS_END
