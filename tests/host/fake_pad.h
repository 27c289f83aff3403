// A virtual SDL game controller for tests of the host's pads and of the
// games' pad input.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>

struct FakePad {
  int index = -1;
  SDL_Joystick* joy = nullptr;
  std::atomic<int> low{-1}, high{-1};
  static int rumble(void* self, Uint16 lo, Uint16 hi) {
    static_cast<FakePad*>(self)->low = lo;
    static_cast<FakePad*>(self)->high = hi;
    return 0;
  }
  // A controller with the full layout, or one with a single stick and no triggers.
  void attach(const char* name, bool full, bool can_rumble) {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = full ? SDL_CONTROLLER_AXIS_MAX : 2;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = name;
    d.userdata = this;
    if (can_rumble) d.Rumble = rumble;
    index = SDL_JoystickAttachVirtualEx(&d);
    joy = SDL_JoystickOpen(index);
  }
  void axis(SDL_GameControllerAxis a, int v) { SDL_JoystickSetVirtualAxis(joy, a, Sint16(v)); }
  // SDL maps a trigger's full raw range onto 0 .. 32767.
  void trigger(SDL_GameControllerAxis a, int raw) { axis(a, raw); }
  void button(SDL_GameControllerButton b, bool on) { SDL_JoystickSetVirtualButton(joy, b, on); }
  void detach() {
    SDL_JoystickClose(joy);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
      if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(joy)) SDL_JoystickDetachVirtual(i);
  }
};

