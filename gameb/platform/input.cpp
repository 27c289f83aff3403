// Keyboard, mouse and joystick devices, the pointer channel and the keyboard
// start-up.
#include "gameb/platform/input.h"

#include "app/vx_hooks.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/window.h"
#include "gameb/race/race.h"
#include "host/host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Creates input devices by GUID and fills state blocks for them from the host pad, the window
// layer's key table and the pointer channel. A caller creates a device, may set joystick axis
// ranges, acquires it and then reads it with vx_in_state, which pumps events before looking at
// anything. The plat_mouse functions gather movement and presses in file-level variables, and a
// mouse read drains them, so two mouse devices would share one stream. Only the joystick insists
// on being acquired.
VX_NS_BEGIN

const uint8_t k_joy_guid[16] = {0x00, 0x8B, 0xC5, 0xE3, 0x2F, 0x9A, 0x1B, 0x4D,
                                0x8C, 0x5E, 'V',  'E',  'X',  'M',  'O',  'R'};

int32_t plat_pointer_seq;

namespace {
// The game's keyboard: any GUID that is neither the pad's nor the mouse's.
const uint8_t k_kbd_guid[16] = {0x61, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
VxInRoot s_root{0x44494E50};

// Devices live for the whole run; the pool holds far more than the game makes.
VxInDevice s_pool[64];
int32_t s_npool;

// Pointer channel.
int32_t s_ax, s_ay, s_alive;
// Movement gathered since the last mouse read.
int32_t s_mdx, s_mdy;
// s_mbtn is the current button state; s_mlatch collects presses until the next read.
int32_t s_mbtn, s_mlatch;

// Adds as unsigned because signed overflow is undefined: INT32_MAX plus 1 wraps to INT32_MIN.
int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
void bump_seq() { plat_pointer_seq = wrap_add(plat_pointer_seq, 1); }

// Pool entries and calloc blocks both start zeroed, which vx_in_create relies on for an unacquired
// device with axis minimums of 0.
VxInDevice* new_device() {
  if (s_npool < int32_t(sizeof s_pool / sizeof s_pool[0])) return &s_pool[s_npool++];
  return static_cast<VxInDevice*>(calloc(1, sizeof(VxInDevice)));
}

int32_t axis(float v, int32_t lo, int32_t hi) {
  // Maps -1..1 to 0..1, clamping what lies outside and sending NaN to the centre. In the range
  // -1000..1000, v = 0.5 gives t = 0.75 and a result of 500.
  float t = v < -1.0f ? 0.0f : v > 1.0f ? 1.0f : std::isnan(v) ? 0.5f : (v + 1.0f) * 0.5f;
  float r = roundf(t * (float(hi) - float(lo)) + float(lo));
  // Both limits are tested before the cast, because converting an out-of-range float to an integer
  // is undefined. As a float, 2147483647 rounds up to 2147483648, hence the >= below.
  if (!(r > -2147483648.0f)) return INT32_MIN;
  if (r >= 2147483647.0f) return INT32_MAX;
  return int32_t(r);
}

void read_pad(host_pad* pad) {
  memset(pad, 0, sizeof *pad);
  pad->pov = -1;
  // The variable replaces the host pad with fixed values, the buttons in hex: "0.5,0,0,3" holds lx
  // at 0.5 and presses buttons 0 and 1. Parsing stops at the first bad field, and the rest stay 0.
  if (const char* fake = getenv("VX_PADFAKE")) {
    unsigned buttons = 0;
    sscanf(fake, "%f,%f,%f,%x", &pad->lx, &pad->ly, &pad->trig, &buttons);
    pad->buttons = buttons;
    return;
  }
  if (!host_pad_read(pad)) {
    // Back to rest after a failed read: axes 0, no buttons, and -1 for a hat that is not pressed.
    memset(pad, 0, sizeof *pad);
    pad->pov = -1;
  }
}

// Writes value at offset when it fits in size.
void put(uint8_t* out, uint32_t size, uint32_t offset, const void* value, uint32_t len) {
  if (offset + len <= size) memcpy(out + offset, value, len);
}

int32_t read_joystick(const VxInDevice* d, uint32_t size, uint8_t* out) {
  if (!d->acquired) return VX_DIERR_NOTACQUIRED;
  host_pad pad;
  read_pad(&pad);
  // Axes and bytes the pad does not supply read as 0, also in a block larger than VxJoyState.
  memset(out, 0, size);
  const float v[3] = {pad.lx, pad.ly, pad.trig};
  for (int i = 0; i < 3; ++i) {
    int32_t a = axis(v[i], d->axis_min[i], d->axis_max[i]);
    put(out, size, uint32_t(offsetof(VxJoyState, x) + 4 * i), &a, 4);
  }
  uint32_t pov[4] = {pad.pov < 0 ? 0xFFFFFFFFu : uint32_t(pad.pov), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (int i = 0; i < 4; ++i) put(out, size, uint32_t(offsetof(VxJoyState, pov) + 4 * i), &pov[i], 4);
  if (size > offsetof(VxJoyState, buttons)) {
    uint32_t n = size - uint32_t(offsetof(VxJoyState, buttons));
    if (n > 16) n = 16;
    // Bit i of the pad becomes byte i: a mask of 5 sets buttons 0 and 2 to 0x80.
    for (uint32_t i = 0; i < n; ++i) out[offsetof(VxJoyState, buttons) + i] = (pad.buttons >> i) & 1 ? 0x80 : 0;
  }
  return VX_DI_OK;
}

int32_t read_mouse(uint32_t size, uint8_t* out) {
  // After an absolute update, up to 30 reads add the distance from the game's cursor to the
  // pointer, so the cursor is steered there by relative movement. Pointer at 120 and cursor at 100
  // add 20.
  if (s_alive > 0) {
    --s_alive;
    int32_t cx = 0, cy = 0;
    if (plat_game_cursor(&cx, &cy)) {
      s_mdx = wrap_add(s_mdx, int32_t(uint32_t(s_ax) - uint32_t(cx)));
      s_mdy = wrap_add(s_mdy, int32_t(uint32_t(s_ay) - uint32_t(cy)));
    }
  }
  memset(out, 0, size);
  const int32_t moved[3] = {s_mdx, s_mdy, 0};
  memcpy(out, moved, size < sizeof moved ? size : sizeof moved);
  // The latch makes a press and release between two reads show up once. All host buttons merge
  // into the first button byte.
  if (size > 15) out[offsetof(VxMouseState, buttons)] = s_mbtn || s_mlatch ? 0x80 : 0;
  s_mdx = s_mdy = 0;
  s_mlatch = 0;
  return VX_DI_OK;
}
}  // namespace

VxInRoot* vx_in_open(void) { return &s_root; }

int32_t vx_in_create(const uint8_t* guid, VxInDevice** out) {
  if (!out) return VX_E_FAIL;
  VxInDevice* d = new_device();
  *out = d;
  if (!d) return VX_E_FAIL;
  uint32_t word = 0;
  if (guid) memcpy(&word, guid, 4);
  // The joystick must match all 16 bytes, the mouse only its first word; a null or other GUID
  // gives a keyboard.
  if (guid && memcmp(guid, k_joy_guid, 16) == 0) {
    d->kind = VX_IN_JOYSTICK;
    for (int i = 0; i < 3; ++i) d->axis_max[i] = 65535;
    if (g_plat_log) fputs("input: the joystick opened\n", stderr);
  } else if (guid && word == VX_MOUSE_GUID_WORD) {
    d->kind = VX_IN_MOUSE;
  } else {
    d->kind = VX_IN_KEYBOARD;
  }
  return VX_DI_OK;
}

int32_t vx_in_pads(uint32_t type, VxInEnumFn callback, void* ref, uint32_t flags) {
  // Types other than 0 and 4, or flag 0x100, report no device but still succeed. Otherwise one pad
  // is reported without asking the host whether it is there.
  if ((type & ~4u) || !callback || (flags & 0x100)) return VX_DI_OK;
  VxInDevInstance dev;
  memset(&dev, 0, sizeof dev);
  dev.size = sizeof dev;
  memcpy(dev.instance, k_joy_guid, 16);
  memcpy(dev.product, k_joy_guid, 16);
  dev.type = 260;
  snprintf(dev.instance_name, sizeof dev.instance_name, "Game Controller");
  snprintf(dev.product_name, sizeof dev.product_name, "Game Controller");
  callback(&dev, ref);
  return VX_DI_OK;
}

int32_t vx_in_set_property(VxInDevice* device, intptr_t property, const VxInPropHeader* header) {
  // Requests that do not fit are accepted without effect. The object is a byte offset, so 0, 4 and
  // 8 select axes 0, 1 and 2.
  if (!device || device->kind != VX_IN_JOYSTICK || property != VX_PROP_RANGE || !header ||
      header->size < sizeof(VxInPropRange) || header->how != 1 || header->object > 8 || header->object % 4)
    return VX_DI_OK;
  const auto* range = reinterpret_cast<const VxInPropRange*>(header);
  device->axis_min[header->object / 4] = range->min;
  device->axis_max[header->object / 4] = range->max;
  return VX_DI_OK;
}

int32_t vx_in_acquire(VxInDevice* device) {
  if (!device) return VX_E_FAIL;
  int32_t was = device->acquired;
  device->acquired = 1;
  return was ? VX_S_FALSE : VX_DI_OK;
}

int32_t vx_in_unacquire(VxInDevice* device) {
  if (!device) return VX_E_FAIL;
  int32_t was = device->acquired;
  device->acquired = 0;
  return was ? VX_DI_OK : VX_S_FALSE;
}

int32_t vx_in_poll(VxInDevice* device) { return device && device->kind == VX_IN_JOYSTICK ? VX_DI_OK : VX_S_FALSE; }

int32_t vx_in_state(VxInDevice* device, uint32_t size, void* out) {
  // Pumping first lets pending events reach the key table and pointer channel before they are
  // read.
  plat_pump(0);
  if (!device || (!out && size)) return VX_E_FAIL;
  auto* bytes = static_cast<uint8_t*>(out);
  switch (device->kind) {
    case VX_IN_JOYSTICK: return read_joystick(device, size, bytes);
    case VX_IN_MOUSE: return read_mouse(size, bytes);
    default:
      memcpy(bytes, g_plat_dik, size < sizeof g_plat_dik ? size : sizeof g_plat_dik);
      return VX_DI_OK;
  }
}

int32_t vx_in_release(void*) { return 0; }

int32_t vx_in_effect_new(VxInDevice*, const uint8_t*, const void*, void** out) {
  if (out) *out = nullptr;
  return VX_E_FAIL;
}

int32_t vx_in_effect_start(void*, ...) { return VX_E_FAIL; }

void plat_mouse_abs(int32_t x, int32_t y) {
  s_ax = x;
  s_ay = y;
  s_alive = 30;
  bump_seq();
}

void plat_mouse_move(int32_t dx, int32_t dy) {
  s_mdx = wrap_add(s_mdx, dx);
  s_mdy = wrap_add(s_mdy, dy);
  bump_seq();
}

void plat_mouse_button(int32_t buttons) {
  s_mbtn = buttons;
  s_mlatch |= buttons;
  if (buttons) bump_seq();
}

// Ends the chase of the absolute position and drops unread movement; button state and latch are
// kept.
void plat_mouse_park(void) {
  s_alive = 0;
  s_mdx = s_mdy = 0;
}

int32_t FUN_100703d0(void) {
  // Only the first call sets anything up; later ones return 1 at once and leave the key tables
  // alone.
  if (g_vxDikUses++ > 0) return 1;
  g_vxKeyCur = 1;
  g_vxKeyPrev = 0;
  memset(g_aVxKeyTable, 0, sizeof g_aVxKeyTable);
  memset(g_aVxJoyRec, 0, sizeof g_aVxJoyRec);
  g_vxJoyCur = 1;
  VxSub100770C0();
  if (vx_in_create(k_kbd_guid, &g_pVxDik18ABDD0) != VX_DI_OK || !g_pVxDik18ABDD0) return 0;
  vx_in_acquire(g_pVxDik18ABDD0);
  return 1;
}

VX_NS_END
