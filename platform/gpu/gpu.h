// The GPU layer: devices, command queues and buffers, render passes and
// encoders, pipelines, depth states, textures, buffers, samplers, shader
// libraries, layers and drawables, with Metal's meanings and conventions:
//
// - Coordinates have a top-left origin everywhere: viewport, scissor,
//   fragment position, texture rows (row 0 is the top) and read-back (top row
//   first). Clip-space z runs from 0 to w.
// - Work runs when its command buffer is committed. Buffer contents written
//   by the CPU after a draw was encoded but before commit are what the draw
//   sees. An object a recorded command uses stays alive until the command
//   buffer completes, even when the program releases it earlier.
// - Completed and presented handlers run on the layer's own thread.
// - A window's drawables are shown and swapped by the committing thread
//   after the commit's GL work, outside the layer's lock, in commit order.
// - Every call may come from any thread; one command buffer or encoder is
//   used by one thread at a time.
// - Objects made by a gpu_device_new_* or gpu_*_new_* call, command buffers
//   and drawables start with one reference that the caller drops with
//   gpu_release. Encoders belong to their command buffer.
//
// Shader source: a library holds GLSL 3.30 core source text; the layer adds
// the #version line. Entry points are functions tagged `vertex` or
// `fragment` (`vertex void vs() { ... }`); each is compiled as its own stage
// with `main` calling it and the other entry functions left out.
// The layer defines GPU_VERTEX or GPU_FRAGMENT for the stage being compiled,
// GPU_ENTRY_<name> for the entry, and GPU_VARYING as `out` in the vertex
// stage and `in` in the fragment stage, so one declaration serves both.
// Stage-only helpers and declarations (vertex attributes, fragment outputs,
// derivatives, discard) go under #ifdef GPU_VERTEX / GPU_FRAGMENT.
// Bindings are found by name:
//   layout(location = N) in ...        vertex attribute N of the descriptor
//   layout(std140) uniform vbufN {...} buffer or bytes at vertex index N
//   layout(std140) uniform fbufN {...} buffer or bytes at fragment index N
//   uniform samplerBuffer vbufN;       vertex buffer N read as a table of
//                                      float4 (isamplerBuffer: int4,
//                                      usamplerBuffer: uint4) with texelFetch
//   uniform sampler2D ftexN;           fragment texture N, sampled through
//                                      fragment sampler N; an array
//                                      `ftexN[k]` takes textures N .. N+k-1
//   uniform sampler2DMS ftexN;         a multisample fragment texture
// Integer texel reads use texelFetch and need no sampler. A block's name,
// not the stage that reads it, decides which argument table feeds it. A
// block or table a pipeline declares but that nothing was bound to reads as
// zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SDL_Window;

struct gpu_device;
struct gpu_command_queue;
struct gpu_command_buffer;
struct gpu_render_encoder;
struct gpu_blit_encoder;
struct gpu_library;
struct gpu_function;
struct gpu_render_pipeline;
struct gpu_depth_stencil_state;
struct gpu_sampler;
struct gpu_texture;
struct gpu_buffer;
struct gpu_layer;
struct gpu_drawable;

// Highest argument index of each table (buffers, textures, samplers).
constexpr uint32_t gpu_max_buffer_index = 15;
constexpr uint32_t gpu_max_texture_index = 15;
constexpr uint32_t gpu_max_vertex_attributes = 8;

// ---- enumerations -----------------------------------------------------------
enum class gpu_pixel_format : uint32_t { invalid, rgba8_unorm, bgra8_unorm, rgba16_float, depth32_float };
enum class gpu_texture_type : uint32_t { type_2d, type_2d_multisample };
enum class gpu_storage_mode : uint32_t { shared, private_ };
constexpr uint32_t gpu_texture_usage_shader_read = 1;
constexpr uint32_t gpu_texture_usage_render_target = 2;

enum class gpu_stage : uint32_t { vertex, fragment };
enum class gpu_vertex_format : uint32_t { invalid, float1, float2, float3, float4 };
enum class gpu_primitive : uint32_t { triangle, triangle_strip };

enum class gpu_blend_factor : uint32_t {
  zero, one,
  source_color, one_minus_source_color, source_alpha, one_minus_source_alpha,
  destination_color, one_minus_destination_color,
  destination_alpha, one_minus_destination_alpha,
};
constexpr uint32_t gpu_color_write_none = 0;
constexpr uint32_t gpu_color_write_red = 8, gpu_color_write_green = 4;
constexpr uint32_t gpu_color_write_blue = 2, gpu_color_write_alpha = 1;
constexpr uint32_t gpu_color_write_all = 15;

enum class gpu_compare : uint32_t {
  never, less, equal, less_equal, greater, not_equal, greater_equal, always,
};
enum class gpu_depth_clip_mode : uint32_t { clip, clamp };
enum class gpu_filter : uint32_t { nearest, linear };
enum class gpu_address_mode : uint32_t { clamp_to_edge, repeat };

enum class gpu_load_action : uint32_t { dont_care, load, clear };
enum class gpu_store_action : uint32_t { dont_care, store, multisample_resolve, store_and_multisample_resolve };
enum class gpu_command_buffer_status : uint32_t { not_enqueued, committed, completed };

// ---- descriptors --------------------------------------------------------------
struct gpu_texture_desc {
  gpu_texture_type type = gpu_texture_type::type_2d;
  gpu_pixel_format format = gpu_pixel_format::bgra8_unorm;
  uint32_t width = 1, height = 1;
  uint32_t sample_count = 1;  // 1, or 4 with type_2d_multisample
  uint32_t usage = gpu_texture_usage_shader_read;
  gpu_storage_mode storage = gpu_storage_mode::shared;
};

struct gpu_vertex_attribute {
  gpu_vertex_format format = gpu_vertex_format::invalid;  // invalid: unused
  uint32_t offset = 0;
  uint32_t buffer_index = 0;
};
struct gpu_vertex_descriptor {
  gpu_vertex_attribute attributes[gpu_max_vertex_attributes];
  uint32_t strides[gpu_max_buffer_index + 1] = {};  // per buffer index
};

struct gpu_color_attachment_desc {
  gpu_pixel_format format = gpu_pixel_format::bgra8_unorm;
  bool blending = false;
  gpu_blend_factor source_rgb = gpu_blend_factor::one;
  gpu_blend_factor destination_rgb = gpu_blend_factor::zero;
  gpu_blend_factor source_alpha = gpu_blend_factor::one;
  gpu_blend_factor destination_alpha = gpu_blend_factor::zero;
  uint32_t write_mask = gpu_color_write_all;
};

struct gpu_render_pipeline_desc {
  gpu_function* vertex_function = nullptr;
  gpu_function* fragment_function = nullptr;
  const gpu_vertex_descriptor* vertex_descriptor = nullptr;  // none: vertex id draws
  gpu_color_attachment_desc color;  // format invalid: no colour attachment
  gpu_pixel_format depth_format = gpu_pixel_format::invalid;
  uint32_t sample_count = 1;
  bool alpha_to_coverage = false;
};

struct gpu_depth_stencil_desc {
  gpu_compare compare = gpu_compare::always;
  bool depth_write = false;
};

struct gpu_sampler_desc {
  gpu_filter min_filter = gpu_filter::nearest;
  gpu_filter mag_filter = gpu_filter::nearest;
  gpu_address_mode s_address = gpu_address_mode::clamp_to_edge;
  gpu_address_mode t_address = gpu_address_mode::clamp_to_edge;
};

struct gpu_clear_color {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

struct gpu_color_attachment {
  gpu_texture* texture = nullptr;
  gpu_texture* resolve_texture = nullptr;
  gpu_load_action load = gpu_load_action::dont_care;
  gpu_store_action store = gpu_store_action::store;
  gpu_clear_color clear_color;
};
struct gpu_depth_attachment {
  gpu_texture* texture = nullptr;
  gpu_load_action load = gpu_load_action::dont_care;
  gpu_store_action store = gpu_store_action::dont_care;
  double clear_depth = 1.0;
};
struct gpu_render_pass_desc {
  gpu_color_attachment color;
  gpu_depth_attachment depth;
};

struct gpu_viewport {
  double x, y, width, height, znear, zfar;
};
struct gpu_scissor_rect {
  uint32_t x, y, width, height;  // empty: the draws that follow draw nothing
};
struct gpu_region {
  uint32_t x, y, width, height;
};

using gpu_completed_fn = void (*)(void* user, gpu_command_buffer* cb);
using gpu_presented_fn = void (*)(void* user, gpu_drawable* drawable, double presented_time);

// ---- device ---------------------------------------------------------------------
// The one device, made on first use: through SDL's video when it runs (a
// window attached before or after shows its drawables), else off-screen.
// Null when the machine offers none (the reason goes to standard error).
gpu_device* gpu_device_default(void);
const char* gpu_device_name(const gpu_device* dev);

// max_command_buffers: command buffers not yet completed at once; asking for
// one more waits until one completes (0 means 64).
gpu_command_queue* gpu_device_new_command_queue(gpu_device* dev, uint32_t max_command_buffers);
// Compiles every entry point; on failure returns null with the compiler's
// text in *error.
gpu_library* gpu_device_new_library(gpu_device* dev, const char* source, std::string* error);
gpu_function* gpu_library_new_function(gpu_library* lib, const char* name);  // null: no such entry
// The entry specialised by constant values: its stage is compiled again
// with each name defined as its value (`#define NAME value` ahead of the
// source; GPU_CONSTANTS is defined too), so that what the values make dead
// costs nothing. Names are identifiers not starting with GPU_. Null, with
// the reason in *error, for no such entry, a bad name or a compile error.
struct gpu_function_constant {
  const char* name;
  int32_t value;
};
gpu_function* gpu_library_new_function_with_constants(gpu_library* lib, const char* name,
                                                      const gpu_function_constant* values, uint32_t count,
                                                      std::string* error);
gpu_stage gpu_function_stage(const gpu_function* fn);
gpu_render_pipeline* gpu_device_new_render_pipeline(gpu_device* dev, const gpu_render_pipeline_desc& desc,
                                                    std::string* error);
gpu_depth_stencil_state* gpu_device_new_depth_stencil_state(gpu_device* dev, const gpu_depth_stencil_desc& desc);
gpu_sampler* gpu_device_new_sampler(gpu_device* dev, const gpu_sampler_desc& desc);
gpu_texture* gpu_device_new_texture(gpu_device* dev, const gpu_texture_desc& desc);
// bytes may be null (contents start as zero).
gpu_buffer* gpu_device_new_buffer(gpu_device* dev, size_t length, const void* bytes);

// ---- pipeline reflection ---------------------------------------------------------
// Size of the uniform block at a stage's buffer index, -1 when the pipeline
// reads none there; offset of one of its members (as "name", "name[2]" or
// "tile[3].org"), -1 when there is no such member.
int gpu_render_pipeline_buffer_size(const gpu_render_pipeline* p, gpu_stage stage, uint32_t index);
int gpu_render_pipeline_member_offset(const gpu_render_pipeline* p, gpu_stage stage, uint32_t index,
                                      const char* member);

// ---- textures and buffers ----------------------------------------------------------
// Pixels are in the format's own byte order (B, G, R, A for BGRA8; four
// half floats for RGBA16Float), rows top first, bytes_per_row apart (a
// multiple of the pixel size).
void gpu_texture_replace_region(gpu_texture* t, gpu_region r, const void* bytes, size_t bytes_per_row);
void gpu_texture_get_bytes(gpu_texture* t, void* out, size_t bytes_per_row, gpu_region r);
uint32_t gpu_texture_width(const gpu_texture* t);
uint32_t gpu_texture_height(const gpu_texture* t);
gpu_pixel_format gpu_texture_pixel_format(const gpu_texture* t);
uint32_t gpu_texture_sample_count(const gpu_texture* t);
gpu_storage_mode gpu_texture_storage_mode(const gpu_texture* t);

void* gpu_buffer_contents(gpu_buffer* b);
size_t gpu_buffer_length(const gpu_buffer* b);

// ---- command buffers ----------------------------------------------------------------
gpu_command_buffer* gpu_command_queue_command_buffer(gpu_command_queue* q);
// One encoder is open at a time; end it before opening the next.
gpu_render_encoder* gpu_command_buffer_render_encoder(gpu_command_buffer* cb, const gpu_render_pass_desc& pass);
gpu_blit_encoder* gpu_command_buffer_blit_encoder(gpu_command_buffer* cb);
void gpu_command_buffer_present_drawable(gpu_command_buffer* cb, gpu_drawable* d);
void gpu_command_buffer_add_completed_handler(gpu_command_buffer* cb, gpu_completed_fn fn, void* user);
void gpu_command_buffer_commit(gpu_command_buffer* cb);
void gpu_command_buffer_wait_until_completed(gpu_command_buffer* cb);
gpu_command_buffer_status gpu_command_buffer_get_status(const gpu_command_buffer* cb);

// ---- render encoder -----------------------------------------------------------------
// A new encoder starts with the whole attachment as viewport (depth 0..1)
// and scissor, compare always without depth writes, depth clip, no bindings.
void gpu_render_set_pipeline(gpu_render_encoder* e, gpu_render_pipeline* p);
void gpu_render_set_depth_stencil_state(gpu_render_encoder* e, gpu_depth_stencil_state* s);
void gpu_render_set_depth_clip_mode(gpu_render_encoder* e, gpu_depth_clip_mode mode);
void gpu_render_set_viewport(gpu_render_encoder* e, gpu_viewport v);
void gpu_render_set_scissor(gpu_render_encoder* e, gpu_scissor_rect r);
// Bytes are copied at the call.
void gpu_render_set_vertex_bytes(gpu_render_encoder* e, const void* bytes, size_t length, uint32_t index);
void gpu_render_set_vertex_buffer(gpu_render_encoder* e, gpu_buffer* b, size_t offset, uint32_t index);
void gpu_render_set_fragment_bytes(gpu_render_encoder* e, const void* bytes, size_t length, uint32_t index);
void gpu_render_set_fragment_buffer(gpu_render_encoder* e, gpu_buffer* b, size_t offset, uint32_t index);
void gpu_render_set_fragment_texture(gpu_render_encoder* e, gpu_texture* t, uint32_t index);
void gpu_render_set_fragment_sampler(gpu_render_encoder* e, gpu_sampler* s, uint32_t index);
void gpu_render_draw_primitives(gpu_render_encoder* e, gpu_primitive type, uint32_t vertex_start,
                                uint32_t vertex_count);
// The colour attachment's store action, set before the encoding ends (a
// pass that goes on in another can leave its resolve to the last one).
void gpu_render_set_color_store_action(gpu_render_encoder* e, gpu_store_action action);
void gpu_render_end_encoding(gpu_render_encoder* e);

// ---- blit encoder ---------------------------------------------------------------------
// Copies a region of a single-sample colour texture into the buffer (rows
// top first); the buffer's contents hold it once the command buffer completed.
void gpu_blit_copy_texture_to_buffer(gpu_blit_encoder* e, gpu_texture* t, gpu_region r, gpu_buffer* b,
                                     size_t offset, size_t bytes_per_row);
void gpu_blit_end_encoding(gpu_blit_encoder* e);

// ---- layers and drawables ---------------------------------------------------------------
// Binds the layer to a window made with SDL_WINDOW_OPENGL and returns it (a
// gpu_layer*, the same for the window's whole life); null when the window
// cannot be drawn into. The device may be made before or after: with SDL's
// video running it is made where a window can join it later; made
// off-screen (no SDL video yet), it cannot, and the first refusal says so on
// standard error. The window must outlive every use of the layer.
extern "C" void* gpu_layer_attach_window(SDL_Window* w);
// Shows a window layer's last presented picture again (black before the
// first), for an expose, a resize or a full-screen change; 0 and nothing
// done when a present is on its way, which shows a newer picture anyway.
int gpu_layer_show_again(gpu_layer* l);
// A layer with no window: its drawables are drawn but shown nowhere.
gpu_layer* gpu_layer_new_offscreen(uint32_t width, uint32_t height);
// An off-screen layer's last presented picture (the texture of the drawable
// presented last, its drawing done), retained for the caller to release;
// null before the first present and for a window layer. The layer never
// draws into it again.
gpu_texture* gpu_layer_last_picture(gpu_layer* l);
// A window layer's drawable size is the window's size in pixels.
void gpu_layer_drawable_size(const gpu_layer* l, uint32_t* width, uint32_t* height);
void gpu_layer_set_drawable_size(gpu_layer* l, uint32_t width, uint32_t height);  // off-screen layers
void gpu_layer_set_maximum_drawable_count(gpu_layer* l, uint32_t count);       // 2 or 3 (default 3)
// Waits up to one second for a free drawable (all in use: null). Drawables
// are BGRA8 render targets of the drawable size.
gpu_drawable* gpu_layer_next_drawable(gpu_layer* l);
gpu_texture* gpu_drawable_texture(gpu_drawable* d);
// presented_time: seconds on the monotonic clock when it was shown, 0 when
// it was not shown (an off-screen layer).
void gpu_drawable_add_presented_handler(gpu_drawable* d, gpu_presented_fn fn, void* user);

// ---- references -------------------------------------------------------------------------
void gpu_release(gpu_command_queue* o);
void gpu_release(gpu_command_buffer* o);
void gpu_release(gpu_library* o);
void gpu_release(gpu_function* o);
void gpu_release(gpu_render_pipeline* o);
void gpu_release(gpu_depth_stencil_state* o);
void gpu_release(gpu_sampler* o);
void gpu_release(gpu_texture* o);
void gpu_release(gpu_buffer* o);
void gpu_release(gpu_layer* o);  // off-screen layers; a window layer stays
void gpu_release(gpu_drawable* o);
