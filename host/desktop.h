// Inside the desktop host: what its files share with each other and with the
// host's tests. Nothing outside host/ includes this.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/sdl.h"

struct SDL_Window;
union SDL_Event;

// ---- display and title (desktop_app.cpp) ----------------------------------
// 1 when a real display runs (not SDL's dummy or offscreen video driver).
int desk_has_display(void);
// The application title ("Vexmoor" unless host_set_app_name changed it).
const char* desk_app_title(void);

// ---- window (desktop_window.cpp) ------------------------------------------
SDL_Window* desk_window(void);
// Software present through the GPU layer bound to the window; 0 when it failed.
int desk_layer_present(void* layer, const void* pixels, int w, int h);
void desk_logical_size(uint32_t* w, uint32_t* h);
// Window events: size changes under the aspect lock; exposes, size changes
// and shows make a repaint due, which desk_window_repaint_due does (once for
// a batch of events).
void desk_window_event(const SDL_Event* e);
void desk_window_repaint_due(void);

// ---- input translation (desktop_keys.cpp) ---------------------------------
// Platform-free: key codes are Mac virtual key codes, positions are points of
// the game view. Each producer queues host_event records in the one ring.
struct desk_key_row {
  uint16_t mac;  // Mac virtual key code
  uint8_t scan;  // DirectInput-style scan code
  uint8_t vk;    // Windows virtual-key code
};
enum { DESK_KEY_ROWS = 96, DESK_RING = 256 };
// The first row for key code k, or null when the key makes no key events.
const desk_key_row* desk_key_find(int k);

void desk_key_down(int k, int auto_repeat);
void desk_key_up(int k);
// The characters of the last key press: units UTF-16 code units; command is 1
// while the shortcut modifier is held.
void desk_key_chars(const uint16_t* units, int n, int command);
// A modifier key changed; flags holds bit 17 shift, 18 control, 19 option.
void desk_key_flags(int k, uint32_t flags);
enum { DESK_FLAG_SHIFT = 1u << 17, DESK_FLAG_CONTROL = 1u << 18, DESK_FLAG_OPTION = 1u << 19 };
// Primary-button mouse event at view point (px, py), py from the top, in a
// view of bw x bh points over a logical size of lw x lh.
void desk_mouse(double px, double py, double bw, double bh, uint32_t lw, uint32_t lh, int buttons);
void desk_focus(int gained);
void desk_close_request(void);
int desk_ring_pop(host_event* ev);
int desk_ring_count(void);
int desk_key_held(int k);
void desk_input_reset(void);

// ---- SDL event pump (desktop_events.cpp) ----------------------------------
// The Mac key code of an SDL scancode, -1 for keys without one.
int desk_mac_key(int scancode);
void desk_dispatch(const SDL_Event* e);

// ---- pads (desktop_pads.cpp) ----------------------------------------------
void desk_pad_event(const SDL_Event* e);  // connects, removals, last-used pad
