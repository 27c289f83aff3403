// Completion of committed command buffers: a fence per command buffer,
// checked at every commit and every millisecond by the layer's completion
// thread while any is pending; one that presents is retired once its
// drawables were shown (outside the lock). Retiring one copies blit results back into
// buffer contents; the completion thread then runs the completed and
// presented handlers and lets go of what the commands used.
#include <chrono>
#include <deque>
#include <thread>

#include "platform/gpu/gl_internal.h"

namespace {

// Never destroyed: the completion thread outlives static destruction.
std::mutex& s_m = *new std::mutex;
std::condition_variable& s_cv = *new std::condition_variable;
std::deque<gpu_command_buffer*>& s_pending = *new std::deque<gpu_command_buffer*>;  // in commit order
std::deque<gpu_command_buffer*>& s_done = *new std::deque<gpu_command_buffer*>;     // handlers to run
bool s_started = false;

}  // namespace

// Under the lock: retires, in commit order, the command buffers whose work
// is done; with `until`, waits for every one up to it.
void completion_retire(gpu_command_buffer* until) {
  for (;;) {
    gpu_command_buffer* cb;
    {
      std::lock_guard<std::mutex> lk(s_m);
      if (s_pending.empty()) return;
      cb = s_pending.front();
    }
    if (cb->presenting.load()) return;  // shown outside the lock; retired after that
    const bool wait = until && until->status.load() != gpu_command_buffer_status::completed;
    GLenum st;
    do st = glClientWaitSync(cb->fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? 1000000000u : 0u);
    while (wait && st == GL_TIMEOUT_EXPIRED);
    if (st == GL_TIMEOUT_EXPIRED) return;
    if (st == GL_WAIT_FAILED) gpu_log("fence wait failed");
    for (const buffer_range& r : cb->readbacks) buffer_readback(r.buf, r.lo, r.hi);
    glDeleteSync(cb->fence);
    cb->fence = nullptr;
    // Before the hand-over: once in s_done, the completion thread may drop
    // the last reference to cb at any moment.
    queue_retired(cb->queue);
    {
      std::lock_guard<std::mutex> lk(s_m);
      s_pending.pop_front();
      cb->status = gpu_command_buffer_status::completed;
      s_done.push_back(cb);
    }
    s_cv.notify_all();
  }
}

namespace {

void finish(gpu_command_buffer* cb) {
  for (const completed_handler& h : cb->handlers) h.fn(h.user, cb);
  for (gpu_drawable* d : cb->presents)
    for (const presented_handler& h : d->handlers) h.fn(h.user, d, d->presented_time);
  for (gpu_object* o : cb->held) obj_release(o);
  cb->held.clear();
  cb->presents.clear();
  obj_release(cb);
}

void completion_main() {
  std::unique_lock<std::mutex> lk(s_m);
  for (;;) {
    if (!s_done.empty()) {
      std::deque<gpu_command_buffer*> done;
      done.swap(s_done);
      lk.unlock();
      for (gpu_command_buffer* cb : done) finish(cb);
      lk.lock();
      continue;
    }
    if (s_pending.empty()) {
      s_cv.wait(lk);
      continue;
    }
    lk.unlock();
    {
      gl_lock g;
      completion_retire(nullptr);
    }
    lk.lock();
    if (s_done.empty() && !s_pending.empty()) s_cv.wait_for(lk, std::chrono::milliseconds(1));
  }
}

}  // namespace

void completion_add(gpu_command_buffer* cb) {  // under the lock, after the commands ran
  obj_retain(cb);
  std::lock_guard<std::mutex> lk(s_m);
  s_pending.push_back(cb);
  if (!s_started) {
    s_started = true;
    std::thread(completion_main).detach();
  }
  s_cv.notify_all();
}

void completion_presented(gpu_command_buffer* cb) {
  {
    std::lock_guard<std::mutex> lk(s_m);
    cb->presenting = false;
  }
  s_cv.notify_all();
}

void completion_wait(gpu_command_buffer* cb) {
  const gpu_command_buffer_status st = cb->status.load();
  if (st == gpu_command_buffer_status::not_enqueued) {
    gpu_log("wait on a command buffer that was not committed");
    return;
  }
  if (st == gpu_command_buffer_status::completed) return;
  {
    gl_lock g;
    completion_retire(cb);
  }
  std::unique_lock<std::mutex> lk(s_m);
  s_cv.wait(lk, [cb] { return cb->status.load() == gpu_command_buffer_status::completed; });
}
