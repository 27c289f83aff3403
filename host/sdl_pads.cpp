// The game controllers both SDL hosts read: the controllers opened, the
// extended layout, their numbering in SDL's device order and the host_pad
// snapshot of one.
#include "host/sdl.h"

#include <SDL2/SDL.h>
#include <cstring>

// Keeps the opened controllers in one table and turns the state of one into a host_pad snapshot.
// sdl_pad_nth walks SDL's devices, opens the game controllers through sdl_pad_open and counts
// those sdl_pad_extended accepts; sdl_pad_fill then reads the one chosen. sdl_pad_open and
// sdl_pad_forget may close table entries, which ends the life of pointers handed out earlier.
// Nothing here takes sdl_pad_lock, so the caller holds it from finding a controller until it is
// done with the pointer.
std::mutex sdl_pad_lock;

// A null slot is free. Each other slot owns one open controller, closed when the slot is cleared.
static SDL_GameController* opened[16];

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

int sdl_pad_extended(SDL_GameController* gc) {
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

SDL_GameController* sdl_pad_open(int i) {
  // Clearing detached controllers first frees their slots for the search below.
  for (SDL_GameController*& gc : opened) {
    if (gc && !SDL_GameControllerGetAttached(gc)) {
      SDL_GameControllerClose(gc);
      gc = nullptr;
    }
  }
  // Device indexes shift as controllers come and go, while an instance id stays with one
  // connection, so the table is matched by id.
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
  for (SDL_GameController* gc : opened)
    if (gc && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) == id) return gc;
  for (SDL_GameController*& gc : opened)
    if (!gc) return gc = SDL_GameControllerOpen(i);
  // All 16 slots are in use.
  return nullptr;
}

void sdl_pad_forget(int32_t instance_id) {
  for (SDL_GameController*& gc : opened) {
    if (gc && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) == instance_id) {
      SDL_GameControllerClose(gc);
      gc = nullptr;
    }
  }
}

SDL_GameController* sdl_pad_nth(int n) {
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* gc = sdl_pad_open(i);
    // n drops only for extended controllers, because && stops earlier for the rest. With n = 1 and
    // devices extended, plain, extended, the first lowers n to 0, the second is passed over and
    // the third is returned.
    if (gc && sdl_pad_extended(gc) && n-- == 0) return gc;
  }
  return nullptr;
}

static float axis(SDL_GameController* gc, SDL_GameControllerAxis a) {
  float v = SDL_GameControllerGetAxis(gc, a) / 32767.0f;
  // The raw range is -32768 to 32767, so the lowest value divides to just under -1 and is clamped.
  return v < -1.0f ? -1.0f : v;
}

// SDL reports stick y down positive already, as the record wants it.
void sdl_pad_fill(SDL_GameController* gc, host_pad* pad) {
  float lt = axis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  float rt = axis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  pad->lx = axis(gc, SDL_CONTROLLER_AXIS_LEFTX);
  pad->ly = axis(gc, SDL_CONTROLLER_AXIS_LEFTY);
  // Runs from -1 (left) to 1 (right): left 1.0 and right 0.25 give -0.75. Equal pulls cancel to 0,
  // but the trigger bits below still show both.
  pad->trig = rt - lt;
  pad->rx = axis(gc, SDL_CONTROLLER_AXIS_RIGHTX);
  pad->ry = axis(gc, SDL_CONTROLLER_AXIS_RIGHTY);
  uint32_t b = 0;
  for (const auto& m : button_map)
    if (SDL_GameControllerGetButton(gc, SDL_GameControllerButton(m.sdl))) b |= m.bit;
  // Past half way counts as pressed: a raw 16384 does, 16383 does not.
  if (lt > 0.5f) b |= HOST_PAD_LTRIGGER;
  if (rt > 0.5f) b |= HOST_PAD_RTRIGGER;
  pad->buttons = b;
  pad->pov = -1;
}
