// Inside the GPU layer: the objects behind the public handles, the one GL
// context and its lock, and the pieces the layer's files share.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

// ---- references ----------------------------------------------------------------
struct gpu_object {
  std::atomic<int> refs{1};
  virtual ~gpu_object() = default;
};
void obj_retain(gpu_object* o);
void obj_release(gpu_object* o);

// ---- context, lock, log (context.cpp) --------------------------------------------
// Holds the layer's lock with the GL context current on this thread.
struct gl_lock {
  gl_lock();
  ~gl_lock();
  gl_lock(const gl_lock&) = delete;
  gl_lock& operator=(const gl_lock&) = delete;
};
// GL work (deleting names) to run the next time the lock is taken; callable
// from any thread, with or without the lock.
void gl_defer(std::function<void()> fn);
// The context that shows drawables in window w: a second context on the
// window that shares every object with the layer's own, so that showing and
// swapping run outside the lock. The layer's context then lives on a hidden
// window of its own, made here if the device does not exist yet. Null, with
// the reason, when the device was already made off-screen.
void* ctx_open_window(SDL_Window* w, std::string* why);
bool ctx_open_offscreen(std::string* why);
bool ctx_is_open(void);
// Logs (and counts) the GL errors of the context current on this thread.
void ctx_check_errors(void);
void gpu_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
double gpu_now(void);
// GL errors seen since start (each is also logged).
int gpu_gl_error_count(void);

// Framebuffer of one colour and/or one depth texture, kept until either is deleted.
GLuint fbo_for(const gpu_texture* color, const gpu_texture* depth);
void fbo_forget(GLuint texture_name);

// ---- where GL's conventions meet Metal's (convention.cpp) -------------------------
void conv_context_setup(void);
struct conv_format {
  GLenum internal, format, type;
  uint32_t bytes;  // per pixel
};
conv_format conv_pixel_format(gpu_pixel_format f);  // internal 0: not a format
// Copies the drawable, bound as the read framebuffer, to the window's own.
void conv_present(const gpu_texture* drawable, int window_w, int window_h);

// ---- device ------------------------------------------------------------------------
struct gpu_device : gpu_object {
  std::string name;
  size_t bytes_align = 16;     // alignment of inline bytes in the upload stream
  bool has_tbo_range = false;  // tables may start at a non-zero buffer offset
  GLuint vao = 0, stream = 0;  // vertex array object, upload stream of inline bytes
  GLuint stream_tbo[3] = {};   // table views of the stream (float, int, uint)
  GLuint zeros = 0;            // read by uniform blocks nothing was bound to
  size_t stream_size = 0;
};
gpu_device* device_get(void);  // the device once made, else null

// ---- resources -----------------------------------------------------------------------
struct gpu_texture : gpu_object {
  gpu_texture_desc desc;
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  ~gpu_texture() override;
};

struct gpu_buffer : gpu_object {
  std::unique_ptr<uint8_t[]> bytes;
  size_t length = 0;
  GLuint name = 0;
  GLuint tbo[3] = {};  // table views (float, int, uint)
  ~gpu_buffer() override;
};
void buffer_upload(gpu_buffer* b, size_t lo, size_t hi);    // under the lock
void buffer_readback(gpu_buffer* b, size_t lo, size_t hi);  // under the lock
size_t texture_copy_size(const gpu_texture* t, gpu_region r, size_t bytes_per_row);
bool texture_copy_ok(const gpu_texture* t, gpu_region r, const gpu_buffer* b, size_t offset, size_t bytes_per_row);
void texture_copy_to_buffer(const gpu_texture* t, gpu_region r, gpu_buffer* b, size_t offset,
                            size_t bytes_per_row);  // under the lock

struct gpu_sampler : gpu_object {
  GLuint name = 0;
  ~gpu_sampler() override;
};

struct gpu_depth_stencil_state : gpu_object {
  GLenum func = GL_ALWAYS;
  bool write = false;
};

// ---- library, functions, pipelines (library.cpp) --------------------------------------
// A compiled stage, kept while a library, a function or a program uses it.
struct gl_stage {
  GLuint shader = 0;
  GLuint cut = 0;        // a fragment stage with the scissor tested again per
  std::string cut_text;  // fragment (see stage_source): compiled when first needed
  ~gl_stage();
};
struct lib_entry {
  std::string name;
  gpu_stage stage;
  std::shared_ptr<gl_stage> gl;
  uint64_t uid = 0;
};
struct gpu_library : gpu_object {
  std::vector<lib_entry> entries;
  std::string source;  // kept for functions specialised by constants
  ~gpu_library() override;
};
struct gpu_function : gpu_object {
  gpu_library* lib = nullptr;
  const lib_entry* entry = nullptr;
  std::unique_ptr<lib_entry> own;  // a specialised entry's own shader
  ~gpu_function() override;
};

struct gl_member {
  std::string name;
  int offset, array_stride;
};
struct gl_block {  // a uniform block fed by a buffer index
  gpu_stage stage;
  uint32_t index;
  int size;
  std::vector<gl_member> members;
};
struct gl_table {  // a buffer read as a texel table
  gpu_stage stage;
  uint32_t index;
  GLuint unit;
  int kind;  // 0 float4, 1 int4, 2 uint4
};
struct gl_program {
  GLuint name = 0;
  std::vector<gl_block> blocks;
  std::vector<gl_table> tables;
  uint32_t texture_mask = 0;  // fragment texture indices read
  GLint scissor_loc = -1;      // the fragment stage's own scissor test (cut programs)
  std::shared_ptr<gl_stage> vs, fs;
  std::unique_ptr<gl_program> cut;  // linked when first needed
  bool cut_failed = false;
  ~gl_program();
};
// Under the lock: the program with the fragment stage's own scissor test,
// which draws on a multisample target with a scissor that leaves out part
// of it need; null when it cannot be made.
const gl_program* program_cut(gl_program* p);
struct gpu_render_pipeline : gpu_object {
  std::shared_ptr<gl_program> prog;
  gpu_render_pipeline_desc desc;  // function and descriptor pointers cleared
  gpu_vertex_descriptor vd;
  uint32_t attribute_mask = 0;
};
// Units of the texel tables: after the fragment textures.
constexpr GLuint gl_table_unit_base = gpu_max_texture_index + 1;
// Uniform block binding points: vertex indices, then fragment indices.
constexpr GLuint gl_fragment_block_base = gpu_max_buffer_index + 1;
// Largest uniform block: the size of the zero buffer and of the room left
// after the inline bytes.
constexpr size_t gl_max_block = 65536;

// ---- command buffers (command.cpp, execute.cpp, completion.cpp) --------------------------
enum cmd_op : uint8_t {
  op_pass_begin, op_pass_end, op_pipeline, op_depth_state, op_clip_mode, op_viewport, op_scissor,
  op_buffer, op_bytes, op_texture, op_sampler, op_draw, op_copy_to_buffer,
};
struct cmd {
  cmd_op op;
  uint8_t stage;
  uint16_t index;
  union {
    uint32_t pass;
    gpu_render_pipeline* pipeline;
    gpu_depth_stencil_state* depth;
    uint32_t clamp;
    gpu_viewport viewport;
    gpu_scissor_rect scissor;
    struct {
      gpu_buffer* buf;
      size_t offset;
    } buffer;
    struct {
      size_t offset, length;
    } bytes;
    gpu_texture* texture;
    gpu_sampler* sampler;
    struct {
      uint32_t prim, start, count;
    } draw;
    struct {
      gpu_texture* tex;
      gpu_region r;
      gpu_buffer* buf;
      size_t offset, bytes_per_row;
    } copy;
  };
};

struct buffer_range {
  gpu_buffer* buf;
  size_t lo, hi;
};
struct gpu_render_encoder {
  gpu_command_buffer* cb = nullptr;
  bool open = false;
  uint32_t pass = 0;  // index in the command buffer's passes
  uint32_t samples = 1;
  gpu_pixel_format color = gpu_pixel_format::invalid, depth = gpu_pixel_format::invalid;
  gpu_render_pipeline* pipeline = nullptr;
  struct {
    gpu_buffer* buf;
    size_t offset;
    bool set;
  } bind[2][gpu_max_buffer_index + 1] = {};
};
struct gpu_blit_encoder {
  gpu_command_buffer* cb = nullptr;
  bool open = false;
};
struct gpu_command_queue : gpu_object {
  gpu_device* dev = nullptr;
  uint32_t max = 64;
  uint32_t live = 0;  // command buffers not yet completed
  std::mutex m;
  std::condition_variable cv;
};
struct completed_handler {
  gpu_completed_fn fn;
  void* user;
};
struct gpu_command_buffer : gpu_object {
  gpu_command_queue* queue = nullptr;
  std::vector<cmd> cmds;
  std::vector<uint8_t> arena;  // inline bytes
  std::vector<gpu_render_pass_desc> passes;
  std::vector<gpu_object*> held;  // released once completed
  std::vector<buffer_range> uploads, readbacks;
  std::vector<gpu_drawable*> presents;
  std::vector<completed_handler> handlers;
  gpu_render_encoder render;
  gpu_blit_encoder blit;
  std::atomic<gpu_command_buffer_status> status{gpu_command_buffer_status::not_enqueued};
  std::atomic<bool> presenting{false};  // its drawables are being shown, outside the lock
  GLsync fence = nullptr;
  ~gpu_command_buffer() override;
};
void cb_execute(gpu_command_buffer* cb);  // under the lock
void completion_add(gpu_command_buffer* cb);     // under the lock
void completion_retire(gpu_command_buffer* until);  // under the lock
void completion_wait(gpu_command_buffer* cb);
void completion_presented(gpu_command_buffer* cb);  // its drawables were shown
void queue_retired(gpu_command_queue* q);

// ---- layers and drawables (layer.cpp) ---------------------------------------------------
struct gpu_layer : gpu_object {
  SDL_Window* window = nullptr;
  void* present_ctx = nullptr;     // a window's context that shows and swaps
  GLuint present_fbo = 0;          // its read framebuffer
  int shown_w = 0, shown_h = 0;    // the window's size in pixels at the last show
  gpu_texture* last = nullptr;     // the picture last shown, kept out of the pool
  uint64_t tickets = 0, shown = 0; // presents of a window, in commit order
  uint32_t width = 0, height = 0;  // off-screen size
  uint32_t max_drawables = 3, in_use = 0;
  std::vector<gpu_texture*> spare;
  std::mutex m;
  std::condition_variable cv;
  ~gpu_layer() override;
};
struct presented_handler {
  gpu_presented_fn fn;
  void* user;
};
struct gpu_drawable : gpu_object {
  gpu_layer* layer = nullptr;
  gpu_texture* texture = nullptr;
  std::vector<presented_handler> handlers;
  double presented_time = 0;
  uint64_t ticket = 0;     // its place among the window's presents
  GLsync ready = nullptr;  // the drawing into it is done
  ~gpu_drawable() override;
};
// Under the lock, after the command buffer's work: takes the drawable's
// place in the window's order of presents.
void layer_present_queue(gpu_drawable* d);
// Outside the lock: shows the drawable in its window (in commit order) and swaps.
void layer_present(gpu_drawable* d);
// Reads pixels of the window's own framebuffer (rows from the bottom, RGBA8),
// as last drawn by a present; false without a window.
bool layer_window_read(gpu_layer* l, int x, int y, int w, int h, void* rgba);
