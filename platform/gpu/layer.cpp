// Layers and drawables: the window's layer, off-screen layers, and a pool of
// drawable textures per layer. A window's drawables are shown and swapped by
// a context of the window's own, outside the layer's lock, so a swap that
// waits for the display holds up no other thread's GPU work.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>

#include "platform/gpu/gl_internal.h"

namespace {
std::mutex& s_window_lock = *new std::mutex;
gpu_layer* s_window_layer = nullptr;
SDL_Window* s_refused = nullptr;  // told once, then quietly refused again
bool s_told = false;              // a refusal is reported once per process
// Held while the window's context is current; taken for good at exit.
std::timed_mutex& s_show_lock = *new std::timed_mutex;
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
  void* ctx = ctx_open_window(w, &why);
  if (!ctx) {
    if (!s_told) gpu_log("no layer for the window: %s", why.c_str());
    s_told = true;
    return nullptr;
  }
  auto* l = new gpu_layer;
  l->window = w;
  l->present_ctx = ctx;
  s_window_layer = l;
  atexit([] { (void)s_show_lock.try_lock_for(std::chrono::seconds(1)); });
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
  obj_release(last);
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
    // The last picture, and one someone else still holds, stay out of the pool.
    if (texture != layer->last && texture->refs.load() == 1 && layer->spare.size() < layer->max_drawables)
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

void layer_present_queue(gpu_drawable* d) {
  gpu_layer* l = d->layer;
  if (!l->window) return;
  std::lock_guard<std::mutex> lk(l->m);
  d->ticket = l->tickets++;
  d->ready = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

namespace {

void wait_sync(GLsync s) {
  while (glClientWaitSync(s, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u) == GL_TIMEOUT_EXPIRED) {
  }
  glDeleteSync(s);
}

// With s_show_lock held: copies tex into the window (black without one)
// once `ready` has passed, and swaps. Some drivers learn of a new window
// size only at a swap: after a size change the copy is made twice.
void show(gpu_layer* l, gpu_texture* tex, GLsync ready) {
  SDL_GL_MakeCurrent(l->window, static_cast<SDL_GLContext>(l->present_ctx));
  if (ready) wait_sync(ready);
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(l->window, &ww, &wh);
  const int passes = ww == l->shown_w && wh == l->shown_h ? 1 : 2;
  l->shown_w = ww;
  l->shown_h = wh;
  for (int pass = 0; pass < passes; pass++) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (tex) {
      if (!l->present_fbo) glGenFramebuffers(1, &l->present_fbo);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, l->present_fbo);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->name, 0);
      conv_present(tex, ww, wh);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    } else {
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    GLsync copied = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    SDL_GL_SwapWindow(l->window);
    wait_sync(copied);  // the texture may go back to the pool once this returns
  }
  ctx_check_errors();
  SDL_GL_MakeCurrent(l->window, nullptr);
}

}  // namespace

namespace {

// Under l->m: the picture becomes the layer's last; the one before goes back
// to the pool unless someone still holds it (returned to be released).
gpu_texture* keep_last(gpu_layer* l, gpu_texture* t) {
  gpu_texture* old = l->last;
  obj_retain(t);
  l->last = t;
  if (old && old != t && old->refs.load() == 1 && l->spare.size() < l->max_drawables) {
    l->spare.push_back(old);
    old = nullptr;
  }
  return old;
}

}  // namespace

void layer_present(gpu_drawable* d) {
  gpu_layer* l = d->layer;
  if (!l->window) {
    d->presented_time = 0;
    gpu_texture* old;
    {
      std::lock_guard<std::mutex> lk(l->m);
      old = keep_last(l, d->texture);
    }
    obj_release(old);
    return;
  }
  {
    std::unique_lock<std::mutex> lk(l->m);
    l->cv.wait(lk, [l, d] { return l->shown == d->ticket; });
  }
  gpu_texture* old;
  {
    std::lock_guard<std::timed_mutex> g(s_show_lock);
    show(l, d->texture, d->ready);
    d->ready = nullptr;
    d->presented_time = gpu_now();
    std::lock_guard<std::mutex> lk(l->m);
    old = keep_last(l, d->texture);
    l->shown++;
    l->cv.notify_all();
  }
  obj_release(old);
}

gpu_texture* gpu_layer_last_picture(gpu_layer* l) {
  if (!l || l->window) return nullptr;
  std::lock_guard<std::mutex> lk(l->m);
  if (l->last) obj_retain(l->last);
  return l->last;
}

int gpu_layer_show_again(gpu_layer* l) {
  if (!l || !l->window) return 0;
  std::lock_guard<std::timed_mutex> g(s_show_lock);
  gpu_texture* last;
  {
    std::lock_guard<std::mutex> lk(l->m);
    if (l->tickets != l->shown) return 0;  // a frame is on its way
    last = l->last;
  }
  show(l, last, nullptr);  // `last` changes only under s_show_lock
  return 1;
}

bool layer_window_read(gpu_layer* l, int x, int y, int w, int h, void* rgba) {
  if (!l || !l->window) return false;
  std::lock_guard<std::timed_mutex> g(s_show_lock);
  SDL_GL_MakeCurrent(l->window, static_cast<SDL_GLContext>(l->present_ctx));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  ctx_check_errors();
  SDL_GL_MakeCurrent(l->window, nullptr);
  return true;
}
