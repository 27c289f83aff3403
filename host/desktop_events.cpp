// The SDL event pump: SDL keys, text, mouse and window events become calls of
// the input translation; the menu commands are keyboard shortcuts.
#include "host/desktop.h"

#include <SDL2/SDL.h>

// SDL scancode -> Mac virtual key code, for every key of the key table.
static const struct { uint16_t sdl; uint8_t mac; } scancode_table[DESK_KEY_ROWS] = {
    {SDL_SCANCODE_ESCAPE, 53}, {SDL_SCANCODE_RETURN, 36}, {SDL_SCANCODE_KP_ENTER, 76},
    {SDL_SCANCODE_SPACE, 49}, {SDL_SCANCODE_TAB, 48}, {SDL_SCANCODE_BACKSPACE, 51},
    {SDL_SCANCODE_LEFT, 123}, {SDL_SCANCODE_RIGHT, 124}, {SDL_SCANCODE_UP, 126},
    {SDL_SCANCODE_DOWN, 125}, {SDL_SCANCODE_LSHIFT, 56}, {SDL_SCANCODE_RSHIFT, 60},
    {SDL_SCANCODE_LCTRL, 59}, {SDL_SCANCODE_RCTRL, 62}, {SDL_SCANCODE_LALT, 58},
    {SDL_SCANCODE_RALT, 61}, {SDL_SCANCODE_A, 0}, {SDL_SCANCODE_B, 11}, {SDL_SCANCODE_C, 8},
    {SDL_SCANCODE_D, 2}, {SDL_SCANCODE_E, 14}, {SDL_SCANCODE_F, 3}, {SDL_SCANCODE_G, 5},
    {SDL_SCANCODE_H, 4}, {SDL_SCANCODE_I, 34}, {SDL_SCANCODE_J, 38}, {SDL_SCANCODE_K, 40},
    {SDL_SCANCODE_L, 37}, {SDL_SCANCODE_M, 46}, {SDL_SCANCODE_N, 45}, {SDL_SCANCODE_O, 31},
    {SDL_SCANCODE_P, 35}, {SDL_SCANCODE_Q, 12}, {SDL_SCANCODE_R, 15}, {SDL_SCANCODE_S, 1},
    {SDL_SCANCODE_T, 17}, {SDL_SCANCODE_U, 32}, {SDL_SCANCODE_V, 9}, {SDL_SCANCODE_W, 13},
    {SDL_SCANCODE_X, 7}, {SDL_SCANCODE_Y, 16}, {SDL_SCANCODE_Z, 6}, {SDL_SCANCODE_1, 18},
    {SDL_SCANCODE_2, 19}, {SDL_SCANCODE_3, 20}, {SDL_SCANCODE_4, 21}, {SDL_SCANCODE_5, 23},
    {SDL_SCANCODE_6, 22}, {SDL_SCANCODE_7, 26}, {SDL_SCANCODE_8, 28}, {SDL_SCANCODE_9, 25},
    {SDL_SCANCODE_0, 29}, {SDL_SCANCODE_F1, 122}, {SDL_SCANCODE_F2, 120}, {SDL_SCANCODE_F3, 99},
    {SDL_SCANCODE_F4, 118}, {SDL_SCANCODE_F5, 96}, {SDL_SCANCODE_F6, 97}, {SDL_SCANCODE_F7, 98},
    {SDL_SCANCODE_F8, 100}, {SDL_SCANCODE_F9, 101}, {SDL_SCANCODE_F10, 109},
    {SDL_SCANCODE_F11, 103}, {SDL_SCANCODE_F12, 111}, {SDL_SCANCODE_GRAVE, 50},
    {SDL_SCANCODE_MINUS, 27}, {SDL_SCANCODE_EQUALS, 24}, {SDL_SCANCODE_LEFTBRACKET, 33},
    {SDL_SCANCODE_RIGHTBRACKET, 30}, {SDL_SCANCODE_BACKSLASH, 42}, {SDL_SCANCODE_SEMICOLON, 41},
    {SDL_SCANCODE_APOSTROPHE, 39}, {SDL_SCANCODE_COMMA, 43}, {SDL_SCANCODE_PERIOD, 47},
    {SDL_SCANCODE_SLASH, 44}, {SDL_SCANCODE_HOME, 115}, {SDL_SCANCODE_PAGEUP, 116},
    {SDL_SCANCODE_END, 119}, {SDL_SCANCODE_PAGEDOWN, 121}, {SDL_SCANCODE_INSERT, 114},
    {SDL_SCANCODE_DELETE, 117}, {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_1, 83},
    {SDL_SCANCODE_KP_2, 84}, {SDL_SCANCODE_KP_3, 85}, {SDL_SCANCODE_KP_4, 86},
    {SDL_SCANCODE_KP_5, 87}, {SDL_SCANCODE_KP_6, 88}, {SDL_SCANCODE_KP_7, 89},
    {SDL_SCANCODE_KP_8, 91}, {SDL_SCANCODE_KP_9, 92}, {SDL_SCANCODE_KP_PERIOD, 65},
    {SDL_SCANCODE_KP_MULTIPLY, 67}, {SDL_SCANCODE_KP_PLUS, 69}, {SDL_SCANCODE_KP_MINUS, 78},
    {SDL_SCANCODE_KP_DIVIDE, 75},
};

int desk_mac_key(int scancode) {
  for (const auto& r : scancode_table)
    if (r.sdl == scancode) return r.mac;
  return -1;
}

static uint32_t mac_flags(uint16_t mod) {
  uint32_t f = 0;
  if (mod & KMOD_SHIFT) f |= DESK_FLAG_SHIFT;
  if (mod & KMOD_CTRL) f |= DESK_FLAG_CONTROL;
  if (mod & KMOD_ALT) f |= DESK_FLAG_OPTION;
  return f;
}

// Control stands for the Mac's command key: it carries the shortcuts and,
// held, types no characters.
static int command_held(uint16_t mod) { return (mod & (KMOD_CTRL | KMOD_GUI)) != 0; }

// Ctrl+Q asks to close, as the window's close button does; Ctrl+Alt+F
// toggles full screen. 1 when the key was a shortcut.
static int shortcut(const SDL_KeyboardEvent& k) {
  if (k.repeat || !(k.keysym.mod & KMOD_CTRL)) return 0;
  if (k.keysym.scancode == SDL_SCANCODE_Q) {
    desk_close_request();
    return 1;
  }
  if (k.keysym.scancode == SDL_SCANCODE_F && (k.keysym.mod & KMOD_ALT)) {
    host_window_fullscreen(!host_window_fullscreen_now());
    return 1;
  }
  return 0;
}

static int is_modifier(int mac) { return mac >= 56 && mac <= 62 && mac != 57; }

// SDL releases held keys itself just before it reports the focus loss; those
// releases are left to the focus loss, which releases in key-code order.
static int focus_loss_pending(void) {
  SDL_Event pending[32];
  int n = SDL_PeepEvents(pending, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; i++)
    if (pending[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST) return 1;
  return 0;
}

static void key_event(const SDL_KeyboardEvent& k) {
  int mac = desk_mac_key(k.keysym.scancode);
  if (k.type == SDL_KEYUP && (mac < 0 || focus_loss_pending())) return;
  if (is_modifier(mac)) {
    desk_key_flags(mac, mac_flags(k.keysym.mod));
    return;
  }
  if (k.type == SDL_KEYUP) {
    desk_key_up(mac);
    return;
  }
  if (shortcut(k)) return;
  desk_key_down(mac, k.repeat);
  // Return, keypad Enter and Escape type control characters, which SDL
  // reports as keys only; printable text follows as SDL_TEXTINPUT.
  uint16_t c = k.keysym.scancode == SDL_SCANCODE_ESCAPE ? 27
               : (mac == 36 || mac == 76)                ? 13
                                                         : 0;
  if (c) desk_key_chars(&c, 1, command_held(k.keysym.mod));
}

// UTF-8 text to UTF-16 code units; n counts every unit, only cap are kept.
static int utf16_units(const char* s, uint16_t* out, int cap) {
  int n = 0;
  for (const unsigned char* p = (const unsigned char*)s; *p;) {
    uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) c &= 0x3F >> extra;
    for (; extra && (*p & 0xC0) == 0x80; extra--) c = (c << 6) | (*p++ & 0x3F);
    if (c >= 0x10000) {
      if (n < cap) out[n] = uint16_t(0xD800 + ((c - 0x10000) >> 10));
      n++;
      c = 0xDC00 + (c & 0x3FF);
    }
    if (n < cap) out[n] = uint16_t(c);
    n++;
  }
  return n;
}

static void mouse_event(SDL_Window* w, int x, int y, int buttons) {
  int bw = 0, bh = 0;
  SDL_GetWindowSize(w, &bw, &bh);
  uint32_t lw, lh;
  desk_logical_size(&lw, &lh);
  desk_mouse(x, y, bw, bh, lw, lh, buttons);
}

void desk_dispatch(const SDL_Event* e) {
  SDL_Window* w = desk_window();
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key_event(e->key);
      break;
    case SDL_TEXTINPUT: {
      uint16_t units[2];
      int n = utf16_units(e->text.text, units, 2);
      desk_key_chars(units, n, command_held(SDL_GetModState()));
      break;
    }
    case SDL_MOUSEMOTION:
      if (w) mouse_event(w, e->motion.x, e->motion.y, e->motion.state & SDL_BUTTON_LMASK);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (w && e->button.button == SDL_BUTTON_LEFT)
        mouse_event(w, e->button.x, e->button.y, e->type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_WINDOWEVENT:
      if (e->window.event == SDL_WINDOWEVENT_CLOSE) desk_close_request();
      if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) desk_focus(1);
      if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) desk_focus(0);
      desk_window_event(e);
      break;
    case SDL_QUIT:  // the session ends or the system asks the program to quit
      desk_close_request();
      break;
    default:
      desk_pad_event(e);
      break;
  }
}

extern "C" int host_poll_event(host_event* ev, int ms) {
  if (desk_ring_count() == 0 && sdl_start(SDL_INIT_EVENTS)) {
    uint64_t deadline = ms > 0 ? SDL_GetTicks64() + uint64_t(ms) : 0;
    SDL_Event e;
    for (int round = 0; desk_ring_count() == 0; round++) {
      int got;
      if (round > 0 || ms == 0) {
        got = SDL_PollEvent(&e);
      } else if (ms < 0) {
        got = SDL_WaitEvent(&e);
      } else {
        uint64_t now = SDL_GetTicks64();
        got = now < deadline ? SDL_WaitEventTimeout(&e, int(deadline - now)) : SDL_PollEvent(&e);
      }
      if (!got) break;
      desk_dispatch(&e);
    }
    desk_window_repaint_due();
  }
  return ev ? desk_ring_pop(ev) : 0;
}
