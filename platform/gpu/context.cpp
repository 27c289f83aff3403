// The one GL context under the layer's lock: a window's SDL context, or an
// EGL surfaceless context when there is no window; and the device on it.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "platform/gpu/gl_internal.h"

namespace {

// One GL context is opened at first need and lent to whichever thread holds gl_lock. Taking the
// lock makes the context current and runs deferred work; releasing it logs GL errors and detaches
// the context. gpu_device_default picks SDL or EGL, then device_make checks and sets up the
// context. The choice stays for the life of the process, and a window can join only an SDL
// context. The framebuffer cache needs the lock held, as its functions call GL.
enum ctx_kind { ctx_none, ctx_egl, ctx_sdl };

// Never destroyed: the completion thread may still use them at exit.
std::timed_mutex& s_lock = *new std::timed_mutex;
// Guards the choice of context and the publishing of s_device. It is released before gl_lock is
// taken.
std::mutex& s_open_lock = *new std::mutex;
std::mutex& s_defer_lock = *new std::mutex;
std::vector<std::function<void()>>& s_defer = *new std::vector<std::function<void()>>;
// Framebuffers by colour and depth texture name, with 0 for an absent attachment.
std::map<std::pair<GLuint, GLuint>, GLuint>& s_fbos = *new std::map<std::pair<GLuint, GLuint>, GLuint>;

ctx_kind s_kind = ctx_none;
EGLDisplay s_dpy = EGL_NO_DISPLAY;
EGLContext s_egl = EGL_NO_CONTEXT;
SDL_Window* s_window = nullptr;
SDL_GLContext s_sdl = nullptr;
gpu_device* s_device = nullptr;
std::atomic<int> s_gl_errors{0};
// Lets a thread find out that it already holds the lock.
thread_local bool t_locked = false;

void make_current(bool on) {
  if (s_kind == ctx_egl) {
    eglBindAPI(EGL_OPENGL_API);  // the bound API is per thread
    if (on)
      eglMakeCurrent(s_dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, s_egl);
    else
      eglMakeCurrent(s_dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  } else if (s_kind == ctx_sdl) {
    SDL_GL_MakeCurrent(s_window, on ? s_sdl : nullptr);
  }
}

void check_errors() {
  // Each glGetError call returns and clears one error, so it is repeated until none is left.
  for (GLenum e; (e = glGetError()) != GL_NO_ERROR;) {
    s_gl_errors++;
    gpu_log("GL error 0x%04x", e);
  }
}

// At exit the lock is taken for good (waiting a moment for its holder), so
// that no thread touches the context while the driver is torn down.
void hold_lock_at_exit() {
  static std::once_flag once;
  std::call_once(once, [] {
    atexit([] {
      // A thread that exits while holding the lock must not try it again, as the mutex is not
      // recursive.
      if (!t_locked) (void)s_lock.try_lock_for(std::chrono::seconds(1));
    });
  });
}

// A core profile has no single extension string, so the names are asked for one by one.
bool has_extension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; i++)
    if (!strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i)), name)) return true;
  return false;
}

// Checks what the layer needs of the context and sets it up once.
gpu_device* device_make(std::string* why) {
  // The lock is taken here, so the caller must not hold it.
  gl_lock g;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // The version as one number: 3.3 gives 33 and 4.5 gives 45.
  if (major * 10 + minor < 33) {
    *why = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is below 3.3";
    return nullptr;
  }
  // Clip control is core from 4.5 on; older contexts need the extension, because
  // conv_context_setup relies on it.
  if (major * 10 + minor < 45 && !has_extension("GL_ARB_clip_control")) {
    *why = "no clip control (GL_ARB_clip_control)";
    return nullptr;
  }
  GLint samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  if (samples < 4) {
    *why = "fewer than 4 samples";
    return nullptr;
  }
  auto* d = new gpu_device;
  d->name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  GLint ubo = 16, tbo = 16;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &ubo);
  d->has_tbo_range = major * 10 + minor >= 43 || has_extension("GL_ARB_texture_buffer_range");
  if (d->has_tbo_range) glGetIntegerv(GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT, &tbo);
  // One alignment for everything set_bytes puts in the arena, whether read as a uniform block or
  // as a texture buffer: 256 and 16 give 256, and it is never below 16.
  d->bytes_align = static_cast<size_t>(std::max({ubo, tbo, 16}));
  conv_context_setup();
  glGenVertexArrays(1, &d->vao);
  // A core profile cannot draw without a bound vertex array, so this one is bound at setup.
  glBindVertexArray(d->vao);
  glGenBuffers(1, &d->stream);
  glGenTextures(3, d->stream_tbo);
  std::vector<uint8_t> zeros(gl_max_block);
  glGenBuffers(1, &d->zeros);
  glBindBuffer(GL_UNIFORM_BUFFER, d->zeros);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glEnable(GL_MULTISAMPLE);
  return d;
}

}  // namespace

void gpu_log(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  // Cuts a message longer than the buffer instead of overrunning it.
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  fprintf(stderr, "gpu: %s\n", line);
}

// Seconds on the monotonic clock, which changes of the wall clock do not set back; only
// differences between two readings mean anything.
double gpu_now(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int gpu_gl_error_count(void) { return s_gl_errors.load(); }

gl_lock::gl_lock() {
  // The mutex is not recursive, so a second lock on the same thread could hang; stopping with a
  // message shows the mistake.
  if (t_locked) {
    gpu_log("the layer's lock taken twice on one thread");
    abort();
  }
  s_lock.lock();
  t_locked = true;
  make_current(true);
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> d(s_defer_lock);
    // Swapped out so that s_defer_lock is free while the work runs. A deferred function may then
    // call gl_defer itself, and that work waits for the next gl_lock.
    work.swap(s_defer);
  }
  // Runs with the context current, before the holder's own GL calls. These functions must not take
  // gl_lock themselves.
  for (auto& fn : work) fn();
}

gl_lock::~gl_lock() {
  // Errors can be read only while the context is current, and the context must be detached before
  // the unlock, since it can be current on just one thread at a time.
  check_errors();
  make_current(false);
  t_locked = false;
  s_lock.unlock();
}

// Needs no GL lock, so any thread can queue work; it runs when some thread next takes gl_lock.
void gl_defer(std::function<void()> fn) {
  std::lock_guard<std::mutex> d(s_defer_lock);
  s_defer.push_back(std::move(fn));
}

bool ctx_is_open(void) { return s_kind != ctx_none; }

void ctx_check_errors(void) { check_errors(); }

namespace {

// The layer's context on a hidden window of its own (with s_open_lock held).
bool open_sdl(std::string* why) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  SDL_Window* w = SDL_CreateWindow("gpu", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    *why = SDL_GetError();
    return false;
  }
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) {
    *why = SDL_GetError();
    SDL_DestroyWindow(w);
    return false;
  }
  // Creating the context made it current on this thread; it is detached so that only a gl_lock
  // holder has it.
  SDL_GL_MakeCurrent(w, nullptr);
  s_window = w;
  s_sdl = c;
  // Set only after both window and context exist, so a failure leaves ctx_none and a later call
  // can try again.
  s_kind = ctx_sdl;
  hold_lock_at_exit();
  return true;
}

// SDL's video runs on a driver that can make GL windows.
bool sdl_video_up() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* d = SDL_GetCurrentVideoDriver();
  return d && strcmp(d, "dummy") != 0;
}

}  // namespace

// Returns a context for the window that shares objects with the layer's, or null with the reason
// in why. It takes gl_lock, so the caller must not hold it.
void* ctx_open_window(SDL_Window* w, std::string* why) {
  {
    std::lock_guard<std::mutex> o(s_open_lock);
    if (s_kind == ctx_egl) {
      *why = "the device was made off-screen before the window opened (open the window first)";
      return nullptr;
    }
    if (s_kind == ctx_none && !open_sdl(why)) return nullptr;
  }
  gl_lock g;  // the layer's context current: the new one shares with it
  // SDL keeps this attribute for later contexts, so it is switched on for this one creation and
  // off again.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext c = SDL_GL_CreateContext(w);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (!c) {
    *why = SDL_GetError();
  } else {
    // The interval applies to the current context, which is the new one at this point.
    SDL_GL_SetSwapInterval(1);
    SDL_GL_MakeCurrent(w, nullptr);
  }
  // The new context replaced the layer's on this thread; gl_lock's destructor needs the layer's
  // back to read its errors.
  make_current(true);
  return c;
}

bool ctx_open_offscreen(std::string* why) {
  std::lock_guard<std::mutex> o(s_open_lock);
  // A context of either kind will do, so an open SDL one counts as success.
  if (s_kind != ctx_none) return true;
  EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
    *why = "no EGL surfaceless display";
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *why = "EGL has no OpenGL";
    return false;
  }
  const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                          EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext c = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
  if (c == EGL_NO_CONTEXT) {
    char code[32];
    snprintf(code, sizeof code, "0x%04x", eglGetError());
    *why = std::string("no EGL OpenGL 3.3 core context (") + code + ")";
    return false;
  }
  s_dpy = dpy;
  s_egl = c;
  s_kind = ctx_egl;
  hold_lock_at_exit();
  return true;
}

// Never creates a device: the result is null until gpu_device_default has succeeded.
gpu_device* device_get(void) {
  std::lock_guard<std::mutex> o(s_open_lock);
  return s_device;
}

gpu_device* gpu_device_default(void) {
  // Makes first callers take turns, so just one device is made. It is separate from s_open_lock
  // because ctx_open_offscreen takes that one itself.
  static std::mutex& made = *new std::mutex;
  std::lock_guard<std::mutex> m(made);
  if (s_device) return s_device;
  std::string why;
  bool open;
  {
    // With SDL's video up a window may follow: the device goes where one can join it.
    std::lock_guard<std::mutex> o(s_open_lock);
    open = s_kind != ctx_none || (sdl_video_up() && open_sdl(&why));
  }
  // Also the fallback when SDL's video is up but its context could not be made.
  if (!open && !ctx_open_offscreen(&why)) {
    gpu_log("no OpenGL context: %s", why.c_str());
    return nullptr;
  }
  gpu_device* d = device_make(&why);
  if (!d) {
    gpu_log("OpenGL context unusable: %s", why.c_str());
    return nullptr;
  }
  std::lock_guard<std::mutex> o(s_open_lock);
  s_device = d;
  return d;
}

const char* gpu_device_name(const gpu_device* dev) { return dev->name.c_str(); }

GLuint fbo_for(const gpu_texture* color, const gpu_texture* depth) {
  auto key = std::make_pair(color ? color->name : 0, depth ? depth->name : 0);
  auto it = s_fbos.find(key);
  if (it != s_fbos.end()) return it->second;
  GLint read = 0, draw = 0;  // made without disturbing the bindings
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  GLuint f = 0;
  glGenFramebuffers(1, &f);
  glBindFramebuffer(GL_FRAMEBUFFER, f);
  if (color) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color->target, color->name, 0);
  } else {
    // Without a colour attachment there is no buffer to draw to or read from, so both are switched
    // off.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depth->target, depth->name, 0);
  GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (st != GL_FRAMEBUFFER_COMPLETE) gpu_log("incomplete framebuffer 0x%04x", st);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
  s_fbos[key] = f;
  return f;
}

// Needed when a texture is deleted: GL may hand its name out again, and fbo_for would then find a
// framebuffer made for the old texture.
void fbo_forget(GLuint texture_name) {
  for (auto it = s_fbos.begin(); it != s_fbos.end();) {
    if (it->first.first == texture_name || it->first.second == texture_name) {
      glDeleteFramebuffers(1, &it->second);
      it = s_fbos.erase(it);
    } else {
      ++it;
    }
  }
}
