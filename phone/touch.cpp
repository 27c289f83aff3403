// The touch controls' logic: roles, the wheel and brake on the touch pad,
// menu taps and swipes, the paint shop's pointer and the gestures.
#include "phone/touch.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "host/host.h"

namespace {

// ---- the games -------------------------------------------------------------

std::atomic<const TouchGame*> s_game{nullptr};

double clock_now(void) { return double(host_ticks_ns()) / 1e9; }

// An all-null table answers until one is installed, so callers test the entries and never the
// table.
const TouchGame& game(void) {
  static const TouchGame none{};
  const TouchGame* g = s_game.load();
  return g ? *g : none;
}
bool front_b(void) { return game().front_b && game().front_b(); }
double now(void) { return game().now ? game().now() : clock_now(); }
bool driving(void) {
  const TouchGame& g = game();
  if (front_b()) return g.vx_driving && g.vx_driving();
  return g.hlv_driving && g.hlv_driving();
}

// ---- the touch pad ---------------------------------------------------------

struct TouchPad {
  // Guards the fields below, which finger events write on the main thread while touch_pad_sample
  // may run on another.
  std::mutex lock;
  float steer = 0;
  bool gas = false, brake = false, reversing = false;
};
TouchPad& pad(void) {
  static TouchPad p;
  return p;
}

// ---- the surface -----------------------------------------------------------

struct Finger {
  // Chosen once at touch down and kept while the finger is tracked, even if driving starts or ends
  // meanwhile.
  TouchRole role;
  float sx, sy;  // start
  double began;
};

constexpr float brake_zone = 0.30f, travel = 90, full_lock = 120;
constexpr float tap_move = 12, swipe_move = 30, paint_move = 6;
constexpr double tap_time = 0.25, gesture_time = 0.4, paint_hold = 0.06;
constexpr float pause_w = 56, pause_h = 44;
constexpr uint64_t no_finger = ~0ull;

struct Surface {
  std::map<uint64_t, Finger> fingers;
  float origin_x = 0;
  double gesture_began = 0;
  // Fingers landed since the surface was last empty, lifted ones included; the pause finger isn't
  // counted.
  int gesture_fingers = 0;
  bool gesture_moved = false;
  uint64_t paint = no_finger;
  // paint_two means a second finger landed before the press was sent, which makes the stroke a
  // candidate for a two-finger tap.
  bool paint_pressed = false, paint_two = false;
  float last_paint_x = 0, last_paint_y = 0;
  TouchRect frame{0, 0, 0, 0};
  float w = 0, h = 0, inset_top = 0;
  uint64_t pause_finger = no_finger;
  bool last_front = false;
  TouchViews v{false, 0, 0, 0, false, false, 0, 0, 0.4f, 1, false, false, 0, 0, 0.75f, "", 0, 0, -1};
};
Surface s;

float dist(float x0, float y0, float x1, float y1) { return std::hypot(x1 - x0, y1 - y0); }

void pointer(int state, float x, float y) {
  float fx, fy;
  touch_fraction(x, y, &fx, &fy);
  if (game().hlv_pointer) game().hlv_pointer(state, fx, fy);
}

void pedal(bool pressed) {
  if (pressed == s.v.pedal_pressed) return;
  s.v.pedal_pressed = pressed;
  s.v.pedal_alpha = pressed ? 0.85f : 0.4f;
  s.v.pedal_scale = pressed ? 0.94f : 1.0f;
}

void pause_action(void) {
  if (front_b()) {
    if (game().vx_key) game().vx_key(5);
  } else if (game().hlv_press) {
    game().hlv_press(0x1000);
  }
}

// A hidden button takes no touches.
bool in_pause_button(float x, float y) {
  return s.v.pause_shown && std::fabs(x - s.v.pause_x) <= pause_w / 2 && std::fabs(y - s.v.pause_y) <= pause_h / 2;
}

void relayout(void) { touch_layout(s.w, s.h, s.inset_top, s.frame); }

// Called before the new finger joins s.fingers, so held() sees the earlier ones. On a surface 800
// wide, x below 240 brakes. Several fingers may brake, but one at a time steers, paints or works
// the menu; extras get touch_none.
TouchRole role_at(float x) {
  auto held = [](TouchRole r) {
    for (const auto& [id, f] : s.fingers)
      if (f.role == r) return true;
    return false;
  };
  if (driving()) {
    if (x < brake_zone * s.w) return touch_brake;
    return held(touch_wheel) ? touch_none : touch_wheel;
  }
  if (!front_b() && game().hlv_pointer_wanted && game().hlv_pointer_wanted())
    return s.paint == no_finger ? touch_paint : touch_none;
  return held(touch_menu) ? touch_none : touch_menu;
}

// A tap stays within 12 points and 0.25 s; a swipe ends at least 30 points from its start, at any
// speed. Between the two, or after a long still press, nothing is sent.
void menu_end(const Finger& f, float x, float y, double t) {
  const float d = dist(f.sx, f.sy, x, y);
  const TouchGame& g = game();
  if (d <= tap_move && t - f.began <= tap_time) {
    // For an empty frame touch_fraction answers 0, 0, which would send a false tap in the corner.
    if (s.frame.w <= 0 || s.frame.h <= 0) return;
    float fx, fy;
    touch_fraction(x, y, &fx, &fy);
    if (front_b()) {
      if (g.vx_tap) g.vx_tap(fx, fy);
    } else if (g.hlv_tap) {
      g.hlv_tap(fx, fy);
    }
  } else if (d >= swipe_move) {
    const float dx = x - f.sx, dy = y - f.sy;
    if (front_b()) {
      int k;
      // Equal distances count as horizontal: dx -40, dy 40 gives 3.
      if (std::fabs(dy) <= std::fabs(dx)) k = dx < 0 ? 3 : 2;
      else k = dy < 0 ? 1 : 0;
      if (g.vx_key) g.vx_key(k);
    } else if (g.hlv_swipe) {
      g.hlv_swipe(dx, dy);
    }
  }
}

// Tracked fingers are taken out and their roles wound up first; the gesture is judged after the
// loop, once none is left.
void end(const TouchFinger* list, int n, bool cancelled) {
  const double t = now();
  for (int i = 0; i < n; i++) {
    const TouchFinger& e = list[i];
    if (e.id == s.pause_finger) {
      s.pause_finger = no_finger;
      s.v.pause_lit = false;
      s.v.pause_alpha = 0.75f;
      if (!cancelled && in_pause_button(e.x, e.y)) pause_action();
      continue;
    }
    auto it = s.fingers.find(e.id);
    if (it == s.fingers.end()) continue;
    const Finger f = it->second;
    s.fingers.erase(it);
    switch (f.role) {
      case touch_wheel: {
        std::lock_guard<std::mutex> g(pad().lock);
        pad().gas = false;
        pad().steer = 0;
      }
        s.v.wheel_shown = false;
        break;
      case touch_brake: {
        bool other = false;
        // The lifted finger is already erased, so this finds another one still braking, for which
        // the brake stays on.
        for (const auto& [id, o] : s.fingers) other |= o.role == touch_brake;
        if (other) break;
        {
          std::lock_guard<std::mutex> g(pad().lock);
          pad().brake = pad().reversing = false;
        }
        pedal(false);
        break;
      }
      case touch_menu:
        if (!cancelled && s.gesture_fingers == 1) menu_end(f, e.x, e.y, t);
        break;
      case touch_paint:
        s.paint = no_finger;
        // A pressed stroke is released even when cancelled, or the game would get no release. An
        // unpressed one is a quick tap, sent whole at its starting point.
        if (s.paint_pressed) {
          pointer(0, e.x, e.y);
        } else if (!cancelled && !s.paint_two) {
          pointer(1, f.sx, f.sy);
          pointer(0, f.sx, f.sy);
        }
        // paint_two is left set, since the two-finger tap below still needs it.
        s.paint_pressed = false;
        break;
      case touch_none:
        break;
    }
  }
  // A gesture needs every tracked finger up within 0.4 s of the first landing, with no move beyond
  // 12 points; a cancelled last finger voids it.
  if (!s.fingers.empty() || cancelled || s.gesture_moved || t - s.gesture_began > gesture_time) return;
  if (s.gesture_fingers == 3) {
    s.v.note = "  " + audio_filter_step() + "  ";
    s.v.note_at = t;
    // Zeroed so that a later call, such as the pause finger lifting, can't run the gesture again.
    s.gesture_fingers = 0;
  } else if (s.gesture_fingers == 2) {
    // The paint finger's own lift sent nothing in this case, so the tap goes out here, with state
    // 2 in place of 1.
    if (s.paint_two) {
      pointer(2, s.last_paint_x, s.last_paint_y);
      pointer(0, s.last_paint_x, s.last_paint_y);
    } else {
      pause_action();
    }
    s.gesture_fingers = 0;
  }
}

}  // namespace

// Just the pointer is kept, so the table must outlive its use; it is atomic because
// touch_pad_sample may read it from another thread.
void touch_game_install(const TouchGame* g) { s_game.store(g); }

void touch_lowpass(int hz) {
  if (game().hlv_lowpass) game().hlv_lowpass(hz);
}

const TouchViews& touch_views(void) { return s.v; }

float touch_note_fade(double at, double t) {
  // Negated tests, so that NaN answers 0 too. Further down, 1.8 s gives 0.2 / 0.4 = 0.5.
  if (!(at >= 0) || !(t >= at)) return 0;
  const double d = t - at;
  if (d <= 1.6) return 1;
  return d >= 2.0 ? 0.0f : float((2.0 - d) / 0.4);
}

float touch_note_alpha(double t) { return touch_note_fade(s.v.note_at, t); }

void touch_fraction(float x, float y, float* fx, float* fy) {
  if (s.frame.w <= 0 || s.frame.h <= 0) {
    *fx = *fy = 0;
    return;
  }
  *fx = (x - s.frame.x) / s.frame.w;
  *fy = (y - s.frame.y) / s.frame.h;
}

TouchRole touch_role(uint64_t id) {
  auto it = s.fingers.find(id);
  return it == s.fingers.end() ? touch_none : it->second.role;
}

void touch_layout(float w, float h, float inset_top, TouchRect game_frame) {
  s.w = w;
  s.h = h;
  s.inset_top = inset_top;
  s.frame = game_frame;
  s.v.pedal_x = std::round(brake_zone * w * 0.5f);
  s.v.pedal_y = std::round(0.62f * h);
  const float mid = game_frame.w > 0 ? game_frame.x + game_frame.w / 2 : w / 2;
  s.v.pause_x = std::round(mid);
  s.v.pause_y = std::round(std::max(inset_top, 6.0f) + 24);
  s.v.note_x = w / 2;
  s.v.note_y = inset_top + 34;
}

void touch_down(const TouchFinger* list, int n) {
  const double t = now();
  for (int i = 0; i < n; i++) {
    const TouchFinger& e = list[i];
    if (s.fingers.count(e.id) || e.id == s.pause_finger) continue;
    // Tested before a role is given, so a finger on the button neither steers nor counts towards a
    // gesture.
    if (s.pause_finger == no_finger && in_pause_button(e.x, e.y)) {
      s.pause_finger = e.id;
      s.v.pause_lit = true;
      s.v.pause_alpha = 1.0f;
      continue;
    }
    if (s.fingers.empty()) {
      s.gesture_began = t;
      s.gesture_fingers = 0;
      s.gesture_moved = false;
      s.paint_two = false;
    }
    s.gesture_fingers++;
    const TouchRole r = role_at(e.x);
    s.fingers[e.id] = Finger{r, e.x, e.y, t};
    switch (r) {
      case touch_wheel: {
        // The wheel is centred wherever the finger lands, so steering starts at 0.
        s.origin_x = e.x;
        {
          std::lock_guard<std::mutex> g(pad().lock);
          pad().gas = true;
          pad().steer = 0;
        }
        s.v.wheel_x = e.x;
        s.v.wheel_y = e.y;
        s.v.wheel_deg = 0;
        s.v.wheel_shown = true;
        break;
      }
      case touch_brake: {
        std::lock_guard<std::mutex> g(pad().lock);
        pad().brake = true;
      }
        pedal(true);
        break;
      case touch_paint:
        s.paint = e.id;
        s.paint_pressed = s.paint_two = false;
        s.last_paint_x = e.x;
        s.last_paint_y = e.y;
        break;
      case touch_none:
        if (s.paint != no_finger && !s.paint_pressed) s.paint_two = true;
        break;
      case touch_menu:
        break;
    }
  }
}

void touch_move(const TouchFinger* list, int n) {
  for (int i = 0; i < n; i++) {
    const TouchFinger& e = list[i];
    auto it = s.fingers.find(e.id);
    if (it == s.fingers.end()) continue;
    const Finger& f = it->second;
    if (dist(f.sx, f.sy, e.x, e.y) > tap_move) s.gesture_moved = true;
    if (f.role == touch_wheel) {
      // Past 90 points the origin is dragged along, so turning back acts at once. A finger landed
      // at 500 and moved to 620 puts the origin at 530, steer at 1 and the wheel at 120 degrees;
      // back at 575 the offset is 45, giving 0.5 and 60 degrees.
      float off = e.x - s.origin_x;
      if (off > travel) {
        s.origin_x = e.x - travel;
        off = travel;
      } else if (off < -travel) {
        s.origin_x = e.x + travel;
        off = -travel;
      }
      const float steer = off / travel;
      {
        std::lock_guard<std::mutex> g(pad().lock);
        pad().gas = true;
        pad().steer = steer;
      }
      s.v.wheel_x = s.origin_x;
      s.v.wheel_deg = steer * full_lock;
    } else if (f.role == touch_paint) {
      // The press goes out late but at the starting point, so the stroke keeps its first stretch
      // and a second finger has time to land.
      if (!s.paint_pressed) {
        if (dist(f.sx, f.sy, e.x, e.y) <= paint_move || s.paint_two) continue;
        s.paint_pressed = true;
        pointer(1, f.sx, f.sy);
      }
      pointer(1, e.x, e.y);
    }
  }
}

void touch_up(const TouchFinger* f, int n) { end(f, n, false); }
void touch_cancel(const TouchFinger* f, int n) { end(f, n, true); }

void touch_tick(void) {
  auto p = s.paint == no_finger ? s.fingers.end() : s.fingers.find(s.paint);
  // A paint finger resting for 0.06 s becomes a press here, as no move event would come to send
  // it.
  if (p != s.fingers.end() && !s.paint_pressed && !s.paint_two && now() - p->second.began >= paint_hold) {
    s.paint_pressed = true;
    pointer(1, p->second.sx, p->second.sy);
  }
  const bool b = front_b();
  // Tracked fingers held across a change of front build are dropped and do nothing more until put
  // down again.
  if (b != s.last_front) {
    s.last_front = b;
    touch_reset();
  }
  const bool d = driving();
  if (d != s.v.pedal_shown) s.v.pedal_shown = d;
  if (d != s.v.pause_shown) {
    s.v.pause_shown = d;
    // The button is going away, so its finger is let go, and lifting it later won't pause.
    if (!d && s.pause_finger != no_finger) {
      s.pause_finger = no_finger;
      s.v.pause_lit = false;
      s.v.pause_alpha = 0.75f;
    }
    relayout();
  }
}

void touch_reset(void) {
  // Sent before the state is cleared, or the game would be left without a release.
  if (s.paint != no_finger && s.paint_pressed) pointer(0, s.last_paint_x, s.last_paint_y);
  s.paint = no_finger;
  s.paint_pressed = s.paint_two = false;
  s.fingers.clear();
  // The gesture ends too: fingers lifted after a reset pause nothing.
  s.gesture_fingers = 0;
  s.v.wheel_shown = false;
  pedal(false);
  std::lock_guard<std::mutex> g(pad().lock);
  pad().steer = 0;
  pad().gas = pad().brake = pad().reversing = false;
}

TouchPadSample touch_pad_sample(void) {
  // The games are asked before the lock is taken.
  const bool b = front_b();
  const bool slow = !b && game().hlv_speed && game().hlv_speed() < 3.0f;
  TouchPad& p = pad();
  std::lock_guard<std::mutex> g(p.lock);
  TouchPadSample r{p.gas ? p.steer : 0.0f, 0.0f, 0};
  // The brake wins over the gas. Held at speed 20 in game A it sends buttons 2; once under 3 it
  // sends 1 with y at 1, and reversing keeps that up beyond 3 until the brake is released.
  if (!p.brake) {
    p.reversing = false;
    r.buttons = p.gas ? 1 : 0;
  } else if (b) {
    r.buttons = 4;
  } else if (p.reversing || slow) {
    p.reversing = true;
    r.buttons = 1;
    r.y = 1.0f;
  } else {
    r.buttons = 2;
  }
  return r;
}
