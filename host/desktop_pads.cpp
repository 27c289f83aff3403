// Game pads on SDL game controllers: the host_pad snapshot, pad numbers,
// names and rumble.
#include "host/desktop.h"

#include <SDL2/SDL.h>
#include <cstring>
#include <mutex>

// Controllers this host opened, and the one used last (its instance id).
// Reads come from the game threads, connects from the event pump.
static std::mutex pad_lock;
static SDL_GameController* opened[16];
static SDL_JoystickID current = -1;

// D-pad angle, indexed [1 + right - left][1 + up - down].
static const int32_t pov_table[3][3] = {
    {22500, 27000, 31500},
    {18000, -1, 0},
    {13500, 9000, 4500},
};

static const struct { uint8_t sdl; uint16_t bit; } button_map[] = {
    {SDL_CONTROLLER_BUTTON_A, HOST_PAD_A},
    {SDL_CONTROLLER_BUTTON_B, HOST_PAD_B},
    {SDL_CONTROLLER_BUTTON_X, HOST_PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, HOST_PAD_Y},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, HOST_PAD_LSHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, HOST_PAD_RSHOULDER},
    {SDL_CONTROLLER_BUTTON_BACK, HOST_PAD_OPTIONS},
    {SDL_CONTROLLER_BUTTON_START, HOST_PAD_MENU},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, HOST_PAD_LSTICK},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, HOST_PAD_RSTICK},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, HOST_PAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, HOST_PAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, HOST_PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, HOST_PAD_LEFT},
};

static void pad_neutral(host_pad* pad) {
  memset(pad, 0, sizeof *pad);
  pad->pov = -1;
}

// The extended layout: two sticks, two triggers and four face buttons.
static int extended(SDL_GameController* gc) {
  static const SDL_GameControllerAxis axes[] = {
      SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
      SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
  static const SDL_GameControllerButton faces[] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                   SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
  if (!SDL_GameControllerGetAttached(gc)) return 0;
  for (SDL_GameControllerAxis a : axes)
    if (!SDL_GameControllerHasAxis(gc, a)) return 0;
  for (SDL_GameControllerButton b : faces)
    if (!SDL_GameControllerHasButton(gc, b)) return 0;
  return 1;
}

// Opens controller device i once; closes the ones that went away. Pad lock held.
static SDL_GameController* open_device(int i) {
  for (SDL_GameController*& gc : opened) {
    if (gc && !SDL_GameControllerGetAttached(gc)) {
      SDL_GameControllerClose(gc);
      gc = nullptr;
    }
  }
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
  for (SDL_GameController* gc : opened)
    if (gc && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) == id) return gc;
  for (SDL_GameController*& gc : opened)
    if (!gc) return gc = SDL_GameControllerOpen(i);
  return nullptr;
}

// The n-th (from 0) extended controller in SDL's device order. Pad lock held.
static SDL_GameController* nth_pad(int n) {
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* gc = open_device(i);
    if (gc && extended(gc) && n-- == 0) return gc;
  }
  return nullptr;
}

// Pad number n: 0 is the player's pad (the one used last when it has the
// extended layout, else the first), n >= 1 the n-th extended controller.
// Pad lock held.
static SDL_GameController* pad_for(int n) {
  if (n < 0 || !desk_sdl(SDL_INIT_GAMECONTROLLER)) return nullptr;
  if (n == 0) {
    SDL_GameController* gc = current >= 0 ? SDL_GameControllerFromInstanceID(current) : nullptr;
    if (gc && extended(gc)) return gc;
    return nth_pad(0);
  }
  return nth_pad(n - 1);
}

static float axis(SDL_GameController* gc, SDL_GameControllerAxis a) {
  float v = SDL_GameControllerGetAxis(gc, a) / 32767.0f;
  return v < -1.0f ? -1.0f : v;
}

// SDL reports stick y down positive already, as the record wants it.
static void pad_fill(SDL_GameController* gc, host_pad* pad) {
  float lt = axis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  float rt = axis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  pad->lx = axis(gc, SDL_CONTROLLER_AXIS_LEFTX);
  pad->ly = axis(gc, SDL_CONTROLLER_AXIS_LEFTY);
  pad->trig = rt - lt;
  pad->rx = axis(gc, SDL_CONTROLLER_AXIS_RIGHTX);
  pad->ry = axis(gc, SDL_CONTROLLER_AXIS_RIGHTY);
  uint32_t b = 0;
  for (const auto& m : button_map)
    if (SDL_GameControllerGetButton(gc, SDL_GameControllerButton(m.sdl))) b |= m.bit;
  if (lt > 0.5f) b |= HOST_PAD_LTRIGGER;
  if (rt > 0.5f) b |= HOST_PAD_RTRIGGER;
  pad->buttons = b;
  if (b & (HOST_PAD_UP | HOST_PAD_RIGHT | HOST_PAD_DOWN | HOST_PAD_LEFT)) {
    int up = (b & HOST_PAD_UP) != 0, down = (b & HOST_PAD_DOWN) != 0;
    int right = (b & HOST_PAD_RIGHT) != 0, left = (b & HOST_PAD_LEFT) != 0;
    pad->pov = pov_table[1 + right - left][1 + up - down];
  }
}

static int read_pad(int n, host_pad* pad) {
  host_pad p;
  pad_neutral(&p);
  std::lock_guard<std::mutex> g(pad_lock);
  SDL_GameController* gc = pad_for(n);
  if (gc) pad_fill(gc, &p);
  if (pad) *pad = p;
  return gc ? 1 : 0;
}

// Pad 0 of the numbered reads is the touch pad of a touch screen, which the
// desktop does not have: it reads nothing. Pads 1 and up are the controllers.
extern "C" int host_pad_read_n(int n, host_pad* pad) { return read_pad(n >= 1 ? n : -1, pad); }

extern "C" int host_pad_read(host_pad* pad) { return read_pad(0, pad); }

extern "C" int host_pad_name_n(int n, char* buf, int len) {
  if (len < 1 || !buf) return 0;
  std::lock_guard<std::mutex> g(pad_lock);
  SDL_GameController* gc = pad_for(n);
  if (!gc) return 0;
  const char* name = SDL_GameControllerName(gc);
  if (!name || !name[0]) name = "Controller";
  size_t k = strnlen(name, size_t(len) - 1);
  memcpy(buf, name, k);
  buf[k] = 0;
  return 1;
}

extern "C" int host_pad_can_rumble(int n) {
  std::lock_guard<std::mutex> g(pad_lock);
  SDL_GameController* gc = pad_for(n);
  return gc && SDL_GameControllerHasRumble(gc) ? 1 : 0;
}

// On is full strength on both motors for as long as SDL allows (about a
// minute) or until off.
extern "C" int host_pad_rumble(int n, int on) {
  std::lock_guard<std::mutex> g(pad_lock);
  SDL_GameController* gc = pad_for(n);
  if (!gc || !SDL_GameControllerHasRumble(gc)) return 0;
  int r = on ? SDL_GameControllerRumble(gc, 0xFFFF, 0xFFFF, 0xFFFF) : SDL_GameControllerRumble(gc, 0, 0, 0);
  return r == 0 ? 1 : 0;
}

// A controller's events reach the pump only once it is open: connected ones
// are opened at once. The last one pressed or moved is the player's pad.
void desk_pad_event(const SDL_Event* e) {
  std::lock_guard<std::mutex> g(pad_lock);
  switch (e->type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* gc = open_device(e->cdevice.which))
        current = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (current == e->cdevice.which) current = -1;
      for (SDL_GameController*& gc : opened) {
        if (gc && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) == e->cdevice.which) {
          SDL_GameControllerClose(gc);
          gc = nullptr;
        }
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      current = e->cbutton.which;
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e->caxis.value > 8000 || e->caxis.value < -8000) current = e->caxis.which;
      break;
  }
}
