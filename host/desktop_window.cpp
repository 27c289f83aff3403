// The game window: opening and closing, aspect lock, visibility, full screen,
// the GPU layer's drawable, the software present and the message box.
#include "host/desktop.h"
#include "platform/gpu/gpu.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>

static SDL_Window* window;
// The GPU layer binds its context to the first window for the process; that
// window is hidden, not destroyed, when closed, and shown again on reopen.
static SDL_Window* layer_window;
static void* layer;
static uint32_t logical_w = 640, logical_h = 480;
static int aspect_locked;
// Software present: made on the first host_present, dropped with the window.
static SDL_Renderer* renderer;
static SDL_Texture* texture;
static int texture_w, texture_h;

SDL_Window* desk_window(void) { return window; }

void desk_logical_size(uint32_t* w, uint32_t* h) {
  *w = logical_w;
  *h = logical_h;
}


// The window's size after the last resize: the edge that moved is the one
// the user dragged.
static int last_w, last_h;
static int repaint_due;

// Under the aspect lock the other edge follows the one the user dragged
// (the one that moved more, measured against the logical size).
static void keep_aspect(void) {
  if (!window) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const bool locked = aspect_locked && !host_window_fullscreen_now() &&
                      !(SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) && w > 0 && h > 0;
  if (locked) {
    const int64_t moved_w = llabs(int64_t(w) - last_w) * logical_h;
    const int64_t moved_h = llabs(int64_t(h) - last_h) * logical_w;
    if (moved_h > moved_w) {
      const int want = int((int64_t(h) * logical_w + logical_h / 2) / logical_h);
      if (want > 0 && want != w) SDL_SetWindowSize(window, want, h);
      if (want > 0) w = want;
    } else {
      const int want = int((int64_t(w) * logical_h + logical_w / 2) / logical_w);
      if (want > 0 && want != h) SDL_SetWindowSize(window, w, want);
      if (want > 0) h = want;
    }
  }
  last_w = w;
  last_h = h;
}

// Shows the last picture again, black before the first, so that an expose,
// a resize or a full-screen change never leaves stale contents while the
// game presents nothing (loading, paused, no picture yet). With the GPU
// layer a present on its way makes this unnecessary, and it is skipped.
static void repaint(void) {
  repaint_due = 0;
  if (!window) return;
  if (layer) {
    gpu_layer_show_again(static_cast<gpu_layer*>(layer));
    return;
  }
  if (!renderer && !(renderer = SDL_CreateRenderer(window, -1, 0))) return;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (texture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

void desk_window_event(const SDL_Event* e) {
  if (e->type != SDL_WINDOWEVENT) return;
  switch (e->window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      keep_aspect();
      repaint_due = 1;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      repaint_due = 1;
      break;
    default:
      break;
  }
}

void desk_window_repaint_due(void) {
  if (repaint_due) repaint();
}

extern "C" int host_window_open(uint32_t w, uint32_t h, const char* title) {
  if (window) return 1;
  if (w == 0 || h == 0 || w > 16384 || h > 16384 || !sdl_start(SDL_INIT_VIDEO)) return 0;
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, getenv("VX_NOACTIVATE") ? "1" : "0");
  if (layer_window) {
    window = layer_window;
    SDL_SetWindowTitle(window, title ? title : desk_app_title());
    SDL_SetWindowSize(window, int(2 * w), int(2 * h));
    SDL_ShowWindow(window);
  } else {
    window = SDL_CreateWindow(title ? title : desk_app_title(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, int(2 * w), int(2 * h),
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 0;
    if ((layer = gpu_layer_attach_window(window))) layer_window = window;
  }
  logical_w = w;
  logical_h = h;
  aspect_locked = 1;
  SDL_GetWindowSize(window, &last_w, &last_h);
  SDL_ShowCursor(SDL_DISABLE);  // no pointer over the game view
  if (!getenv("VX_NOACTIVATE")) SDL_RaiseWindow(window);
  repaint();  // black until the game presents
  return 1;
}

extern "C" void host_window_close(void) {
  if (!window) return;
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  texture = nullptr;
  renderer = nullptr;
  texture_w = texture_h = 0;
  if (window == layer_window) SDL_HideWindow(window);
  else SDL_DestroyWindow(window);
  window = nullptr;
}

extern "C" void host_window_lock_aspect(int on) {
  if (!window) return;
  aspect_locked = on != 0;
  keep_aspect();
}

extern "C" int host_window_visible(void) {
  if (!window || !desk_has_display()) return 0;
  uint32_t f = SDL_GetWindowFlags(window);
  return (f & SDL_WINDOW_SHOWN) && !(f & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) ? 1 : 0;
}

extern "C" void host_window_fullscreen(int on) {
  if (!window) return;
  SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  repaint();
}

extern "C" int host_window_fullscreen_now(void) {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) ? 1 : 0;
}

extern "C" void* host_macos_metal_layer(void) { return window ? layer : nullptr; }

extern "C" void* host_window_handle(void) { return host_macos_metal_layer(); }

// The drawable follows the window's size in pixels by itself; only the
// size is reported.
extern "C" void host_macos_layer_fit(uint32_t* w, uint32_t* h) {
  int pw = 0, ph = 0;
  if (host_macos_metal_layer()) SDL_GL_GetDrawableSize(window, &pw, &ph);
  if (w) *w = uint32_t(pw > 0 ? pw : 0);
  if (h) *h = uint32_t(ph > 0 ? ph : 0);
}

extern "C" void host_window_pixels(uint32_t* w, uint32_t* h) { host_macos_layer_fit(w, h); }

// Draws a w x h picture of 32-bit pixels (bytes blue, green, red, unused)
// over the whole window, scaled nearest-neighbour. SDL's renderer brings a GL
// context of its own: a window is shown either through here or through the
// GPU layer, not both.
extern "C" void host_present(const void* pixels, int w, int h) {
  if (!pixels || !window || w <= 0 || h <= 0) return;
  if (layer) {
    desk_layer_present(layer, pixels, w, h);
    return;
  }
  if (!renderer && !(renderer = SDL_CreateRenderer(window, -1, 0))) return;
  if (!texture || texture_w != w || texture_h != h) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    texture_w = texture ? w : 0;
    texture_h = texture ? h : 0;
    if (!texture) return;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  }
  SDL_UpdateTexture(texture, nullptr, pixels, w * 4);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

extern "C" void host_message_box(const char* text, const char* title) {
  if (!title) title = desk_app_title();
  if (!text) text = "";
  if (desk_has_display() &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, window) == 0)
    return;
  fprintf(stderr, "%s: %s\n", title, text);
}
