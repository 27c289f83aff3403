// The phone shell on SDL: the scene (window, focus), the view controller
// (game view's layer, layout, appearance, game thread start) and the main
// loop, which turns SDL's events into touches and focus changes and composes
// the screen once per display tick.
#include "phone/app.h"

#include <SDL2/SDL.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/lu_main.h"
#include "host/sdl.h"
#include "phone/compositor.h"
#include "phone/host.h"
#include "phone/screen.h"
#include "platform/gpu/gpu.h"

namespace {

// Field order is width, height, left inset, right inset, top inset, scale. Scale 0 means none was
// set, so phone_run takes the window's pixel ratio. With these insets the game frame is 926 - 47 -
// 47 = 832 points wide.
constexpr PhoneScreen kDefaultScreen{926, 428, 47, 47, 0, 0};
constexpr int32_t kMaxPixels = 16384;  // per side, the GPU layer's targets
constexpr uint64_t kGameStack = 0x1000000;

// The main thread fills argc, argv and wake_event before the game thread starts, so that thread
// reads them without a lock. Only ended and result carry news back while both threads run, hence
// the atomics.
struct Shell {
  int argc = 0;
  char** argv = nullptr;
  bool started = false;
  bool active = false;
  PhoneLayout layout{};
  PhoneArgs game{};  // the game thread's arguments, kept for the process
  std::atomic<int> ended{0};
  std::atomic<int> result{0};
  uint32_t wake_event = 0;  // pushed when the game thread ends
};
Shell s_shell;

std::string copy_env(const char* name) {
  const char* v = getenv(name);
  return v ? v : "";
}

// A decimal number (digits and one point) in [lo, hi] up to the text's end
// or `sep`; p moves past it and the separator.
bool read_number(const char*& p, double lo, double hi, char sep, double* out) {
  const char* end = p;
  int points = 0;
  while (*end && *end != sep) {
    if (*end == '.') points++;
    else if (*end < '0' || *end > '9') return false;
    end++;
  }
  // An empty token fails here, so "926x" is refused when the height is read: p already stands on
  // the text's end. A lone point is refused too, since it holds no digit.
  if (end == p || points > 1 || (end - p == 1 && *p == '.')) return false;
  const double v = strtod(std::string(p, end).c_str(), nullptr);  // the token alone: "0x4" is no hex
  // A digit string too long for a double becomes infinity and fails the upper bound.
  if (!(v >= lo && v <= hi)) return false;
  *out = v;
  // At the text's end p stays on the terminator instead of stepping past it, which lets callers
  // test !*p for leftover text.
  p = *end ? end + 1 : end;
  return true;
}

void ignored(const char* name, const std::string& value, const char* form) {
  fprintf(stderr, "lustra: %s=%s is not %s; its default is used\n", name, value.c_str(), form);
}

// Runs the whole game on its own thread: builds the argument list, blocks in lu_main, then
// publishes the result for phone_game_ended.
void* game_thread(void*) {
  pthread_setname_np(pthread_self(), "lustra");
  host_thread_interactive();
  s_shell.game = phone_game_args(s_shell.argc, s_shell.argv);
  const int rc = lu_main(s_shell.game.argc, s_shell.game.argv);
  // The result goes in before the flag; a reader that sees ended set must also find the final
  // result.
  s_shell.result.store(rc);
  s_shell.ended.store(1);
  // SDL_RegisterEvents returns the all-ones value when it has no numbers left. Without a wake
  // event the main loop still notices the end, at its next tick at the latest.
  if (s_shell.wake_event != 0 && s_shell.wake_event != uint32_t(-1)) {
    SDL_Event e{};
    e.type = s_shell.wake_event;
    SDL_PushEvent(&e);
  }
  return nullptr;
}

void post_focus(int32_t down) {
  host_event ev{};
  ev.type = HOST_EV_FOCUS;
  ev.down = down;
  phone_event_post(&ev);
}

}  // namespace

// ---- settings -------------------------------------------------------------------

PhoneScreen phone_screen_settings(void) {
  PhoneScreen s = kDefaultScreen;
  const std::string screen = copy_env("LU_PHONE_SCREEN");
  if (!screen.empty()) {
    const char* p = screen.c_str();
    double w = 0, h = 0;
    // Both numbers must be whole: "926.5x428" parses but is refused by the floor test. Width and
    // height are stored only when the full text is good, never one without the other.
    if (read_number(p, 1, 8192, 'x', &w) && read_number(p, 1, 8192, 0, &h) && !*p && w == std::floor(w) &&
        h == std::floor(h)) {
      s.w = float(w);
      s.h = float(h);
    } else {
      ignored("LU_PHONE_SCREEN", screen, "WIDTHxHEIGHT in points (1 to 8192)");
    }
  }
  const std::string insets = copy_env("LU_PHONE_INSETS");
  if (!insets.empty()) {
    const char* p = insets.c_str();
    double l = 0, r = 0, t = 0;
    // Checked against the screen size settled above, so the order of the two settings matters.
    // Left and right together must leave some width for the game.
    if (read_number(p, 0, 8192, ',', &l) && read_number(p, 0, 8192, ',', &r) && read_number(p, 0, 8192, 0, &t) &&
        !*p && l + r < s.w && t < s.h) {
      s.inset_left = float(l);
      s.inset_right = float(r);
      s.inset_top = float(t);
    } else {
      ignored("LU_PHONE_INSETS", insets, "LEFT,RIGHT,TOP in points inside the screen");
      // s still holds the default insets here. They total 94 points, so on a screen of 94 points
      // or fewer they would leave no game frame and are zeroed.
      if (kDefaultScreen.inset_left + kDefaultScreen.inset_right >= s.w) s.inset_left = s.inset_right = 0;
    }
  } else if (s.inset_left + s.inset_right >= s.w) {
    s.inset_left = s.inset_right = 0;
  }
  const std::string scale = copy_env("LU_PHONE_SCALE");
  if (!scale.empty()) {
    const char* p = scale.c_str();
    double v = 0;
    // A scale of 0 cannot be asked for by name, as the range starts at 0.25; leaving the variable
    // unset is what keeps the 0.
    if (read_number(p, 0.25, 8, 0, &v) && !*p)
      s.scale = float(v);
    else
      ignored("LU_PHONE_SCALE", scale, "a scale from 0.25 to 8");
  }
  return s;
}

// ---- layout -----------------------------------------------------------------------

bool phone_layout_of(const PhoneScreen& s, float scale, PhoneLayout* out) {
  // Written as negated comparisons so that a NaN fails as well.
  if (!(scale > 0) || !(s.w >= 1) || !(s.h >= 1)) return false;
  // Points are rounded first, pixels after. The default screen at scale 3 gives a game width of
  // 832 points, a drawable of 2496x1284 and a screen of 2778x1284.
  const double game_w = std::nearbyint(double(s.w) - s.inset_left - s.inset_right);
  const double left = std::nearbyint(double(s.inset_left));
  const double dw = std::nearbyint(game_w * scale), dh = std::nearbyint(double(s.h) * scale);
  const double sw = std::nearbyint(double(s.w) * scale);
  // The limits are tested while the sizes are still doubles, before the casts to int32_t. On
  // failure *out is left untouched.
  if (!(game_w >= 1) || !(dw >= 1) || !(dh >= 1) || sw > kMaxPixels || dh > kMaxPixels) return false;
  PhoneLayout l{};
  // The game frame takes the full height; the top inset does not shrink it and goes only to
  // touch_layout.
  l.game = {float(left), 0, float(game_w), s.h};
  l.drawable_w = int32_t(dw);
  l.drawable_h = int32_t(dh);
  l.screen_w = int32_t(sw);
  l.screen_h = int32_t(dh);
  l.scale = scale;
  *out = l;
  return true;
}

void phone_view_load(void) {
  // Made once, with no size; phone_layout gives it one. Loading must therefore come before the
  // first layout, which skips the sizing when there is no layer.
  if (!Screen::layer) Screen::layer = gpu_layer_new_offscreen(0, 0);
  touch_lowpass(audio_filter_current());
}

bool phone_layout(const PhoneScreen& s, float scale) {
  PhoneLayout l{};
  // A refused size returns before anything is stored, so the previous layout stays in force.
  if (!phone_layout_of(s, scale, &l)) return false;
  s_shell.layout = l;
  touch_layout(s.w, s.h, s.inset_top, l.game);
  if (Screen::layer)
    gpu_layer_set_drawable_size(static_cast<gpu_layer*>(Screen::layer), uint32_t(l.drawable_w),
                                uint32_t(l.drawable_h));
  // Width and height change together under the lock, because host_window_pixels reads the pair
  // under the same lock and must not get one old and one new value.
  host_mutex m = Screen::lock();
  host_mutex_lock(m);
  Screen::w = l.drawable_w;
  Screen::h = l.drawable_h;
  host_mutex_unlock(m);
  return true;
}

const PhoneLayout& phone_current_layout(void) { return s_shell.layout; }

// ---- game thread ------------------------------------------------------------------

PhoneArgs phone_game_args(int argc, char** argv) {
  const char* argv0 = argc >= 1 && argv && argv[0] ? argv[0] : "lustra";
  int from = argc;
  // Arguments before the first "--" one are left out. For {"lustra", "a", "--x", "b"} from becomes
  // 2, n is 3 and the list is "lustra", "--x", "b". With no such argument from stays at argc and
  // only the name remains.
  for (int i = 1; i < argc && argv; i++)
    if (argv[i] && strncmp(argv[i], "--", 2) == 0) {
      from = i;
      break;
    }
  const int n = 1 + (argc > from ? argc - from : 0);
  // The extra zeroed slot is the null that ends the array.
  char** out = static_cast<char**>(calloc(size_t(n) + 1, sizeof(char*)));
  if (!out) return {0, nullptr};
  out[0] = strdup(argv0);
  for (int i = from, k = 1; i < argc; i++, k++) out[k] = strdup(argv[i] ? argv[i] : "");
  return {n, out};
}

void phone_set_process_args(int argc, char** argv) {
  // Only the pointer is kept, so the array must outlive the game thread's start-up, when
  // phone_game_args copies the strings.
  s_shell.argc = argc;
  s_shell.argv = argv;
}

int phone_did_appear(void) {
  if (s_shell.started) return 0;
  host_mutex m = Screen::lock();
  host_mutex_lock(m);
  const int32_t w = Screen::w;
  host_mutex_unlock(m);
  // No drawable yet: started stays false, so a later appearance can try again.
  if (w < 1) return 0;
  s_shell.started = true;
  if (!host_thread_start_stack(game_thread, nullptr, kGameStack)) fputs("lustra: no game thread\n", stderr);
  return 1;
}

bool phone_game_ended(int* result) {
  if (!s_shell.ended.load()) return false;
  if (result) *result = s_shell.result.load();
  return true;
}

// ---- focus ------------------------------------------------------------------------

void phone_resign_active(void) {
  // The flag turns repeated notices, such as focus lost followed by going to the background, into
  // one posted event.
  if (!s_shell.active) return;
  s_shell.active = false;
  touch_reset();
  post_focus(0);
}

void phone_become_active(void) {
  if (s_shell.active) return;
  s_shell.active = true;
  post_focus(1);
}

// ---- the main loop ----------------------------------------------------------------

namespace {

double host_seconds(void) { return double(host_ticks_ns()) / 1e9; }

void pad_event(const SDL_Event& e) {
  // Opening and forgetting pads shares this lock with the pad reads and rumble calls of the host.
  std::lock_guard<std::mutex> g(sdl_pad_lock);
  // SDL puts a device index in `which` for an added controller but an instance id for a removed
  // one, so the two calls are not interchangeable.
  if (e.type == SDL_CONTROLLERDEVICEADDED) sdl_pad_open(e.cdevice.which);
  else if (e.type == SDL_CONTROLLERDEVICEREMOVED) sdl_pad_forget(e.cdevice.which);
}

}  // namespace

int phone_run(int argc, char** argv, const PhoneHooks* hooks) {
  const PhoneHooks h = hooks ? *hooks : PhoneHooks{};
  phone_set_process_args(argc, argv);
  if (!sdl_start(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    fprintf(stderr, "lustra: no video: %s\n", SDL_GetError());
    return 1;
  }
  // The result is not checked: a run without controllers goes on with the touch pad.
  sdl_start(SDL_INIT_GAMECONTROLLER);
  // Must come before phone_did_appear, since the game thread reads the number without a lock.
  s_shell.wake_event = SDL_RegisterEvents(1);
  PhoneScreen screen = phone_screen_settings();

  // The scene's window; with no display (SDL's dummy and off-screen
  // drivers) or no GL for it an off-screen layer stands for the window's.
  const char* driver = SDL_GetCurrentVideoDriver();
  SDL_Window* window = nullptr;
  gpu_layer* shown = nullptr;
  if (driver && strcmp(driver, "dummy") != 0 && strcmp(driver, "offscreen") != 0) {
    window = SDL_CreateWindow("Halvane Lustra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(screen.w),
                              int(screen.h), SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window) shown = static_cast<gpu_layer*>(gpu_layer_attach_window(window));
  }
  float scale = screen.scale;
  if (!(scale > 0)) {
    scale = 1;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    if (window && shown) {
      SDL_GetWindowSize(window, &ww, &wh);
      SDL_GL_GetDrawableSize(window, &pw, &ph);
      // A window 926 points wide with 1852 pixels gives scale 2. Without a window layer, or when
      // there are no more pixels than points, the scale stays 1.
      if (ww > 0 && pw > ww) scale = float(pw) / float(ww);
    }
  }
  touch_game_install(touch_game_app(h.media_now));
  phone_view_load();
  if (!phone_layout(screen, scale)) {
    fprintf(stderr, "lustra: a %gx%g screen at scale %g is too large; %gx%g at scale 1 is used\n", double(screen.w),
            double(screen.h), double(scale), double(kDefaultScreen.w), double(kDefaultScreen.h));
    // The whole default screen replaces the asked one, insets included, so the frame and the
    // insets still fit each other.
    screen = kDefaultScreen;
    scale = 1;
    phone_layout(screen, scale);
  }
  const bool headless = !shown;
  if (headless)
    shown = gpu_layer_new_offscreen(uint32_t(s_shell.layout.screen_w), uint32_t(s_shell.layout.screen_h));
  compositor_open(shown);
  // Focus gained is queued before the game thread starts, so it is already waiting at the game's
  // first poll.
  phone_become_active();
  phone_did_appear();

  const auto media_now = [&h] { return h.media_now ? h.media_now() : host_seconds(); };
  constexpr uint64_t tick_ns = 1000000000u / 60;
  uint64_t next = host_ticks_ns() + tick_ns;
  for (;;) {
    SDL_Event e;
    const uint64_t now = host_ticks_ns();
    // Rounded up to whole milliseconds: with 0.2 ms left a rounded-down wait would be 0 and the
    // loop would spin until the tick.
    const int wait_ms = now >= next ? 0 : int((next - now + 999999u) / 1000000u);
    if (SDL_WaitEventTimeout(&e, wait_ms)) {
      do {
        if (e.type == SDL_QUIT) return 0;
        if (e.type == SDL_WINDOWEVENT) {
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return 0;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) phone_resign_active();
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) phone_become_active();
          // Harmless when the game already runs, as phone_did_appear starts it once.
          if (e.window.event == SDL_WINDOWEVENT_SHOWN) phone_did_appear();
        } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
          phone_resign_active();
        } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
          phone_become_active();
        } else if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED) {
          pad_event(e);
        } else {
          // Window size and screen size are passed separately because they can differ; with no
          // window both are the screen's. The wake event also ends up here, its work being done
          // once it has ended the wait.
          int ww = int(screen.w), wh = int(screen.h);
          if (window) SDL_GetWindowSize(window, &ww, &wh);
          touch_sdl_event(&e, screen.w, screen.h, float(ww), float(wh));
        }
      } while (SDL_PollEvent(&e));
    }
    int rc = 0;
    // Only a headless run ends with the game. With a window the loop goes on until it is closed.
    if (headless && phone_game_ended(&rc)) return rc;
    // An event ended the wait early; go back and wait for the rest of the tick.
    if (host_ticks_ns() < next) continue;
    next += tick_ns;
    // In milliseconds: a tick due at 100 but reached at 140 moves next to about 117, already past,
    // so it is set to about 157 instead.
    if (host_ticks_ns() > next) next = host_ticks_ns() + tick_ns;  // fell behind: no catching up
    touch_tick();
    compositor_tick(media_now());
    if (h.tick) h.tick(h.user);
  }
}
