// SDL's events as touches: each (touch, finger) pair is a finger, the left
// mouse button one more; the mouse events SDL makes from touches and the
// touches it makes from the mouse are dropped.
#include <SDL.h>

#include <map>
#include <utility>

#include "phone/touch.h"

namespace {

// Each SDL event leads to at most one call of touch_down, touch_move or touch_up, with its
// position scaled to the surface. The result is 1 for an event used or dropped here and 0 for one
// left to the caller. A finger keeps one number from down to up through s_ids, which has no lock,
// so events must come from one thread.
constexpr uint64_t mouse_finger = 1;
std::map<std::pair<SDL_TouchID, SDL_FingerID>, uint64_t> s_ids;
// Starts above the mouse's 1 and above 0, which id_of returns for an unknown finger.
uint64_t s_next = 2;
bool s_mouse_down = false;

// Only a finger-down makes a number; a motion or up of an unknown finger gets 0 and is dropped.
uint64_t id_of(const SDL_TouchFingerEvent& t, bool make) {
  const auto k = std::make_pair(t.touchId, t.fingerId);
  auto it = s_ids.find(k);
  if (it != s_ids.end()) return it->second;
  if (!make) return 0;
  return s_ids[k] = s_next++;
}

}  // namespace

int touch_sdl_event(const SDL_Event* e, float surface_w, float surface_h, float window_w, float window_h) {
  switch (e->type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const SDL_TouchFingerEvent& t = e->tfinger;
      if (t.touchId == SDL_MOUSE_TOUCHID) return 1;
      const uint64_t id = id_of(t, e->type == SDL_FINGERDOWN);
      if (!id) return 1;
      // SDL gives finger positions as fractions of the window: 0.5 on a surface 800 wide is 400.
      const TouchFinger f{id, t.x * surface_w, t.y * surface_h};
      if (e->type == SDL_FINGERDOWN) touch_down(&f, 1);
      else if (e->type == SDL_FINGERMOTION) touch_move(&f, 1);
      else {
        s_ids.erase(std::make_pair(t.touchId, t.fingerId));
        touch_up(&f, 1);
      }
      return 1;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
      const bool motion = e->type == SDL_MOUSEMOTION;
      const uint32_t which = motion ? e->motion.which : e->button.which;
      if (which == SDL_TOUCH_MOUSEID) return 1;
      if (!motion && e->button.button != SDL_BUTTON_LEFT) return 0;
      if (window_w <= 0 || window_h <= 0) return 1;
      // Mouse positions are in window units: 100 in a window 400 wide is 200 on a surface 800
      // wide.
      const float x = float(motion ? e->motion.x : e->button.x) * surface_w / window_w;
      const float y = float(motion ? e->motion.y : e->button.y) * surface_h / window_h;
      const TouchFinger f{mouse_finger, x, y};
      if (e->type == SDL_MOUSEBUTTONDOWN) {
        if (s_mouse_down) return 1;
        s_mouse_down = true;
        touch_down(&f, 1);
      } else if (!s_mouse_down) {
        return 1;
      } else if (motion) {
        touch_move(&f, 1);
      } else {
        s_mouse_down = false;
        touch_up(&f, 1);
      }
      return 1;
    }
    default:
      return 0;
  }
}
