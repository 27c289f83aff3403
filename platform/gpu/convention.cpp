// Where OpenGL's conventions differ from the layer's, and the only place
// that turns one into the other.
//
// The layer's conventions: top-left origin for viewport, scissor, fragment
// position, texture rows and read-back; clip z from 0 to w; BGRA8 pixels as
// B, G, R, A bytes. OpenGL's: bottom-left origin and clip z from -w to w.
//
// Clip control with an upper-left origin makes clip-space y = +1 window row 0,
// and a framebuffer's window row 0 is row 0 of its texture's memory. So with
// it, viewport and scissor origins, gl_FragCoord, texture uploads and
// glReadPixels all count rows from the top as given, with no flip; its
// zero-to-one depth mode maps clip z 0..w to depth 0..1. The one place left
// that counts rows from the bottom is a window's own framebuffer: presenting
// copies the drawable into it upside down.
//
// Byte order: RGBA8 and BGRA8 textures are both stored as GL_RGBA8 (shaders
// see red in .r for both); uploads and read-backs name the client byte order,
// GL_BGRA for BGRA8.
#include "platform/gpu/gl_internal.h"

void conv_context_setup(void) { glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE); }

conv_format conv_pixel_format(gpu_pixel_format f) {
  switch (f) {
    case gpu_pixel_format::rgba8_unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case gpu_pixel_format::bgra8_unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case gpu_pixel_format::rgba16_float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
    case gpu_pixel_format::depth32_float: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4};
    case gpu_pixel_format::invalid: break;
  }
  return {0, 0, 0, 0};
}

void conv_present(const gpu_texture* drawable, int window_w, int window_h) {
  const int w = static_cast<int>(drawable->desc.width), h = static_cast<int>(drawable->desc.height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  const GLenum filter = (w <= window_w && h <= window_h) ? GL_NEAREST : GL_LINEAR;  // magnified: nearest
  glBlitFramebuffer(0, 0, w, h, 0, window_h, window_w, 0, GL_COLOR_BUFFER_BIT, filter);
}
