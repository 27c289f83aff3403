// Command queues, command buffers and the recording side of the encoders.
// Recording touches no GL: a command buffer's commands run when it is
// committed (execute.cpp).
#include <algorithm>
#include <cstring>

#include "platform/gpu/gl_internal.h"

namespace {

// Encoder calls are checked, retain the objects they name and append a cmd to the command buffer's
// list; draws also note the buffer ranges to upload, and blits those to read back. Commit ends an
// open encoder, runs the list under the GL lock, queues the buffer for completion and presents its
// drawables after the lock is released. At most one encoder is open at a time, and a new one needs
// an uncommitted buffer. The queue's live count goes up when a buffer is made and down when it is
// retired or dropped uncommitted.
void hold(gpu_command_buffer* cb, gpu_object* o) {
  if (!o) return;
  obj_retain(o);
  cb->held.push_back(o);
}

void push(gpu_command_buffer* cb, const cmd& c) { cb->cmds.push_back(c); }

// Clears the whole command first, so what an op does not set reads as zero. The index is narrowed
// to 16 bits, so callers check it with usable beforehand.
cmd make(cmd_op op, uint32_t stage = 0, uint32_t index = 0) {
  cmd c;
  memset(&c, 0, sizeof c);
  c.op = op;
  c.stage = static_cast<uint8_t>(stage);
  c.index = static_cast<uint16_t>(index);
  return c;
}

// Widens the range of a buffer that the commit brings up to date.
void note_range(std::vector<buffer_range>* list, gpu_buffer* b, size_t lo, size_t hi) {
  // Clamped to the buffer's length: a range that starts at or past the end becomes empty and is
  // dropped.
  hi = std::min(hi, b->length);
  if (lo >= hi) return;
  for (buffer_range& r : *list)
    if (r.buf == b) {
      // There is one entry per buffer, so gaps are included: 0..64 joined with 256..320 becomes
      // 0..320.
      r.lo = std::min(r.lo, lo);
      r.hi = std::max(r.hi, hi);
      return;
    }
  list->push_back({b, lo, hi});
}

// A null or ended encoder is turned down silently, a too large index with a log line. The limit
// itself is a valid index.
bool usable(const gpu_render_encoder* e, uint32_t index, const char* what) {
  if (!e || !e->open) return false;
  if (index > gpu_max_buffer_index) {
    gpu_log("%s at index %u ignored (at most %u)", what, index, gpu_max_buffer_index);
    return false;
  }
  return true;
}

// Copies the bytes into the command buffer's arena, so the caller may reuse its memory at once.
void set_bytes(gpu_render_encoder* e, gpu_stage stage, const void* bytes, size_t length, uint32_t index) {
  if (!usable(e, index, "bytes")) return;
  gpu_command_buffer* cb = e->cb;
  const size_t align = cb->queue->dev->bytes_align;
  // Rounds the arena's size up to the alignment: with 100 bytes used and an alignment of 256, the
  // new bytes start at 256.
  const size_t off = (cb->arena.size() + align - 1) / align * align;
  cb->arena.resize(off + length);
  if (length) memcpy(cb->arena.data() + off, bytes, length);
  cmd c = make(op_bytes, static_cast<uint32_t>(stage), index);
  // Stored as an offset, not a pointer, because a later resize may move the arena.
  c.bytes = {off, length};
  push(cb, c);
  // The slot counts as set but has no buffer, so a draw notes no upload range for it.
  e->bind[static_cast<int>(stage)][index] = {nullptr, 0, true};
}

void set_buffer(gpu_render_encoder* e, gpu_stage stage, gpu_buffer* b, size_t offset, uint32_t index) {
  if (!usable(e, index, "buffer")) return;
  // A null buffer is allowed: nothing is retained, but the command is still recorded and the slot
  // is marked unset.
  hold(e->cb, b);
  cmd c = make(op_buffer, static_cast<uint32_t>(stage), index);
  c.buffer = {b, offset};
  push(e->cb, c);
  e->bind[static_cast<int>(stage)][index] = {b, offset, b != nullptr};
}

// A pass may have colour only or depth only. The tests run in order and the first that fails gives
// the logged reason; a resolve texture needs a multisample colour attachment of the same size and
// format and must itself have one sample.
bool pass_ok(const gpu_render_pass_desc& p) {
  const gpu_texture *c = p.color.texture, *d = p.depth.texture, *r = p.color.resolve_texture;
  const gpu_texture* any = c ? c : d;
  const char* why = nullptr;
  if (!any)
    why = "no attachment";
  else if (c && c->desc.format == gpu_pixel_format::depth32_float)
    why = "a depth texture as colour attachment";
  else if (d && d->desc.format != gpu_pixel_format::depth32_float)
    why = "a colour texture as depth attachment";
  else if ((c && !(c->desc.usage & gpu_texture_usage_render_target)) ||
           (d && !(d->desc.usage & gpu_texture_usage_render_target)))
    why = "an attachment without render-target usage";
  else if (c && d && (c->desc.width != d->desc.width || c->desc.height != d->desc.height ||
                      c->desc.sample_count != d->desc.sample_count))
    why = "colour and depth attachments of different sizes or sample counts";
  else if (r && (!c || r->desc.sample_count != 1 || c->desc.sample_count == 1 ||
                 r->desc.width != c->desc.width || r->desc.height != c->desc.height ||
                 r->desc.format != c->desc.format))
    why = "a resolve texture that does not match its multisample attachment";
  else if (!r && c && (p.color.store == gpu_store_action::multisample_resolve ||
                       p.color.store == gpu_store_action::store_and_multisample_resolve))
    why = "a resolve store action without a resolve texture";
  if (why) gpu_log("render pass refused: %s", why);
  return !why;
}

// Metal's validation of a draw: the pipeline must match the pass.
bool draw_ok(const gpu_render_encoder* e, const gpu_render_pipeline* p) {
  const char* why = nullptr;
  if (!p)
    why = "no pipeline set";
  else if (p->desc.sample_count != e->samples)
    why = "pipeline and pass sample counts differ";
  else if (p->desc.color.format != e->color)
    why = "pipeline and pass colour formats differ";
  else if (p->desc.depth_format != e->depth)
    why = "pipeline and pass depth formats differ";
  if (why) {
    static std::atomic<int> told{0};
    // The counter is shared by all encoders, so only the first eight skipped draws of the process
    // are logged.
    if (told++ < 8) gpu_log("draw skipped: %s", why);
  }
  return !why;
}

}  // namespace

// ---- queues and command buffers ----------------------------------------------------
gpu_command_queue* gpu_device_new_command_queue(gpu_device* dev, uint32_t max_command_buffers) {
  auto* q = new gpu_command_queue;
  q->dev = dev;
  // Zero asks for the default of 64.
  q->max = max_command_buffers ? max_command_buffers : 64;
  return q;
}

// Gives back one place in the queue and wakes waiting callers. It must run once per command
// buffer: from completion_retire for a committed one, from the destructor for one never committed.
void queue_retired(gpu_command_queue* q) {
  std::lock_guard<std::mutex> lk(q->m);
  q->live--;
  q->cv.notify_all();
}

// Blocks while the queue has its maximum of live buffers: with 64, the 65th call waits until one
// is retired or dropped uncommitted. A thread that holds every place with uncommitted buffers
// would wait on itself.
gpu_command_buffer* gpu_command_queue_command_buffer(gpu_command_queue* q) {
  {
    std::unique_lock<std::mutex> lk(q->m);
    q->cv.wait(lk, [q] { return q->live < q->max; });
    q->live++;
  }
  auto* cb = new gpu_command_buffer;
  // Keeps the queue alive until the command buffer is destroyed, as both ways of giving back the
  // place use it.
  obj_retain(q);
  cb->queue = q;
  cb->render.cb = cb;
  cb->blit.cb = cb;
  return cb;
}

gpu_command_buffer::~gpu_command_buffer() {
  // A committed buffer already gave its place back in completion_retire; doing it here too would
  // count it twice.
  if (status.load() == gpu_command_buffer_status::not_enqueued) queue_retired(queue);
  for (gpu_object* o : held) obj_release(o);
  // Comes last because queue_retired above still needs the queue.
  obj_release(queue);
}

// True only before commit and with both encoders closed, so commands of different passes and blits
// cannot interleave in the list.
static bool recording(gpu_command_buffer* cb, const char* what) {
  const bool ok = cb->status.load() == gpu_command_buffer_status::not_enqueued && !cb->render.open &&
                  !cb->blit.open;
  if (!ok) gpu_log("%s refused: the command buffer was committed or has an open encoder", what);
  return ok;
}

gpu_render_encoder* gpu_command_buffer_render_encoder(gpu_command_buffer* cb, const gpu_render_pass_desc& pass) {
  if (!recording(cb, "render encoder") || !pass_ok(pass)) return nullptr;
  // The encoder is part of the command buffer and is reused for each pass. The reset below forgets
  // the last pass's pipeline and bindings, so a new pass must set its own.
  gpu_render_encoder* e = &cb->render;
  *e = gpu_render_encoder{};
  e->cb = cb;
  e->open = true;
  const gpu_texture* any = pass.color.texture ? pass.color.texture : pass.depth.texture;
  // Either attachment will do: pass_ok has made sure that colour and depth agree.
  e->samples = any->desc.sample_count;
  e->color = pass.color.texture ? pass.color.texture->desc.format : gpu_pixel_format::invalid;
  e->depth = pass.depth.texture ? pass.depth.texture->desc.format : gpu_pixel_format::invalid;
  hold(cb, pass.color.texture);
  hold(cb, pass.color.resolve_texture);
  hold(cb, pass.depth.texture);
  cmd c = make(op_pass_begin);
  // The command names the pass by its place in cb->passes, where the store action can still be
  // changed while the encoder is open.
  c.pass = e->pass = static_cast<uint32_t>(cb->passes.size());
  cb->passes.push_back(pass);
  push(cb, c);
  return e;
}

// Only notes the drawable; it is shown during commit. Encoders must be ended first, or the call is
// refused.
void gpu_command_buffer_present_drawable(gpu_command_buffer* cb, gpu_drawable* d) {
  if (!d || !recording(cb, "present")) return;
  hold(cb, d);
  cb->presents.push_back(d);
}

void gpu_command_buffer_add_completed_handler(gpu_command_buffer* cb, gpu_completed_fn fn, void* user) {
  if (cb->status.load() == gpu_command_buffer_status::not_enqueued)
    cb->handlers.push_back({fn, user});
  else
    gpu_log("completed handler added after commit ignored");
}

void gpu_command_buffer_commit(gpu_command_buffer* cb) {
  if (cb->status.load() != gpu_command_buffer_status::not_enqueued) {
    gpu_log("command buffer committed twice");
    return;
  }
  // An encoder left open is ended here, so that the list has the pass-end command before it runs.
  if (cb->render.open) gpu_render_end_encoding(&cb->render);
  if (cb->blit.open) gpu_blit_end_encoding(&cb->blit);
  cb->status = gpu_command_buffer_status::committed;
  // Kept in a local because a buffer with nothing to present can be retired once the lock is
  // released, and the completion thread then clears its presents.
  const bool shows = !cb->presents.empty();
  // Must be set before completion_add makes the buffer visible to the completion thread. Retiring
  // stops at a presenting buffer, which keeps its presents intact for the loop below.
  cb->presenting = shows;
  {
    gl_lock g;
    // Running and queueing happen under one hold of the lock, so the pending list has the order in
    // which the commands ran.
    cb_execute(cb);
    completion_add(cb);
    // Retires earlier buffers that are already done, without waiting for the completion thread's
    // next turn.
    completion_retire(nullptr);
  }
  if (!shows) return;
  for (gpu_drawable* d : cb->presents) layer_present(d);
  // Clears the presenting mark and wakes the completion thread; until then neither this buffer nor
  // those committed after it can be retired.
  completion_presented(cb);
}

// Returns once the buffer is retired and its blit results are in place; its completed handlers may
// still be waiting to run on the completion thread.
void gpu_command_buffer_wait_until_completed(gpu_command_buffer* cb) { completion_wait(cb); }

gpu_command_buffer_status gpu_command_buffer_get_status(const gpu_command_buffer* cb) { return cb->status.load(); }

// ---- render encoder -----------------------------------------------------------------
void gpu_render_set_pipeline(gpu_render_encoder* e, gpu_render_pipeline* p) {
  if (!e || !e->open) return;
  hold(e->cb, p);
  cmd c = make(op_pipeline);
  c.pipeline = p;
  push(e->cb, c);
  // Also kept in the encoder, because each draw needs it while recording, for its checks and its
  // upload ranges.
  e->pipeline = p;
}

void gpu_render_set_depth_stencil_state(gpu_render_encoder* e, gpu_depth_stencil_state* s) {
  if (!e || !e->open) return;
  hold(e->cb, s);
  cmd c = make(op_depth_state);
  c.depth = s;
  push(e->cb, c);
}

void gpu_render_set_depth_clip_mode(gpu_render_encoder* e, gpu_depth_clip_mode mode) {
  if (!e || !e->open) return;
  cmd c = make(op_clip_mode);
  c.clamp = mode == gpu_depth_clip_mode::clamp;
  push(e->cb, c);
}

void gpu_render_set_viewport(gpu_render_encoder* e, gpu_viewport v) {
  if (!e || !e->open) return;
  cmd c = make(op_viewport);
  c.viewport = v;
  push(e->cb, c);
}

void gpu_render_set_scissor(gpu_render_encoder* e, gpu_scissor_rect r) {
  if (!e || !e->open) return;
  cmd c = make(op_scissor);
  c.scissor = r;
  push(e->cb, c);
}

void gpu_render_set_vertex_bytes(gpu_render_encoder* e, const void* bytes, size_t length, uint32_t index) {
  set_bytes(e, gpu_stage::vertex, bytes, length, index);
}
void gpu_render_set_fragment_bytes(gpu_render_encoder* e, const void* bytes, size_t length, uint32_t index) {
  set_bytes(e, gpu_stage::fragment, bytes, length, index);
}
void gpu_render_set_vertex_buffer(gpu_render_encoder* e, gpu_buffer* b, size_t offset, uint32_t index) {
  set_buffer(e, gpu_stage::vertex, b, offset, index);
}
void gpu_render_set_fragment_buffer(gpu_render_encoder* e, gpu_buffer* b, size_t offset, uint32_t index) {
  set_buffer(e, gpu_stage::fragment, b, offset, index);
}

void gpu_render_set_fragment_texture(gpu_render_encoder* e, gpu_texture* t, uint32_t index) {
  // Textures and samplers share the limit of the buffer indices.
  if (!usable(e, index, "texture")) return;
  hold(e->cb, t);
  cmd c = make(op_texture, 0, index);
  c.texture = t;
  push(e->cb, c);
}

void gpu_render_set_fragment_sampler(gpu_render_encoder* e, gpu_sampler* s, uint32_t index) {
  if (!usable(e, index, "sampler")) return;
  hold(e->cb, s);
  cmd c = make(op_sampler, 0, index);
  c.sampler = s;
  push(e->cb, c);
}

// Notes the buffer ranges this draw reads before recording it. That happens here because only a
// draw settles both pipeline and bindings; a buffer replaced before any draw costs no upload. A
// draw of no vertices records nothing.
void gpu_render_draw_primitives(gpu_render_encoder* e, gpu_primitive type, uint32_t vertex_start,
                                uint32_t vertex_count) {
  if (!e || !e->open || vertex_count == 0 || !draw_ok(e, e->pipeline)) return;
  const gpu_render_pipeline* p = e->pipeline;
  std::vector<buffer_range>* up = &e->cb->uploads;
  for (uint32_t a = 0; a < gpu_max_vertex_attributes; a++) {
    if (!(p->attribute_mask & (1u << a))) continue;
    const uint32_t bi = p->vd.attributes[a].buffer_index;
    const auto& s = e->bind[0][bi];
    const size_t stride = p->vd.strides[bi];
    // With offset 64, stride 16, start 10 and count 3 the range is 224..272. Slots filled by
    // set_bytes have no buffer and are passed over.
    if (s.buf) note_range(up, s.buf, s.offset + vertex_start * stride, s.offset + (vertex_start + vertex_count) * stride);
  }
  for (const gl_block& b : p->prog->blocks) {
    const auto& s = e->bind[static_cast<int>(b.stage)][b.index];
    if (s.buf) note_range(up, s.buf, s.offset, s.offset + static_cast<size_t>(b.size));
  }
  for (const gl_table& t : p->prog->tables) {
    const auto& s = e->bind[static_cast<int>(t.stage)][t.index];
    // A block's range ends after its size, but a table's runs to the end of the buffer.
    if (s.buf) note_range(up, s.buf, s.offset, s.buf->length);
  }
  cmd c = make(op_draw);
  c.draw = {static_cast<uint32_t>(type), vertex_start, vertex_count};
  push(e->cb, c);
}

// Edits the stored pass rather than adding a command, so it holds for the whole pass, including
// draws already recorded. It must come before the encoder is ended.
void gpu_render_set_color_store_action(gpu_render_encoder* e, gpu_store_action action) {
  if (!e || !e->open) return;
  gpu_render_pass_desc& p = e->cb->passes[e->pass];
  const bool resolves = action == gpu_store_action::multisample_resolve ||
                        action == gpu_store_action::store_and_multisample_resolve;
  if (resolves && !p.color.resolve_texture) {
    gpu_log("store action refused: a resolve without a resolve texture");
    return;
  }
  p.color.store = action;
}

void gpu_render_end_encoding(gpu_render_encoder* e) {
  // Ending twice is harmless: the second call finds the encoder closed and adds no second
  // pass-end.
  if (!e || !e->open) return;
  cmd c = make(op_pass_end);
  c.pass = e->pass;
  push(e->cb, c);
  e->open = false;
}

// ---- blit encoder -------------------------------------------------------------------
gpu_blit_encoder* gpu_command_buffer_blit_encoder(gpu_command_buffer* cb) {
  if (!recording(cb, "blit encoder")) return nullptr;
  cb->blit.open = true;
  return &cb->blit;
}

void gpu_blit_copy_texture_to_buffer(gpu_blit_encoder* e, gpu_texture* t, gpu_region r, gpu_buffer* b,
                                     size_t offset, size_t bytes_per_row) {
  if (!e || !e->open || !texture_copy_ok(t, r, b, offset, bytes_per_row)) return;
  hold(e->cb, t);
  hold(e->cb, b);
  cmd c = make(op_copy_to_buffer);
  c.copy = {t, r, b, offset, bytes_per_row};
  push(e->cb, c);
  // When the command buffer is retired, completion_retire copies this range back into the buffer's
  // contents; until then the result is not there to read.
  note_range(&e->cb->readbacks, b, offset, offset + texture_copy_size(t, r, bytes_per_row));
}

void gpu_blit_end_encoding(gpu_blit_encoder* e) {
  // Each copy is a complete command, so no end command is needed; closing just lets the next
  // encoder open.
  if (e) e->open = false;
}
