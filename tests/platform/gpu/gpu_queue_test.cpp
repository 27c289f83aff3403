// Libraries, command buffer completion, queue limits, threads, layers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/platform/gpu/gpu_test.h"

namespace {

using namespace std::chrono_literals;

// Goes through the places where bad shader code is refused: when the library is made, when an
// entry is looked up and when the pipeline is built. Each failure returns null, and the text is
// searched for the name at fault rather than for fixed wording.
TEST_F(gpu_test, LibraryErrorsComeBackAsText) {
  std::string err;
  EXPECT_EQ(gpu_device_new_library(dev, "vertex void vs() { gl_Position = vec4(nope); }", &err), nullptr);
  EXPECT_NE(err.find("vs"), std::string::npos) << err;
  EXPECT_NE(err.find("nope"), std::string::npos) << err;
  // Emptied so that the next check cannot pass on text left by the previous failure.
  err.clear();
  EXPECT_EQ(gpu_device_new_library(dev, "vertex float vs() { return 1.0; }", &err), nullptr);
  EXPECT_FALSE(err.empty());

  // This library must compile although it holds a uniform outside any block, as that is refused
  // only when a pipeline is built. An entry inside a comment must not count as one.
  gpu_library* lib = library(R"(
// vertex void commented() {}
uniform vec4 loose;
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
vertex void vs() { gl_Position = loose; }
fragment void fs() { o = vec4(dFdx(gl_FragCoord.x)); }
)");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(gpu_library_new_function(lib, "commented"), nullptr);
  EXPECT_EQ(gpu_library_new_function(lib, "missing"), nullptr);
  gpu_function* vs = gpu_library_new_function(lib, "vs");
  gpu_function* fs = gpu_library_new_function(lib, "fs");
  ASSERT_NE(vs, nullptr);
  EXPECT_EQ(gpu_function_stage(vs), gpu_stage::vertex);
  EXPECT_EQ(gpu_function_stage(fs), gpu_stage::fragment);
  gpu_render_pipeline_desc d;
  d.vertex_function = vs;
  d.fragment_function = fs;
  err.clear();
  // The functions are sound by themselves; it is the loose uniform that stops the pipeline, and
  // the message has to name it.
  EXPECT_EQ(gpu_device_new_render_pipeline(dev, d, &err), nullptr);
  EXPECT_NE(err.find("loose"), std::string::npos) << err;
  // A fragment function in the vertex place must be refused as well.
  d.vertex_function = fs;
  EXPECT_EQ(gpu_device_new_render_pipeline(dev, d, &err), nullptr);
  gpu_release(vs);
  gpu_release(fs);
}

// Constants select code at compile time; the library's own entry keeps its
// defaults; bad names, missing entries and code that does not compile are
// refused with a reason.
TEST_F(gpu_test, FunctionConstantsSpecialiseAnEntry) {
  // SHADE has a default and GREEN has none, so the code under GPU_CONSTANTS compiles only if GREEN
  // is supplied. Without constants the entry takes the other branch and paints plain blue.
  gpu_library* lib = library(R"(
layout(std140) uniform vbuf0 { vec4 rect; float z; } q;
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
#ifndef SHADE
#define SHADE 0
#endif
vertex void quad_vs() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? q.rect.z : q.rect.x, (gl_VertexID & 2) != 0 ? q.rect.w : q.rect.y);
  gl_Position = vec4(p, q.z, 1.0);
}
fragment void fs() {
#ifdef GPU_CONSTANTS
  o = vec4(float(SHADE) / 255.0, float(GREEN) / 255.0, 0.0, 1.0);
#else
  o = vec4(0.0, 0.0, 1.0, 1.0);
#endif
}
)");
  ASSERT_NE(lib, nullptr);
  gpu_texture* t = target(4, 4);
  // Takes over the caller's reference to fs and releases it once the pipeline has been tried, so
  // fs must not be used after the call. Returns the four bytes of one pixel in BGRA order.
  auto draw_with = [&](gpu_function* fs) {
    gpu_render_pipeline_desc d;
    d.vertex_function = gpu_library_new_function(lib, "quad_vs");
    d.fragment_function = fs;
    std::string err;
    gpu_render_pipeline* p = gpu_device_new_render_pipeline(dev, d, &err);
    EXPECT_NE(p, nullptr) << err;
    gpu_release(d.vertex_function);
    gpu_release(fs);
    // An empty vector equals none of the expected pixels, so the caller's check fails without
    // anything being drawn.
    if (!p) return std::vector<int>{};
    pass(t, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, p);
      full(e, {0, 0, 0, 0});
    });
    gpu_release(p);
    return px_at(read(t), 4, 1, 1);
  };
  const gpu_function_constant k[2] = {{"SHADE", 200}, {"GREEN", 100}};
  std::string err;
  gpu_function* fs = gpu_library_new_function_with_constants(lib, "fs", k, 2, &err);
  ASSERT_NE(fs, nullptr) << err;
  // Asked before the draw, because draw_with releases fs.
  EXPECT_EQ(gpu_function_stage(fs), gpu_stage::fragment);
  // SHADE goes to red and GREEN to green; in BGRA order that reads 0, 100, 200, 255.
  EXPECT_EQ(draw_with(fs), (std::vector<int>{0, 100, 200, 255}));
  // The same entry with other values must give new code, not the function made a moment ago.
  const gpu_function_constant k2[2] = {{"SHADE", 7}, {"GREEN", -0}};
  EXPECT_EQ(draw_with(gpu_library_new_function_with_constants(lib, "fs", k2, 2, &err)), (std::vector<int>{0, 0, 7, 255}));
  // The plain entry still paints blue after two specialised ones were made from the same library.
  EXPECT_EQ(draw_with(gpu_library_new_function(lib, "fs")), (std::vector<int>{255, 0, 0, 255}));

  // A stage macro the shaders test themselves, a name with a space, one starting with a digit, an
  // empty one and a null one.
  const gpu_function_constant bad[] = {{"GPU_VERTEX", 1}, {"A B", 1}, {"1A", 1}, {"", 1}, {nullptr, 1}};
  for (const gpu_function_constant& b : bad) {
    err.clear();
    EXPECT_EQ(gpu_library_new_function_with_constants(lib, "fs", &b, 1, &err), nullptr) << (b.name ? b.name : "null");
    EXPECT_FALSE(err.empty());
  }
  err.clear();
  EXPECT_EQ(gpu_library_new_function_with_constants(lib, "missing", k, 2, &err), nullptr);
  EXPECT_NE(err.find("missing"), std::string::npos) << err;
  err.clear();
  // The count of 1 passes on SHADE alone.
  EXPECT_EQ(gpu_library_new_function_with_constants(lib, "fs", k, 1, &err), nullptr);  // GREEN undefined
  EXPECT_NE(err.find("GREEN"), std::string::npos) << err;
}

// What the handlers report, guarded by m because they run on another thread. The starting values
// differ from the expected ones, so a handler that never ran cannot look like a success. It must
// outlive every command buffer whose handler points to it.
struct handler_log {
  std::mutex m;
  std::condition_variable cv;
  std::thread::id thread;
  gpu_command_buffer_status status = gpu_command_buffer_status::not_enqueued;
  int completed = 0, presented = 0;
  double presented_time = -1;
};

// Follows one off-screen drawable from being handed out, through drawing and presenting, to its
// texture being used again. The handlers only record what they see under the lock; the checks are
// made on the test's own thread.
TEST_F(gpu_test, CompletedAndPresentedHandlers) {
  gpu_render_pipeline* p = pipeline({});
  gpu_layer* layer = gpu_layer_new_offscreen(6, 4);
  gpu_drawable* d = gpu_layer_next_drawable(layer);
  ASSERT_NE(d, nullptr);
  gpu_texture* t = gpu_drawable_texture(d);
  EXPECT_EQ(gpu_texture_width(t), 6u);
  EXPECT_EQ(gpu_texture_pixel_format(t), gpu_pixel_format::bgra8_unorm);
  handler_log log;
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
  EXPECT_EQ(gpu_command_buffer_get_status(cb), gpu_command_buffer_status::not_enqueued);
  gpu_render_pass_desc pd;
  pd.color.texture = t;
  pd.color.load = gpu_load_action::clear;
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pd);
  gpu_render_set_pipeline(e, p);
  full(e, {0, 0, 1, 1});
  gpu_render_end_encoding(e);
  gpu_command_buffer_present_drawable(cb, d);
  // Both handlers are added before the commit, so that the work cannot finish without them.
  gpu_command_buffer_add_completed_handler(cb, [](void* u, gpu_command_buffer* c) {
    auto* l = static_cast<handler_log*>(u);
    std::lock_guard<std::mutex> lk(l->m);
    l->thread = std::this_thread::get_id();
    l->status = gpu_command_buffer_get_status(c);
    l->completed++;
    l->cv.notify_all();
  }, &log);
  gpu_drawable_add_presented_handler(d, [](void* u, gpu_drawable*, double when) {
    auto* l = static_cast<handler_log*>(u);
    std::lock_guard<std::mutex> lk(l->m);
    l->presented++;
    l->presented_time = when;
    l->cv.notify_all();
  }, &log);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  EXPECT_EQ(gpu_command_buffer_get_status(cb), gpu_command_buffer_status::completed);
  EXPECT_TRUE(bgra_near(px_at(read(t), 6, 5, 3), {0, 0, 1, 1}));
  {
    std::unique_lock<std::mutex> lk(log.m);
    // The handlers get a wait of their own, up to 5 seconds, instead of being taken as done
    // because the buffer has completed.
    ASSERT_TRUE(log.cv.wait_for(lk, 5s, [&] { return log.completed && log.presented; }));
    EXPECT_EQ(log.completed, 1);
    EXPECT_NE(log.thread, std::this_thread::get_id());
    EXPECT_EQ(log.status, gpu_command_buffer_status::completed);
    EXPECT_EQ(log.presented_time, 0.0);  // off-screen: shown nowhere
  }
  gpu_release(cb);

  // The drawable's texture comes back for the next drawable of that size;
  // a new size gives a new texture. Handlers run in commit order, each
  // command buffer letting go of what it held after its own: once a later
  // buffer's handler has run, the first one's drawable is back in the pool.
  gpu_release(d);
  {
    gpu_command_buffer* later = gpu_command_queue_command_buffer(queue);
    gpu_command_buffer_add_completed_handler(later, [](void* u, gpu_command_buffer*) {
      auto* l = static_cast<handler_log*>(u);
      std::lock_guard<std::mutex> lk(l->m);
      l->completed++;
      l->cv.notify_all();
    }, &log);
    gpu_command_buffer_commit(later);
    std::unique_lock<std::mutex> lk(log.m);
    // The same log is used again, so the second buffer's handler brings the count from 1 to 2.
    ASSERT_TRUE(log.cv.wait_for(lk, 5s, [&] { return log.completed == 2; }));
    lk.unlock();
    gpu_release(later);
  }
  // The presented texture is the layer's last picture, kept out of the pool
  // until a later present replaces it.
  gpu_drawable* again = gpu_layer_next_drawable(layer);
  gpu_texture* other = gpu_drawable_texture(again);
  EXPECT_NE(other, t);
  gpu_command_buffer* shows = gpu_command_queue_command_buffer(queue);
  // Presenting is enough to make this the last picture, even with nothing drawn. That frees t,
  // which the next drawable must then receive.
  gpu_command_buffer_present_drawable(shows, again);
  gpu_command_buffer_commit(shows);
  gpu_command_buffer_wait_until_completed(shows);
  gpu_release(shows);
  gpu_release(again);
  gpu_drawable* back = gpu_layer_next_drawable(layer);
  EXPECT_EQ(gpu_drawable_texture(back), t);
  gpu_release(back);
  gpu_layer_set_drawable_size(layer, 3, 2);
  uint32_t w = 0, h = 0;
  gpu_layer_drawable_size(layer, &w, &h);
  // Checks both sizes in one number: 3 * 10 + 2 = 32.
  EXPECT_EQ(w * 10 + h, 32u);
  gpu_drawable* small = gpu_layer_next_drawable(layer);
  EXPECT_EQ(gpu_texture_height(gpu_drawable_texture(small)), 2u);
  gpu_release(small);
  gpu_release(layer);
}

// An off-screen layer hands out its last presented picture, retained: none
// before the first present, unchanged by a drawable drawn but not presented,
// and still readable by its holder after a later present replaced it.
TEST_F(gpu_test, OffscreenLayerKeepsItsLastPicture) {
  gpu_render_pipeline* p = pipeline({});
  gpu_layer* layer = gpu_layer_new_offscreen(4, 2);
  EXPECT_EQ(gpu_layer_last_picture(layer), nullptr);
  EXPECT_EQ(gpu_layer_last_picture(nullptr), nullptr);
  // Runs one whole frame in the given colour and waits for it, so the picture can be checked as
  // soon as the call returns. The drawable is released whether or not it was presented.
  const auto draw = [&](rgba c, bool present) {
    gpu_drawable* d = gpu_layer_next_drawable(layer);
    EXPECT_NE(d, nullptr);
    if (!d) return;
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
    gpu_render_pass_desc pd;
    pd.color.texture = gpu_drawable_texture(d);
    pd.color.load = gpu_load_action::clear;
    gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pd);
    gpu_render_set_pipeline(e, p);
    full(e, c);
    gpu_render_end_encoding(e);
    if (present) gpu_command_buffer_present_drawable(cb, d);
    gpu_command_buffer_commit(cb);
    gpu_command_buffer_wait_until_completed(cb);
    gpu_release(cb);
    gpu_release(d);
  };
  draw({1, 0, 0, 1}, true);
  // The picture comes with a reference of its own, so each one fetched in this test is released
  // separately, even when it is the same texture as before.
  gpu_texture* red = gpu_layer_last_picture(layer);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(gpu_texture_width(red), 4u);
  EXPECT_TRUE(bgra_near(px_at(read(red), 4, 3, 1), {1, 0, 0, 1}));
  draw({0, 0, 1, 1}, false);
  gpu_texture* still = gpu_layer_last_picture(layer);
  EXPECT_EQ(still, red);
  gpu_release(still);
  draw({0, 1, 0, 1}, true);
  gpu_texture* green = gpu_layer_last_picture(layer);
  ASSERT_NE(green, nullptr);
  EXPECT_NE(green, red);
  EXPECT_TRUE(bgra_near(px_at(read(green), 4, 0, 0), {0, 1, 0, 1}));
  // Held, the replaced picture is neither reused nor freed.
  for (int i = 0; i < 4; i++) draw({0, 0, 1, 1}, i == 3);
  // Four more frames have asked the layer for drawables, the last of them presented. Had the held
  // texture gone back into use, it would be blue by now.
  EXPECT_TRUE(bgra_near(px_at(read(red), 4, 0, 0), {1, 0, 0, 1}));
  gpu_release(red);
  gpu_release(green);
  gpu_release(layer);
}

// A queue allowing 2 command buffers makes a third wait until one completes.
TEST_F(gpu_test, CommandBufferLimit) {
  gpu_command_queue* q = gpu_device_new_command_queue(dev, 2);
  gpu_command_buffer* a = gpu_command_queue_command_buffer(q);
  gpu_command_buffer* b = gpu_command_queue_command_buffer(q);
  // Atomic because it is read while the thread may still be running. The plain pointer c is read
  // only after the join.
  std::atomic<bool> got{false};
  gpu_command_buffer* c = nullptr;
  // The third request has to come from another thread, as it blocks and this thread is the one
  // that must commit a to let it go on.
  std::thread th([&] {
    c = gpu_command_queue_command_buffer(q);
    got = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(got.load());
  gpu_command_buffer_commit(a);
  gpu_command_buffer_wait_until_completed(a);
  // Must come after a has completed; joining earlier would wait for a thread that is itself
  // waiting for this one.
  th.join();
  EXPECT_TRUE(got.load());
  // At this point b and c fill both places, so the next request would block if releasing b did not
  // free one.
  gpu_release(b);  // never committed: frees its place too
  gpu_command_buffer* d = gpu_command_queue_command_buffer(q);
  for (gpu_command_buffer* x : {a, c, d}) gpu_release(x);
  gpu_release(q);
}

// Two threads take turns drawing, each its own colour into its own target,
// reading every frame back.
TEST_F(gpu_test, TwoThreadsDrawingAlternately) {
  gpu_render_pipeline* p = pipeline({});
  gpu_texture* targets[2] = {target(16, 16), target(16, 16)};
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;
  std::atomic<int> wrong{0};
  // Thread 0 draws on even turns and thread 1 on odd ones. The lock is not held while drawing; the
  // other thread stays out because turn moves on only after the picture has been read back.
  auto worker = [&](int me) {
    for (int frame = 0; frame < 12; frame++) {
      {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return turn % 2 == me; });
      }
      // Green rises by a sixteenth with each frame, about 16 levels of 255, so a picture left from
      // an earlier frame is noticed as well as one from the other thread.
      const rgba c = {me ? 0.0f : 1.0f, frame / 16.0f, me ? 1.0f : 0.0f, 1};
      pass(targets[me], nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
        gpu_render_set_pipeline(e, p);
        full(e, c);
      });
      if (!bgra_near(px_at(read(targets[me]), 16, 7, 9), c)) wrong++;
      std::lock_guard<std::mutex> lk(m);
      turn++;
      cv.notify_all();
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  // Two threads with 12 frames each, every frame adding one turn.
  EXPECT_EQ(turn, 24);
}

// Draws that Metal would refuse are skipped, not run with the wrong state.
TEST_F(gpu_test, MismatchedPipelineIsSkipped) {
  // A pipeline made for four samples is used in a pass on a single-sample texture. The white quad
  // must be dropped and the black clear colour remain.
  gpu_render_pipeline_desc d;
  d.sample_count = 4;
  gpu_render_pipeline* four = pipeline(d);
  gpu_texture* t = target(2, 2);
  pass(t, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, four);
    full(e, {1, 1, 1, 1});
  });
  EXPECT_TRUE(bgra_near(px_at(read(t), 2, 0, 0), {0, 0, 0, 1}));
  gpu_render_pass_desc bad;
  bad.color.texture = t;
  // Asks for a resolve from the start without giving a texture to resolve into, so no encoder is
  // made at all. The command buffer is then released without being committed.
  bad.color.store = gpu_store_action::store_and_multisample_resolve;
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
  EXPECT_EQ(gpu_command_buffer_render_encoder(cb, bad), nullptr);
  gpu_release(cb);
}

}  // namespace
