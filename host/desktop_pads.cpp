// Game pads on SDL game controllers: the host_pad snapshot, pad numbers,
// names and rumble.
#include "host/desktop.h"

#include <SDL2/SDL.h>
#include <cstring>

// The controller used last (its instance id), under the pad lock.
static SDL_JoystickID current = -1;

// D-pad angle, indexed [1 + right - left][1 + up - down].
static const int32_t pov_table[3][3] = {
    {22500, 27000, 31500},
    {18000, -1, 0},
    {13500, 9000, 4500},
};

static void pad_neutral(host_pad* pad) {
  memset(pad, 0, sizeof *pad);
  pad->pov = -1;
}

// Pad number n: 0 is the player's pad (the one used last when it has the
// extended layout, else the first), n >= 1 the n-th extended controller.
// Pad lock held.
static SDL_GameController* pad_for(int n) {
  if (n < 0 || !sdl_start(SDL_INIT_GAMECONTROLLER)) return nullptr;
  if (n == 0) {
    SDL_GameController* gc = current >= 0 ? SDL_GameControllerFromInstanceID(current) : nullptr;
    if (gc && sdl_pad_extended(gc)) return gc;
    return sdl_pad_nth(0);
  }
  return sdl_pad_nth(n - 1);
}

// The snapshot with the d-pad's angle.
static void pad_fill(SDL_GameController* gc, host_pad* pad) {
  sdl_pad_fill(gc, pad);
  const uint32_t b = pad->buttons;
  if (b & (HOST_PAD_UP | HOST_PAD_RIGHT | HOST_PAD_DOWN | HOST_PAD_LEFT)) {
    int up = (b & HOST_PAD_UP) != 0, down = (b & HOST_PAD_DOWN) != 0;
    int right = (b & HOST_PAD_RIGHT) != 0, left = (b & HOST_PAD_LEFT) != 0;
    pad->pov = pov_table[1 + right - left][1 + up - down];
  }
}

static int read_pad(int n, host_pad* pad) {
  host_pad p;
  pad_neutral(&p);
  std::lock_guard<std::mutex> g(sdl_pad_lock);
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
  std::lock_guard<std::mutex> g(sdl_pad_lock);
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
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  SDL_GameController* gc = pad_for(n);
  return gc && SDL_GameControllerHasRumble(gc) ? 1 : 0;
}

// On is full strength on both motors for as long as SDL allows (about a
// minute) or until off.
extern "C" int host_pad_rumble(int n, int on) {
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  SDL_GameController* gc = pad_for(n);
  if (!gc || !SDL_GameControllerHasRumble(gc)) return 0;
  int r = on ? SDL_GameControllerRumble(gc, 0xFFFF, 0xFFFF, 0xFFFF) : SDL_GameControllerRumble(gc, 0, 0, 0);
  return r == 0 ? 1 : 0;
}

// A controller's events reach the pump only once it is open: connected ones
// are opened at once. The last one pressed or moved is the player's pad.
void desk_pad_event(const SDL_Event* e) {
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  switch (e->type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* gc = sdl_pad_open(e->cdevice.which))
        current = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (current == e->cdevice.which) current = -1;
      sdl_pad_forget(e->cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      current = e->cbutton.which;
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e->caxis.value > 8000 || e->caxis.value < -8000) current = e->caxis.which;
      break;
  }
}
