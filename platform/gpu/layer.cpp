// Layers and drawables: the window's layer, off-screen layers, and a pool of
// drawable textures per layer.
#include <SDL2/SDL.h>

#include <chrono>

#include "platform/gpu/gl_internal.h"

namespace {
std::mutex& s_window_lock = *new std::mutex;
gpu_layer* s_window_layer = nullptr;
SDL_Window* s_refused = nullptr;  // told once, then quietly refused again
}  // namespace

extern "C" void* gpu_layer_attach_window(SDL_Window* w) {
  std::lock_guard<std::mutex> lk(s_window_lock);
  if (s_window_layer && s_window_layer->window == w) return s_window_layer;
  if (!w || w == s_refused) return nullptr;
  s_refused = w;
  if (s_window_layer) {
    gpu_log("a second window gets no layer");
    return nullptr;
  }
  std::string why;
  if (!ctx_open_window(w, &why)) {
    gpu_log("no layer for the window: %s", why.c_str());
    return nullptr;
  }
  auto* l = new gpu_layer;
  l->window = w;
  s_window_layer = l;
  return l;
}

gpu_layer* gpu_layer_new_offscreen(uint32_t width, uint32_t height) {
  auto* l = new gpu_layer;
  l->width = width;
  l->height = height;
  return l;
}

gpu_layer::~gpu_layer() {
  for (gpu_texture* t : spare) obj_release(t);
}

void gpu_release(gpu_layer* o) {
  if (o && !o->window) obj_release(o);
}

void gpu_layer_drawable_size(const gpu_layer* l, uint32_t* width, uint32_t* height) {
  if (l->window) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(l->window, &w, &h);
    *width = static_cast<uint32_t>(w > 0 ? w : 0);
    *height = static_cast<uint32_t>(h > 0 ? h : 0);
    return;
  }
  auto* m = const_cast<gpu_layer*>(l);
  std::lock_guard<std::mutex> lk(m->m);
  *width = l->width;
  *height = l->height;
}

void gpu_layer_set_drawable_size(gpu_layer* l, uint32_t width, uint32_t height) {
  if (l->window) return;
  std::lock_guard<std::mutex> lk(l->m);
  l->width = width;
  l->height = height;
}

void gpu_layer_set_maximum_drawable_count(gpu_layer* l, uint32_t count) {
  std::lock_guard<std::mutex> lk(l->m);
  l->max_drawables = count < 2 ? 2 : count > 3 ? 3 : count;
  l->cv.notify_all();
}

gpu_drawable* gpu_layer_next_drawable(gpu_layer* l) {
  gpu_device* dev = gpu_device_default();
  uint32_t w = 0, h = 0;
  gpu_layer_drawable_size(l, &w, &h);
  if (!dev || !w || !h) return nullptr;
  gpu_texture* tex = nullptr;
  {
    std::unique_lock<std::mutex> lk(l->m);
    if (!l->cv.wait_for(lk, std::chrono::seconds(1), [l] { return l->in_use < l->max_drawables; })) return nullptr;
    l->in_use++;
    for (size_t i = 0; i < l->spare.size();) {
      gpu_texture* t = l->spare[i];
      if (!tex && t->desc.width == w && t->desc.height == h) {
        tex = t;
      } else if (t->desc.width != w || t->desc.height != h) {
        obj_release(t);
      } else {
        i++;
        continue;
      }
      l->spare.erase(l->spare.begin() + static_cast<long>(i));
    }
  }
  if (!tex) {
    gpu_texture_desc td;
    td.width = w;
    td.height = h;
    td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
    td.storage = gpu_storage_mode::private_;
    tex = gpu_device_new_texture(dev, td);
  }
  if (!tex) {
    std::lock_guard<std::mutex> lk(l->m);
    l->in_use--;
    l->cv.notify_all();
    return nullptr;
  }
  auto* d = new gpu_drawable;
  obj_retain(l);
  d->layer = l;
  d->texture = tex;
  return d;
}

gpu_drawable::~gpu_drawable() {
  {
    std::lock_guard<std::mutex> lk(layer->m);
    layer->in_use--;
    if (layer->spare.size() < layer->max_drawables)
      layer->spare.push_back(texture);
    else
      obj_release(texture);
    layer->cv.notify_all();
  }
  gpu_release(layer);
}

gpu_texture* gpu_drawable_texture(gpu_drawable* d) { return d->texture; }

void gpu_drawable_add_presented_handler(gpu_drawable* d, gpu_presented_fn fn, void* user) {
  d->handlers.push_back({fn, user});
}

void layer_present(gpu_drawable* d) {
  SDL_Window* w = d->layer->window;
  if (!w || w != ctx_window()) {
    d->presented_time = 0;
    return;
  }
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(w, &ww, &wh);
  conv_present(d->texture, ww, wh);
  SDL_GL_SwapWindow(w);
  d->presented_time = gpu_now();
}
