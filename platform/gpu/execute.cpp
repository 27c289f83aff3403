// Runs a committed command buffer's commands on the GL context, under the
// layer's lock, keeping a small cache of GL state for the run.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/gl_internal.h"

namespace {

// Replays the recorded commands of one command buffer in order, turning them into GL calls. Most
// state-setting commands only write to the replay struct; a draw then has apply compare that
// wanted state with what GL was last given and send the differences. cb_execute prepares the
// cache, uploads buffer contents and inline bytes before the first command, and ends with a fence
// and a flush. The cache is right only while each GL change is recorded beside its call, so code
// here that sets cached GL state another way must also mark the matching field as unknown, as
// pass_begin does after a clear.
constexpr GLenum table_formats[3] = {GL_RGBA32F, GL_RGBA32I, GL_RGBA32UI};

struct slot {
  GLuint buf;
  size_t off, len;
  gpu_buffer* src;  // null: inline bytes in the stream
  bool set;
};
// Holds the buffer as well as the layout, because glVertexAttribPointer captures the buffer bound
// to GL_ARRAY_BUFFER at the call.
struct attrib_sig {
  GLuint buf;
  size_t off;
  GLsizei stride;
  GLint comps;
  bool operator==(const attrib_sig&) const = default;
};
struct range_sig {
  GLuint buf;
  size_t off, len;
  bool operator==(const range_sig&) const = default;
};

struct replay {
  gpu_device* dev;
  // the encoder's state
  uint32_t w, h;
  const gpu_render_pipeline* pipe;
  const gpu_depth_stencil_state* depth;
  bool clamp;
  // The first index is the stage, 0 for vertex and 1 for fragment, matching gpu_stage.
  slot bind[2][gpu_max_buffer_index + 1];
  const gpu_texture* tex[gpu_max_texture_index + 1];
  const gpu_sampler* samp[gpu_max_texture_index + 1];
  uint32_t samples;     // of the pass's attachments
  GLfloat scissor[4];  // x0, y0, x1, y1 in pixels, top-left origin
  // what GL holds now
  GLuint program;
  // The pipeline whose blending, write mask and alpha to coverage GL holds; null makes the next
  // draw send them again.
  const gpu_render_pipeline* fixed;
  const gpu_depth_stencil_state* depth_set;
  // Needed because null is a real value of depth_set: it stands for no depth state, which means
  // compare always without writes.
  bool depth_known;
  int clamp_set;
  uint32_t attribs_on;
  attrib_sig attr[gpu_max_vertex_attributes];
  // Indexed by binding point: vertex index 3 is entry 3, fragment index 3 is entry 16 + 3 = 19.
  range_sig ubo[2 * (gpu_max_buffer_index + 1)];
  range_sig tbo[2 * (gpu_max_buffer_index + 1)];
  GLuint unit[gpu_max_texture_index + 1];
  GLuint sampler[gpu_max_texture_index + 1];
  // Uniform values belong to a program object, so the rectangle alone would not tell whether the
  // current program has it.
  GLuint scissor_prog;  // the program whose scissor uniform holds scissor_set
  GLfloat scissor_set[4];
};

// Returns false so that a failed check can return it directly. The counter is shared by every
// reason and every run, so after eight messages in the process later skipped draws are silent.
bool complain(const char* what, uint32_t index) {
  static std::atomic<int> told{0};
  if (told++ < 8) gpu_log("draw skipped: %s at index %u", what, index);
  return false;
}

GLenum blend_factor(gpu_blend_factor f) {
  switch (f) {
    case gpu_blend_factor::zero: return GL_ZERO;
    case gpu_blend_factor::one: return GL_ONE;
    case gpu_blend_factor::source_color: return GL_SRC_COLOR;
    case gpu_blend_factor::one_minus_source_color: return GL_ONE_MINUS_SRC_COLOR;
    case gpu_blend_factor::source_alpha: return GL_SRC_ALPHA;
    case gpu_blend_factor::one_minus_source_alpha: return GL_ONE_MINUS_SRC_ALPHA;
    case gpu_blend_factor::destination_color: return GL_DST_COLOR;
    case gpu_blend_factor::one_minus_destination_color: return GL_ONE_MINUS_DST_COLOR;
    case gpu_blend_factor::destination_alpha: return GL_DST_ALPHA;
    case gpu_blend_factor::one_minus_destination_alpha: return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

void apply_fixed(const gpu_render_pipeline* p) {
  const gpu_color_attachment_desc& c = p->desc.color;
  if (c.blending) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(blend_factor(c.source_rgb), blend_factor(c.destination_rgb),
                        blend_factor(c.source_alpha), blend_factor(c.destination_alpha));
  } else {
    glDisable(GL_BLEND);
  }
  const uint32_t m = c.write_mask;
  // The mask bits are red 8, green 4, blue 2 and alpha 1, so a mask of 14 writes colour and leaves
  // alpha alone.
  glColorMask(m & gpu_color_write_red ? GL_TRUE : GL_FALSE, m & gpu_color_write_green ? GL_TRUE : GL_FALSE,
              m & gpu_color_write_blue ? GL_TRUE : GL_FALSE, m & gpu_color_write_alpha ? GL_TRUE : GL_FALSE);
  if (p->desc.alpha_to_coverage)
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
}

// Returning early on a missing buffer leaves the cache true, since each attribute is recorded as
// soon as it is sent.
bool apply_attributes(replay& r, const gpu_render_pipeline* p) {
  for (uint32_t a = 0; a < gpu_max_vertex_attributes; a++) {
    const uint32_t bit = 1u << a;
    if (!(p->attribute_mask & bit)) {
      if (r.attribs_on & bit) glDisableVertexAttribArray(a);
      r.attribs_on &= ~bit;
      continue;
    }
    const gpu_vertex_attribute& at = p->vd.attributes[a];
    const slot& s = r.bind[0][at.buffer_index];
    if (!s.set) return complain("no vertex buffer", at.buffer_index);
    // The format's enum value doubles as the component count: float3 is 3.
    const attrib_sig sig = {s.buf, s.off + at.offset, static_cast<GLsizei>(p->vd.strides[at.buffer_index]),
                            static_cast<GLint>(at.format)};
    if (!(r.attribs_on & bit)) glEnableVertexAttribArray(a);
    r.attribs_on |= bit;
    if (!(sig == r.attr[a])) {
      glBindBuffer(GL_ARRAY_BUFFER, sig.buf);
      glVertexAttribPointer(a, sig.comps, GL_FLOAT, GL_FALSE, sig.stride, reinterpret_cast<const void*>(sig.off));
      r.attr[a] = sig;
    }
  }
  return true;
}

bool apply_blocks(replay& r, const gl_program* g) {
  for (const gl_block& b : g->blocks) {
    const int st = static_cast<int>(b.stage);
    const auto size = static_cast<size_t>(b.size);
    // The zero buffer and the room after the inline bytes are both gl_max_block long, so a larger
    // block could read past either one.
    if (size > gl_max_block) return complain("uniform block too large", b.index);
    const slot zero = {r.dev->zeros, 0, gl_max_block, nullptr, true};
    const slot& s = r.bind[st][b.index].set ? r.bind[st][b.index] : zero;
    // Inline bytes have no src and skip this test: the stream keeps gl_max_block bytes of room
    // after them. With 100 inline bytes, a 65536-byte block at offset 80 ends at 65616, inside the
    // 65636 allocated.
    if (s.src && s.off + size > s.src->length) return complain("uniform buffer too short", b.index);
    // GL refuses a uniform range whose offset is not a multiple of its alignment; with an
    // alignment of 16, offset 24 is turned down.
    if (s.off % r.dev->bytes_align) return complain("uniform buffer offset not aligned", b.index);
    const GLuint binding = (b.stage == gpu_stage::fragment ? gl_fragment_block_base : 0) + b.index;
    const range_sig sig = {s.buf, s.off, size};
    if (!(sig == r.ubo[binding])) {
      glBindBufferRange(GL_UNIFORM_BUFFER, binding, s.buf, static_cast<GLintptr>(s.off),
                        static_cast<GLsizeiptr>(size));
      r.ubo[binding] = sig;
    }
  }
  return true;
}

bool apply_tables(replay& r, const gl_program* g) {
  for (const gl_table& t : g->tables) {
    const slot& s = r.bind[static_cast<int>(t.stage)][t.index];
    const GLuint unit = t.unit - gl_table_unit_base;
    if (!s.set) {
      // The entry starts as unknown, with a non-zero buf, so the first draw also unbinds whatever
      // an earlier run left on this unit.
      if (r.tbo[unit].buf) {
        glActiveTexture(GL_TEXTURE0 + t.unit);
        glBindTexture(GL_TEXTURE_BUFFER, 0);
        r.tbo[unit] = {};
      }
      continue;
    }
    // A texel is four 32-bit values, 16 bytes, and a partial one at the end is dropped: 40 bytes
    // give a length of 32.
    const size_t len = s.len / 16 * 16;
    // A 40-byte buffer bound at offset 0 is not whole, as 32 differs from 40, and so needs range
    // support. Inline bytes always need it.
    const bool whole = s.src && s.off == 0 && len == s.src->length;
    if (!whole && (!r.dev->has_tbo_range || s.off % r.dev->bytes_align)) return complain("table offset", t.index);
    const range_sig sig = {s.buf, s.off, len};
    if (sig == r.tbo[unit]) continue;
    glActiveTexture(GL_TEXTURE0 + t.unit);
    // The view must be bound first, because the glTexBuffer calls act on the texture bound to the
    // active unit.
    glBindTexture(GL_TEXTURE_BUFFER, s.src ? s.src->tbo[t.kind] : r.dev->stream_tbo[t.kind]);
    if (whole)
      glTexBuffer(GL_TEXTURE_BUFFER, table_formats[t.kind], s.buf);
    else
      glTexBufferRange(GL_TEXTURE_BUFFER, table_formats[t.kind], s.buf, static_cast<GLintptr>(s.off),
                       static_cast<GLsizeiptr>(len));
    r.tbo[unit] = sig;
  }
  return true;
}

void apply_textures(replay& r, const gl_program* g) {
  for (uint32_t i = 0; i <= gpu_max_texture_index; i++) {
    if (!(g->texture_mask & (1u << i))) continue;
    const gpu_texture* t = r.tex[i];
    if (r.unit[i] != (t ? t->name : 0)) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(t ? t->target : GL_TEXTURE_2D, t ? t->name : 0);
      r.unit[i] = t ? t->name : 0;
    }
    // With sampler 0 the unit falls back to the texture's own sampling parameters.
    const GLuint s = r.samp[i] ? r.samp[i]->name : 0;
    if (r.sampler[i] != s) {
      glBindSampler(i, s);
      r.sampler[i] = s;
    }
  }
}

// Brings GL to the wanted state for one draw; false means the draw must be skipped. State sent
// before a failure stays recorded, so the next draw can build on it.
bool apply(replay& r) {
  const gpu_render_pipeline* p = r.pipe;
  const gl_program* g = p->prog.get();
  // On a 1280 by 720 target, a scissor ending at y 700 is partial, while one covering 0, 0 to
  // 1280, 720 is not.
  const bool partial = r.scissor[0] > 0 || r.scissor[1] > 0 || r.scissor[2] < GLfloat(r.w) || r.scissor[3] < GLfloat(r.h);
  if (r.samples > 1 && partial)
    if (const gl_program* cut = program_cut(p->prog.get())) g = cut;
  if (r.program != g->name) {
    glUseProgram(g->name);
    r.program = g->name;
  }
  if (r.fixed != p) {
    apply_fixed(p);
    r.fixed = p;
  }
  if (!r.depth_known || r.depth_set != r.depth) {
    glDepthFunc(r.depth ? r.depth->func : GL_ALWAYS);
    glDepthMask(r.depth && r.depth->write ? GL_TRUE : GL_FALSE);
    r.depth_set = r.depth;
    r.depth_known = true;
  }
  if (r.clamp_set != static_cast<int>(r.clamp)) {
    r.clamp ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP);
    r.clamp_set = r.clamp;
  }
  // This comes after glUseProgram because glUniform4fv writes to the current program. A location
  // of -1 means the program has no such uniform.
  if (g->scissor_loc >= 0 && (r.scissor_prog != g->name || memcmp(r.scissor_set, r.scissor, sizeof r.scissor))) {
    glUniform4fv(g->scissor_loc, 1, r.scissor);
    r.scissor_prog = g->name;
    memcpy(r.scissor_set, r.scissor, sizeof r.scissor);
  }
  if (!apply_attributes(r, p) || !apply_blocks(r, g) || !apply_tables(r, g)) return false;
  apply_textures(r, g);
  return true;
}

// At least one of the two attachments must be set, since the size and sample count are read from
// it. The wanted state is reset for the new encoder, but the cache stays, as GL state carries over
// between passes.
void pass_begin(replay& r, const gpu_render_pass_desc& p) {
  const gpu_texture *c = p.color.texture, *d = p.depth.texture;
  const gpu_texture* any = c ? c : d;
  r.w = any->desc.width;
  r.h = any->desc.height;
  r.samples = any->desc.sample_count;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_for(c, d));
  // Clears obey the scissor test, so a rectangle left by an earlier pass would limit them.
  glDisable(GL_SCISSOR_TEST);
  if (c && p.color.load == gpu_load_action::clear) {
    const GLfloat col[4] = {static_cast<GLfloat>(p.color.clear_color.red), static_cast<GLfloat>(p.color.clear_color.green),
                            static_cast<GLfloat>(p.color.clear_color.blue), static_cast<GLfloat>(p.color.clear_color.alpha)};
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearBufferfv(GL_COLOR, 0, col);
    // The clear opened the write mask behind the cache; without this, a pipeline used before the
    // clear would be taken as still applied.
    r.fixed = nullptr;
  }
  if (d && p.depth.load == gpu_load_action::clear) {
    const GLfloat z = static_cast<GLfloat>(p.depth.clear_depth);
    glDepthMask(GL_TRUE);
    glClearBufferfv(GL_DEPTH, 0, &z);
    // A draw with no depth state after an earlier one would otherwise match depth_set and leave
    // the depth writes just enabled switched on.
    r.depth_known = false;
  }
  glEnable(GL_SCISSOR_TEST);
  // GL writes depth only while the test is enabled, so it stays on even for compare always.
  glEnable(GL_DEPTH_TEST);
  glScissor(0, 0, static_cast<GLsizei>(r.w), static_cast<GLsizei>(r.h));
  const GLfloat whole[4] = {0, 0, static_cast<GLfloat>(r.w), static_cast<GLfloat>(r.h)};
  memcpy(r.scissor, whole, sizeof whole);
  glViewport(0, 0, static_cast<GLsizei>(r.w), static_cast<GLsizei>(r.h));
  glDepthRange(0, 1);
  r.pipe = nullptr;
  r.depth = nullptr;
  r.clamp = false;
  std::fill(&r.bind[0][0], &r.bind[0][0] + 2 * (gpu_max_buffer_index + 1), slot{});
  std::fill(r.tex, r.tex + gpu_max_texture_index + 1, nullptr);
  std::fill(r.samp, r.samp + gpu_max_texture_index + 1, nullptr);
}

void pass_end(const gpu_render_pass_desc& p) {
  const gpu_texture* c = p.color.texture;
  const gpu_store_action s = p.color.store;
  // Only the two resolving store actions need GL work here; for the others the pass simply ends.
  if (!c || !p.color.resolve_texture ||
      (s != gpu_store_action::multisample_resolve && s != gpu_store_action::store_and_multisample_resolve))
    return;
  const auto w = static_cast<GLint>(c->desc.width), h = static_cast<GLint>(c->desc.height);
  // The scissor test also limits blits, and would cut the resolve down to the last draw's
  // rectangle. The next pass_begin enables it again.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_for(c, p.depth.texture));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_for(p.color.resolve_texture, nullptr));
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void set_scissor(replay& r, gpu_scissor_rect s) {
  // Clamping the origin first keeps the subtractions below from wrapping. On a target 800 wide, x
  // 700 with width 300 gives width 100, and x 900 becomes 800 with width 0, which draws nothing.
  const uint32_t x = std::min(s.x, r.w), y = std::min(s.y, r.h);
  const uint32_t w = std::min(s.width, r.w - x), h = std::min(s.height, r.h - y);
  glScissor(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
  const GLfloat rect[4] = {static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(x + w),
                           static_cast<GLfloat>(y + h)};
  memcpy(r.scissor, rect, sizeof rect);
}

// Goes straight to GL and is not cached. Each value is rounded on its own to the nearest integer,
// halves away from zero, so 10.5 becomes 11.
void set_viewport(const gpu_viewport& v) {
  glViewport(static_cast<GLint>(std::lround(v.x)), static_cast<GLint>(std::lround(v.y)),
             static_cast<GLsizei>(std::lround(v.width)), static_cast<GLsizei>(std::lround(v.height)));
  glDepthRange(v.znear, v.zfar);
}

void run(replay& r, const gpu_command_buffer* cb, const cmd& c) {
  switch (c.op) {
    case op_pass_begin: pass_begin(r, cb->passes[c.pass]); break;
    case op_pass_end: pass_end(cb->passes[c.pass]); break;
    case op_pipeline: r.pipe = c.pipeline; break;
    case op_depth_state: r.depth = c.depth; break;
    case op_clip_mode: r.clamp = c.clamp != 0; break;
    case op_viewport: set_viewport(c.viewport); break;
    case op_scissor: set_scissor(r, c.scissor); break;
    case op_buffer: {
      gpu_buffer* b = c.buffer.buf;
      // The length runs from the offset to the buffer's end. The min keeps it from wrapping:
      // offset 120 in a 100-byte buffer leaves 0. A null buffer clears the slot.
      r.bind[c.stage][c.index] = b ? slot{b->name, c.buffer.offset, b->length - std::min(c.buffer.offset, b->length), b, true}
                                   : slot{};
      break;
    }
    // Offsets into the arena serve unchanged in the stream, because cb_execute copies the arena to
    // its start.
    case op_bytes: r.bind[c.stage][c.index] = {r.dev->stream, c.bytes.offset, c.bytes.length, nullptr, true}; break;
    case op_texture: r.tex[c.index] = c.texture; break;
    case op_sampler: r.samp[c.index] = c.sampler; break;
    case op_draw:
      // A draw without a pipeline is dropped without a message.
      if (r.pipe && apply(r))
        glDrawArrays(c.draw.prim == static_cast<uint32_t>(gpu_primitive::triangle_strip) ? GL_TRIANGLE_STRIP : GL_TRIANGLES,
                     static_cast<GLint>(c.draw.start), static_cast<GLsizei>(c.draw.count));
      break;
    case op_copy_to_buffer:
      texture_copy_to_buffer(c.copy.tex, c.copy.r, c.copy.buf, c.copy.offset, c.copy.bytes_per_row);
      break;
  }
}

}  // namespace

void cb_execute(gpu_command_buffer* cb) {
  replay r{};
  r.dev = cb->queue->dev;
  r.clamp_set = -1;
  // Zero would claim that nothing is bound, which earlier work may have made untrue; all ones
  // stands for unknown and forces the first bind.
  std::fill(r.unit, r.unit + gpu_max_texture_index + 1, ~0u);
  std::fill(r.sampler, r.sampler + gpu_max_texture_index + 1, ~0u);
  for (range_sig& t : r.tbo) t.buf = ~0u;  // unknown until bound
  // Makes GL agree with attribs_on, which starts at zero.
  for (uint32_t a = 0; a < gpu_max_vertex_attributes; a++) glDisableVertexAttribArray(a);
  // Must come before the commands, so that draws see the contents the CPU had written by commit.
  for (const buffer_range& u : cb->uploads) buffer_upload(u.buf, u.lo, u.hi);
  if (!cb->arena.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, r.dev->stream);
    // Asks for fresh storage on each run, so earlier draws still reading the old bytes keep them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cb->arena.size() + gl_max_block), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(cb->arena.size()), cb->arena.data());
  }
  for (const cmd& c : cb->cmds) run(r, cb, c);
  for (gpu_drawable* d : cb->presents) layer_present_queue(d);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Created after all the commands, so its signal means that they have finished.
  cb->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Without a flush the fence might stay queued in this context, and a wait on it from another
  // context might never end.
  glFlush();
}
