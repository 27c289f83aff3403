// Game B's Windows-style user-interface layer: one main window with its
// procedure, the message ring, timers, registered message names, the
// asynchronous key state, and the translation of host events into them.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "host/host.h"

VX_NS_BEGIN

struct VxOsWindow;
typedef int64_t (*VxWndProcFn)(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);

struct VxOsWindow {
  uint32_t magic;  // 0x57494E44
  VxWndProcFn proc;
  int32_t shown;
};

// A message in the 64-bit Windows layout.
struct VxOsMessage {
  VxOsWindow* window;
  uint32_t message;
  uint64_t wparam;
  uint64_t lparam;
  uint32_t time;
  int32_t pt[2];
};

enum : uint32_t {
  WM_CREATE = 1,
  WM_DESTROY = 2,
  WM_ACTIVATE = 6,
  WM_SETFOCUS = 7,
  WM_CLOSE = 16,
  WM_QUIT = 18,
  WM_SHOWWINDOW = 24,
  WM_ACTIVATEAPP = 28,
  WM_SETCURSOR = 32,
  WM_KEYDOWN = 256,
  WM_KEYUP = 257,
  WM_CHAR = 258,
  WM_SYSCOMMAND = 274,
  WM_TIMER = 275,
  WM_MOUSEMOVE = 512,
  WM_DEVICECHANGE = 537,
  MM_MCINOTIFY = 953,
};

// DirectInput keyboard state by scan code: 0x80 down, 0 up.
extern uint8_t g_plat_dik[256];

VxOsWindow* vx_os_window_open(VxWndProcFn proc, int32_t width, int32_t height, const char* title);
int32_t vx_os_window_show(VxOsWindow* window, int32_t show_command);
int32_t vx_os_window_valid(const VxOsWindow* window);
VxOsWindow* vx_os_active_window(void);
int64_t vx_os_default_proc(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);
void vx_os_quit(int32_t code);

// Safe to call from any thread; a message that does not fit is dropped.
int32_t vx_os_post(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);
int32_t vx_os_peek(VxOsMessage* out);
int32_t vx_os_get(VxOsMessage* out);
void vx_os_wait_message(void);
int64_t vx_os_dispatch(const VxOsMessage* message);

uint64_t vx_os_timer(VxOsWindow* window, uint64_t id, int32_t interval_ms);
int32_t vx_os_timer_kill(VxOsWindow* window, uint64_t id);
uint32_t vx_os_message_id(const char* name);
int16_t vx_os_key(int32_t vk);

void plat_pump(uint32_t ms);
void plat_deliver(const host_event* ev);
void plat_pointer_units(int32_t* width, int32_t* height);

int32_t vx_os_message_box(const char* text, const char* caption);
int32_t vx_os_user_name(char* buffer, uint32_t* length);
void vx_os_debug(const char* text);
uint32_t vx_os_strlen(const char* text);

VX_NS_END
