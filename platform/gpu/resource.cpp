// References, textures, buffers, samplers and depth states.
#include <cstring>

#include "platform/gpu/gl_internal.h"

// Creates, fills, reads back and frees the GL-backed resources, whose lifetime is an atomic
// reference count: the release that drops it to zero deletes the object, and destructors pass
// their GL names to gl_defer. The creation and texture calls that reach GL directly hold gl_lock,
// whereas texture_copy_to_buffer, buffer_upload and buffer_readback take no lock and leave that to
// their caller. A texture-to-buffer copy is checked first with texture_copy_ok, then run by
// texture_copy_to_buffer, which writes the GL copy alone; buffer_readback brings the result into
// the program's memory.
void obj_retain(gpu_object* o) {
  if (o) o->refs.fetch_add(1, std::memory_order_relaxed);
}

// Exactly one caller can see the count go from 1 to 0, and that one deletes. The acquire-release
// order makes what other threads wrote before dropping their references visible to the destructor;
// a relaxed decrement would not.
void obj_release(gpu_object* o) {
  if (o && o->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

// The overloads forward to obj_release, so null is accepted here too.
void gpu_release(gpu_command_queue* o) { obj_release(o); }
void gpu_release(gpu_command_buffer* o) { obj_release(o); }
void gpu_release(gpu_library* o) { obj_release(o); }
void gpu_release(gpu_function* o) { obj_release(o); }
void gpu_release(gpu_render_pipeline* o) { obj_release(o); }
void gpu_release(gpu_depth_stencil_state* o) { obj_release(o); }
void gpu_release(gpu_sampler* o) { obj_release(o); }
void gpu_release(gpu_texture* o) { obj_release(o); }
void gpu_release(gpu_buffer* o) { obj_release(o); }
void gpu_release(gpu_drawable* o) { obj_release(o); }

// ---- textures -------------------------------------------------------------------
gpu_texture::~gpu_texture() {
  // The name is copied because the deferred function may run after this object is gone; capturing
  // the member would read freed memory.
  GLuint n = name;
  gl_defer([n] {
    // Goes before the delete: GL may give a deleted name to a new texture, and anything still kept
    // under the old number would then refer to the wrong image.
    fbo_forget(n);
    glDeleteTextures(1, &n);
  });
}

gpu_texture* gpu_device_new_texture(gpu_device*, const gpu_texture_desc& desc) {
  const bool ms = desc.type == gpu_texture_type::type_2d_multisample;
  const conv_format f = conv_pixel_format(desc.format);
  // A format with a zero internal format is refused, as are sides outside 1 to 16384. The sample
  // count must agree with the type: exactly 4 for multisample, exactly 1 otherwise.
  if (!f.internal || desc.width < 1 || desc.height < 1 || desc.width > 16384 || desc.height > 16384 ||
      desc.sample_count != (ms ? 4u : 1u)) {
    gpu_log("texture %ux%u with %u samples of format %u not made", desc.width, desc.height, desc.sample_count,
            static_cast<unsigned>(desc.format));
    return nullptr;
  }
  auto* t = new gpu_texture;
  t->desc = desc;
  t->target = ms ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
  gl_lock g;
  glGenTextures(1, &t->name);
  glBindTexture(t->target, t->name);
  const auto w = static_cast<GLsizei>(desc.width), h = static_cast<GLsizei>(desc.height);
  if (ms) {
    // Multisample textures have a single level and no sampler state, so the filter and wrap calls
    // of the other branch would be GL errors here.
    glTexImage2DMultisample(t->target, 4, f.internal, w, h, GL_TRUE);
  } else {
    // The null pointer reserves storage without filling it, so the texels are undefined until
    // something is uploaded or drawn.
    glTexImage2D(t->target, 0, static_cast<GLint>(f.internal), w, h, 0, f.format, f.type, nullptr);
    // Only level 0 exists. With GL's defaults, a mipmapped minifying filter and a high maximum
    // level, the texture would count as incomplete and could not be sampled properly.
    glTexParameteri(t->target, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(t->target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(t->target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(t->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(t->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(t->target, 0);
  return t;
}

static uint32_t pixel_bytes(const gpu_texture* t) { return conv_pixel_format(t->desc.format).bytes; }

// Shared gate for uploads, read-backs and buffer copies: multisample and depth textures are
// refused, and the region must be non-empty and lie within the texture. Rows must be a whole
// number of pixels, because GL takes the row length in pixels, and at least as long as the region
// is wide. For 4-byte pixels and a width of 10, 64 bytes per row passes, while 42 and 36 do not.
static bool region_ok(const gpu_texture* t, gpu_region r, size_t bytes_per_row, const char* what) {
  const uint32_t px = pixel_bytes(t);
  const bool ok = t->target == GL_TEXTURE_2D && t->desc.format != gpu_pixel_format::depth32_float &&
                  r.width > 0 && r.height > 0 && r.x + r.width <= t->desc.width &&
                  r.y + r.height <= t->desc.height && bytes_per_row % px == 0 && bytes_per_row >= r.width * px;
  if (!ok) gpu_log("%s of region %u,%u %ux%u (rows %zu bytes) refused", what, r.x, r.y, r.width, r.height,
                   bytes_per_row);
  return ok;
}

void gpu_texture_replace_region(gpu_texture* t, gpu_region r, const void* bytes, size_t bytes_per_row) {
  if (!region_ok(t, r, bytes_per_row, "texture upload")) return;
  const conv_format f = conv_pixel_format(t->desc.format);
  gl_lock g;
  glBindTexture(GL_TEXTURE_2D, t->name);
  // Lets the source rows be longer than the region: 64 bytes per row at 4 bytes a pixel gives a
  // row length of 16.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / f.bytes));
  glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(r.x), static_cast<GLint>(r.y),
                  static_cast<GLsizei>(r.width), static_cast<GLsizei>(r.height), f.format, f.type, bytes);
  // Row length is context state, so a value left behind would skew later uploads; 0 means rows as
  // wide as the region.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Reads a region of a colour texture into client memory or, with pack
// buffer bound, into that buffer at the given offset.
static void read_region(const gpu_texture* t, gpu_region r, void* out, size_t bytes_per_row) {
  const conv_format f = conv_pixel_format(t->desc.format);
  // Pixels are read through a framebuffer that has the texture as its colour image. It stays bound
  // for reading afterwards.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_for(t, nullptr));
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / f.bytes));
  glReadPixels(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
               static_cast<GLsizei>(r.height), f.format, f.type, out);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void gpu_texture_get_bytes(gpu_texture* t, void* out, size_t bytes_per_row, gpu_region r) {
  if (!region_ok(t, r, bytes_per_row, "texture read-back")) return;
  gl_lock g;
  // Relies on no pack buffer being bound, or GL would take the pointer as an offset;
  // texture_copy_to_buffer unbinds its own for this reason.
  read_region(t, r, out, bytes_per_row);
}

void texture_copy_to_buffer(const gpu_texture* t, gpu_region r, gpu_buffer* b, size_t offset,
                            size_t bytes_per_row) {
  // The empty range matters only when the GL buffer exists already: then nothing is uploaded. A
  // new one receives the full contents, so bytes outside the copied region are right as well.
  buffer_upload(b, 0, 0);  // makes the GL buffer
  glBindBuffer(GL_PIXEL_PACK_BUFFER, b->name);
  read_region(t, r, reinterpret_cast<void*>(offset), bytes_per_row);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

// The last row counts only its own pixels, not the padding after them. A 10 by 4 region of 4-byte
// pixels at 64 bytes per row takes 64 * 3 + 40 = 232 bytes. The height must be at least 1, which
// region_ok has established when texture_copy_ok calls this.
size_t texture_copy_size(const gpu_texture* t, gpu_region r, size_t bytes_per_row) {
  return bytes_per_row * (r.height - 1) + size_t{r.width} * pixel_bytes(t);
}

bool texture_copy_ok(const gpu_texture* t, gpu_region r, const gpu_buffer* b, size_t offset,
                     size_t bytes_per_row) {
  if (!region_ok(t, r, bytes_per_row, "copy to buffer")) return false;
  if (offset % 4 || offset + texture_copy_size(t, r, bytes_per_row) > b->length) {
    gpu_log("copy to buffer of %zu bytes at offset %zu refused: it does not fit", b->length, offset);
    return false;
  }
  return true;
}

uint32_t gpu_texture_width(const gpu_texture* t) { return t->desc.width; }
uint32_t gpu_texture_height(const gpu_texture* t) { return t->desc.height; }
gpu_pixel_format gpu_texture_pixel_format(const gpu_texture* t) { return t->desc.format; }
uint32_t gpu_texture_sample_count(const gpu_texture* t) { return t->desc.sample_count; }
gpu_storage_mode gpu_texture_storage_mode(const gpu_texture* t) { return t->desc.storage; }

// ---- buffers ---------------------------------------------------------------------
// A buffer's contents live in memory the program writes; the GL copy is
// brought up to date, for the ranges the draws read, when a command buffer
// is committed, and copied back where a blit wrote it once that completed.
gpu_buffer::~gpu_buffer() {
  GLuint n = name, t0 = tbo[0], t1 = tbo[1], t2 = tbo[2];
  gl_defer([n, t0, t1, t2] {
    // Names still zero, as when the buffer was never uploaded, are ignored by the GL delete calls.
    const GLuint tex[3] = {t0, t1, t2};
    glDeleteTextures(3, tex);
    glDeleteBuffers(1, &n);
  });
}

gpu_buffer* gpu_device_new_buffer(gpu_device*, size_t length, const void* bytes) {
  // Accepts 1 byte up to and including 1 GiB.
  if (length == 0 || length > (size_t{1} << 30)) {
    gpu_log("buffer of %zu bytes not made", length);
    return nullptr;
  }
  auto* b = new gpu_buffer;
  // The array starts uninitialised, so one of the two branches below must fill it. No GL object is
  // made yet; the first buffer_upload does that, which is why no lock is taken here.
  b->bytes.reset(new uint8_t[length]);
  b->length = length;
  if (bytes)
    memcpy(b->bytes.get(), bytes, length);
  else
    memset(b->bytes.get(), 0, length);
  return b;
}

// Brings bytes lo up to but not including hi of the GL copy up to date. The first call ignores the
// range and sends the whole buffer, since the new GL buffer has no earlier contents to keep.
void buffer_upload(gpu_buffer* b, size_t lo, size_t hi) {
  if (!b->name) {
    glGenBuffers(1, &b->name);
    glGenTextures(3, b->tbo);
    // The copy binding points serve no draw state, so using them here and in buffer_readback
    // leaves the vertex, index and uniform bindings alone.
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b->length), b->bytes.get(), GL_DYNAMIC_DRAW);
  } else if (hi > lo) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(lo), static_cast<GLsizeiptr>(hi - lo),
                    b->bytes.get() + lo);
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

// Overwrites the program's bytes in the range with the GL copy, so writes made there since the
// last upload are lost. The GL buffer must exist already, and the call waits for GL commands still
// writing to it.
void buffer_readback(gpu_buffer* b, size_t lo, size_t hi) {
  glBindBuffer(GL_COPY_READ_BUFFER, b->name);
  glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(lo), static_cast<GLsizeiptr>(hi - lo),
                     b->bytes.get() + lo);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

// Hands out the live storage, not a copy. Writes through it reach GL only when a later
// buffer_upload covers them, and the pointer lasts no longer than the buffer.
void* gpu_buffer_contents(gpu_buffer* b) { return b->bytes.get(); }
size_t gpu_buffer_length(const gpu_buffer* b) { return b->length; }

// ---- samplers and depth states -------------------------------------------------------
gpu_sampler::~gpu_sampler() {
  GLuint n = name;
  gl_defer([n] { glDeleteSamplers(1, &n); });
}

gpu_sampler* gpu_device_new_sampler(gpu_device*, const gpu_sampler_desc& desc) {
  // No mipmap filters are offered, in keeping with textures that have just level 0. A filter other
  // than linear becomes nearest, and an address mode other than repeat clamps to the edge.
  auto filter = [](gpu_filter f) { return static_cast<GLint>(f == gpu_filter::linear ? GL_LINEAR : GL_NEAREST); };
  auto wrap = [](gpu_address_mode a) {
    return static_cast<GLint>(a == gpu_address_mode::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  };
  auto* s = new gpu_sampler;
  gl_lock g;
  glGenSamplers(1, &s->name);
  glSamplerParameteri(s->name, GL_TEXTURE_MIN_FILTER, filter(desc.min_filter));
  glSamplerParameteri(s->name, GL_TEXTURE_MAG_FILTER, filter(desc.mag_filter));
  glSamplerParameteri(s->name, GL_TEXTURE_WRAP_S, wrap(desc.s_address));
  glSamplerParameteri(s->name, GL_TEXTURE_WRAP_T, wrap(desc.t_address));
  return s;
}

gpu_depth_stencil_state* gpu_device_new_depth_stencil_state(gpu_device*, const gpu_depth_stencil_desc& desc) {
  // Indexed by the numeric value of the compare function, so the order here must match that enum.
  // The mask keeps the index within the eight entries.
  static const GLenum funcs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  auto* s = new gpu_depth_stencil_state;
  s->func = funcs[static_cast<uint32_t>(desc.compare) & 7];
  s->write = desc.depth_write;
  return s;
}
