// The layer on a window (SDL's off-screen video driver gives a real GL
// context with no display): the device follows the window, and presenting
// puts the drawable's top row at the top of the window.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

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
  {
    gl_lock g;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(4, 23, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
    glReadPixels(4, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
  }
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

}  // namespace
