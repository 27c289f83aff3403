// The layer on a window (SDL's off-screen video driver gives a real GL
// context with no display): the device follows the window, presenting puts
// the drawable's top row at the top of the window, presents from one thread
// keep their order while other threads' work completes, and the last
// picture can be shown again.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/gpu/gl_internal.h"
#include "tests/platform/gpu/gpu_test.h"

namespace {

TEST(gpu_window, PresentsUprightAndReportsTheTime) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* w = SDL_CreateWindow("gpu", 0, 0, 32, 24, SDL_WINDOW_OPENGL);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  void* handle = gpu_layer_attach_window(w);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(gpu_layer_attach_window(w), handle);
  auto* layer = static_cast<gpu_layer*>(handle);
  uint32_t dw = 0, dh = 0;
  gpu_layer_drawable_size(layer, &dw, &dh);
  EXPECT_EQ(dw, 32u);
  EXPECT_EQ(dh, 24u);

  gpu_device* dev = gpu_device_default();
  ASSERT_NE(dev, nullptr);
  gpu_command_queue* q = gpu_device_new_command_queue(dev, 0);
  std::string err;
  gpu_library* lib = gpu_device_new_library(dev, k_quad_source, &err);
  ASSERT_NE(lib, nullptr) << err;
  gpu_render_pipeline_desc pd;
  pd.vertex_function = gpu_library_new_function(lib, "quad_vs");
  pd.fragment_function = gpu_library_new_function(lib, "solid_fs");
  gpu_render_pipeline* p = gpu_device_new_render_pipeline(dev, pd, &err);
  ASSERT_NE(p, nullptr) << err;

  gpu_drawable* d = gpu_layer_next_drawable(layer);
  ASSERT_NE(d, nullptr);
  std::atomic<double> shown{-1};
  gpu_drawable_add_presented_handler(d, [](void* u, gpu_drawable*, double t) {
    static_cast<std::atomic<double>*>(u)->store(t);
  }, &shown);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(q);
  gpu_render_pass_desc pass;
  pass.color.texture = gpu_drawable_texture(d);
  pass.color.load = gpu_load_action::clear;
  pass.color.clear_color = {0, 1, 0, 1};  // green below
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pass);
  gpu_render_set_pipeline(e, p);
  gpu_test::quad(e, -1, 0, 1, 1, 0.5f, {1, 0, 0, 1});  // red in the top half
  gpu_render_end_encoding(e);
  gpu_command_buffer_present_drawable(cb, d);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  for (int i = 0; i < 500 && shown.load() < 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GT(shown.load(), 0.0);

  // The window's own framebuffer counts rows from the bottom.
  uint8_t top[4] = {}, bottom[4] = {};
  ASSERT_TRUE(layer_window_read(layer, 4, 23, 1, 1, top));
  ASSERT_TRUE(layer_window_read(layer, 4, 0, 1, 1, bottom));
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[1], 0);
  EXPECT_EQ(bottom[0], 0);
  EXPECT_EQ(bottom[1], 255);
  EXPECT_EQ(gpu_gl_error_count(), 0);

  gpu_release(cb);
  gpu_release(d);
  gpu_release(p);
  gpu_release(pd.vertex_function);
  gpu_release(pd.fragment_function);
  gpu_release(lib);
  gpu_release(q);
}

// One thread presents frames (each cleared to its own red level) while
// another commits and waits for small passes: every command buffer
// completes, the frames are shown in commit order, and afterwards the
// window shows the last frame again on request.
TEST(gpu_window, PresentsBesideOtherWorkAndShowsTheLastAgain) {
  auto* layer = static_cast<gpu_layer*>(gpu_layer_attach_window(SDL_GetWindowFromID(1)));
  ASSERT_NE(layer, nullptr) << "runs after the window test, in its process";
  gpu_device* dev = gpu_device_default();
  ASSERT_NE(dev, nullptr);
  constexpr int frames = 24;
  struct order {
    std::mutex m;
    std::vector<int> seen;
    std::vector<double> times;
  } shown;
  struct frame_tag {
    order* o;
    int n;
  } tags[frames];
  struct presenting {
    gpu_device* dev;
    gpu_layer* layer;
    frame_tag* tags;
    order* shown;
  } job{dev, layer, tags, &shown};
  // An SDL thread: SDL frees what it keeps per thread for GL when it ends.
  SDL_Thread* presenter = SDL_CreateThread([](void* u) -> int {
    auto& [dev, layer, tags, shown] = *static_cast<presenting*>(u);
    gpu_command_queue* q = gpu_device_new_command_queue(dev, 3);
    for (int i = 0; i < frames; i++) {
      gpu_drawable* d = gpu_layer_next_drawable(layer);
      if (!d) return 1;
      tags[i] = {shown, i};
      gpu_drawable_add_presented_handler(d, [](void* u, gpu_drawable*, double t) {
        auto* tag = static_cast<frame_tag*>(u);
        std::lock_guard<std::mutex> lk(tag->o->m);
        tag->o->seen.push_back(tag->n);
        tag->o->times.push_back(t);
      }, &tags[i]);
      gpu_command_buffer* cb = gpu_command_queue_command_buffer(q);
      gpu_render_pass_desc pass;
      pass.color.texture = gpu_drawable_texture(d);
      pass.color.load = gpu_load_action::clear;
      pass.color.clear_color = {double(i + 1) / frames, 0, 0, 1};
      gpu_render_end_encoding(gpu_command_buffer_render_encoder(cb, pass));
      gpu_command_buffer_present_drawable(cb, d);
      gpu_command_buffer_commit(cb);
      gpu_release(cb);
      gpu_release(d);
    }
    gpu_release(q);
    return 0;
  }, "presenter", &job);
  ASSERT_NE(presenter, nullptr) << SDL_GetError();
  gpu_command_queue* q = gpu_device_new_command_queue(dev, 2);
  gpu_texture_desc td;
  td.width = td.height = 16;
  td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
  gpu_texture* t = gpu_device_new_texture(dev, td);
  for (int i = 0; i < 60; i++) {
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(q);
    gpu_render_pass_desc pass;
    pass.color.texture = t;
    pass.color.load = gpu_load_action::clear;
    gpu_render_end_encoding(gpu_command_buffer_render_encoder(cb, pass));
    gpu_command_buffer_commit(cb);
    gpu_command_buffer_wait_until_completed(cb);
    EXPECT_EQ(gpu_command_buffer_get_status(cb), gpu_command_buffer_status::completed);
    gpu_release(cb);
  }
  int drawables_missing = -1;
  SDL_WaitThread(presenter, &drawables_missing);
  EXPECT_EQ(drawables_missing, 0) << "a drawable was not given within a second";
  for (int i = 0; i < 500; i++) {
    {
      std::lock_guard<std::mutex> lk(shown.m);
      if (shown.seen.size() == frames) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  {
    std::lock_guard<std::mutex> lk(shown.m);
    ASSERT_EQ(shown.seen.size(), size_t(frames));
    for (int i = 0; i < frames; i++) {
      EXPECT_EQ(shown.seen[size_t(i)], i);
      if (i) {
        EXPECT_GE(shown.times[size_t(i)], shown.times[size_t(i - 1)]);
      }
    }
  }
  // Something else covers the window; showing again brings the last frame back.
  {
    uint8_t px[4] = {};
    ASSERT_TRUE(layer_window_read(layer, 2, 2, 1, 1, px));
    EXPECT_EQ(px[0], 255) << "the last frame is full red";
  }
  SDL_GL_MakeCurrent(layer->window, static_cast<SDL_GLContext>(layer->present_ctx));
  glClearColor(0, 1, 0, 1);  // the window painted green behind the layer's back
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  SDL_GL_MakeCurrent(layer->window, nullptr);
  {
    uint8_t px[4] = {};
    ASSERT_TRUE(layer_window_read(layer, 2, 2, 1, 1, px));
    ASSERT_EQ(px[1], 255);
  }
  EXPECT_EQ(gpu_layer_show_again(layer), 1);
  uint8_t px[4] = {};
  ASSERT_TRUE(layer_window_read(layer, 2, 2, 1, 1, px));
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(gpu_gl_error_count(), 0);
  gpu_release(t);
  gpu_release(q);
}

}  // namespace
