// The phone host's pads: pad 0 is the touch pad, pads 1 and up the extended
// game controllers in the system's order, with names and rumble.
#include <SDL2/SDL.h>

#include <cstring>
#include <map>

#include "host/host.h"
#include "host/sdl.h"
#include "phone/touchpad.h"

namespace {

void neutral(host_pad* pad) {
  memset(pad, 0, sizeof *pad);
  pad->pov = -1;
}

// Controller n >= 1, or null. Pad lock held.
SDL_GameController* controller(int n) {
  if (n < 1 || !sdl_start(SDL_INIT_GAMECONTROLLER)) return nullptr;
  return sdl_pad_nth(n - 1);
}

SDL_JoystickID id_of(SDL_GameController* gc) { return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)); }

// Pads switched on or kept for a later off: the controller (its instance id)
// each pad number last drove. Pad lock held.
std::map<int, SDL_JoystickID> s_rumbles;

void drop(int n) {
  auto it = s_rumbles.find(n);
  if (it == s_rumbles.end()) return;
  if (SDL_GameController* old = SDL_GameControllerFromInstanceID(it->second)) SDL_GameControllerRumble(old, 0, 0, 0);
  s_rumbles.erase(it);
}

}  // namespace

extern "C" int host_pad_read(host_pad* pad) {
  const TouchPadSample t = touch_pad_sample();
  if (pad) {
    neutral(pad);
    pad->lx = t.x;
    pad->ly = t.y;
    pad->buttons = t.buttons;
  }
  return 1;
}

extern "C" int host_pad_read_n(int n, host_pad* pad) {
  if (n == 0) return host_pad_read(pad);
  host_pad p;
  neutral(&p);
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  SDL_GameController* gc = controller(n);
  if (gc) sdl_pad_fill(gc, &p);
  if (pad) *pad = p;
  return gc ? 1 : 0;
}

extern "C" int host_pad_name_n(int n, char* buf, int len) {
  if (len < 1 || n < 0 || !buf) return 0;
  const char* name = "Touch";
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  if (n >= 1) {
    SDL_GameController* gc = controller(n);
    if (!gc) return 0;
    name = SDL_GameControllerName(gc);
    if (!name || !name[0]) name = "Controller";
  }
  const size_t k = strnlen(name, size_t(len) - 1);
  memcpy(buf, name, k);
  buf[k] = 0;
  return 1;
}

extern "C" int host_pad_can_rumble(int n) {
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  SDL_GameController* gc = controller(n);
  return gc && SDL_GameControllerHasRumble(gc) ? 1 : 0;
}

// On is full strength on both motors for SDL's longest duration, off is 0.
// Calls are serialised under the pads' lock.
extern "C" int host_pad_rumble(int n, int on) {
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  SDL_GameController* gc = controller(n);
  auto it = s_rumbles.find(n);
  if (it != s_rumbles.end() && (!gc || it->second != id_of(gc))) drop(n);
  if (!gc || !SDL_GameControllerHasRumble(gc)) return 0;
  if (s_rumbles.find(n) == s_rumbles.end()) {
    if (!on) return 1;  // nothing to stop
    s_rumbles[n] = id_of(gc);
  }
  const int r = on ? SDL_GameControllerRumble(gc, 0xFFFF, 0xFFFF, 0xFFFF) : SDL_GameControllerRumble(gc, 0, 0, 0);
  if (r == 0) return 1;
  drop(n);
  return 0;
}
