// The app's software 2D drawing: blended fills and frames, text in game A's
// bitmap fonts, and game B's title picture turned into a console texture.
#include "app/lu_ui.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/lu_builds.h"
#include "host/host.h"

const lu_ui_ink UI_INK_MENU = {0xbe, 0x00, 0x00, 0xd2, 0xbe, 0x00};
const lu_ui_ink UI_INK_CURSOR = {0xff, 0xf5, 0x00, 0xff, 0xff, 0xff};
// With both halves of an ink equal, as here and in grey, the font's shade has no effect on the
// colour.
const lu_ui_ink UI_INK_WHITE = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
const lu_ui_ink UI_INK_GREY = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
const lu_ui_ink UI_INK_TITLE = {0xbe, 0x00, 0x00, 0xd2, 0xbe, 0x00};

namespace {

uint32_t channel(uint32_t word, int k) { return (word >> (8 * k)) & 0xFF; }

// Built byte by byte, so the title picture's fields can sit at odd offsets and the host's byte
// order does not matter.
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// One of game A's fonts, fetched once.
struct ui_font {
  // Null marks a font that could not be fetched; glyph_of then refuses its characters, so nothing
  // is drawn or measured from it.
  const uint8_t* texels = nullptr;
  const int32_t* starts = nullptr;
  const uint8_t* charmap = nullptr;
  const uint8_t* shade = nullptr;
  int32_t stride = 0, height = 0, gap = 0;
};
constexpr int kEdges = 55;  // glyph starts per font: 54 glyphs
ui_font s_fonts[2];
std::once_flag s_fonts_once;

const ui_font& font_for(int32_t size) {
  // Both fonts are fetched together on the first use, and a font that fails stays empty for the
  // rest of the process.
  std::call_once(s_fonts_once, [] {
    for (int k = 0; k < 2; k++) {
      ui_font& f = s_fonts[k];
      const void *tex = nullptr, *starts = nullptr, *map = nullptr, *shade = nullptr;
      if (!hlv_font_get(k, &tex, &f.stride, &f.height, &f.gap, &starts, &map, &shade) || !starts || !map || !shade ||
          f.stride <= 0 || f.height <= 0) {
        // A failed fetch may have filled some fields already, so the entry goes back to empty as a
        // whole.
        f = ui_font{};
        continue;
      }
      f.texels = static_cast<const uint8_t*>(tex);
      f.starts = static_cast<const int32_t*>(starts);
      f.charmap = static_cast<const uint8_t*>(map);
      f.shade = static_cast<const uint8_t*>(shade);
    }
  });
  return s_fonts[size <= 24 ? 0 : 1];
}

// The glyph of a character, with its columns x0 .. x1 in the strip; false
// for a character without one or a glyph whose columns do not fit.
bool glyph_of(const ui_font& f, uint8_t c, int32_t* g, int32_t* x0, int32_t* x1) {
  if (!f.texels || c < 33 || c > 127) return false;
  *g = f.charmap[c - 33];
  // Glyph g lies between edges g and g + 1, so 53 is the last index accepted; 54 would need a 56th
  // edge.
  if (*g + 1 >= kEdges) return false;
  *x0 = f.starts[*g];
  *x1 = f.starts[*g + 1];
  // x1 must be below the stride, not just equal to it, because draw_glyph samples column x1 too.
  return *x0 >= 0 && *x0 <= *x1 && *x1 < f.stride;
}

// How far one character moves the pen.
int64_t advance(const ui_font& f, int32_t size, uint8_t c) {
  // Space, control characters and bytes above 127 only move the pen: at size 40 by 40 x 12 / 40 +
  // 1 = 13 pixels.
  if (c < 33 || c > 127) return int64_t(size) * 12 / 40 + 1;
  int32_t g, x0, x1;
  if (!glyph_of(f, c, &g, &x0, &x1)) return 0;
  // The columns counted inclusively, less the gap, scaled by size / height. Columns 10..29 with
  // gap 2 in a 40-row font at size 20 give (20 + 20 x 17) / 40 = 9 pixels.
  return (int64_t(size) + int64_t(size) * (x1 - x0 - f.gap)) / f.height;
}

int64_t text_width(const ui_font& f, int32_t size, const char* text) {
  int64_t w = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++) w += advance(f, size, *p);
  return w;
}

uint32_t round_channel(float v) {
  const long r = lroundf(v);
  return r < 0 ? 0 : r > 255 ? 255 : uint32_t(r);
}

// One glyph at (px, top), size pixels tall, supersampled 4 x 4.
void draw_glyph(lu_ui_image* img, const ui_font& f, int32_t g, int32_t x0, int32_t x1, int64_t px, int64_t top,
                int32_t size, const uint8_t* ink) {
  const int64_t sw = int64_t(x1) - x0 + 1, H = f.height;
  // Drawn width after scaling: 20 columns of a 40-row font at size 20 become 10 pixels. A glyph
  // that shrinks to nothing is skipped, which also keeps n from dividing by zero below.
  const int64_t n = sw * size / H;
  if (n <= 0) return;
  // The strip holds two bands of H rows each; glyphs 0 to 26 are read from the second one.
  const int64_t band = g <= 26 ? H : 0;
  for (int64_t i = 0; i < size; i++) {
    const int64_t dy = top + i;
    if (dy < 0 || dy >= img->height) continue;
    int64_t rows[4];
    // Source rows of the four samples, taken at 1/8, 3/8, 5/8 and 7/8 of the output row. With H =
    // 40 and size = 20, output row 0 samples source rows 0, 0, 1 and 1.
    for (int k = 0; k < 4; k++) rows[k] = int64_t(std::floor(((k + 0.5) / 4.0 + double(i)) * double(H) / size));
    for (int64_t j = 0; j < n; j++) {
      const int64_t dx = px + j;
      if (dx < 0 || dx >= img->width) continue;
      float sum[3] = {0, 0, 0}, alpha = 0;
      for (int m = 0; m < 4; m++) {
        const int64_t u = int64_t(std::floor((double(j) + 0.125 + 0.25 * m) * double(sw) / double(n)));
        for (int k = 0; k < 4; k++) {
          // The strip is stored bottom row first, so the rows counted from the top are flipped.
          const int64_t strip_row = H - 1 - rows[k];
          const uint8_t t = f.texels[x0 + u + (strip_row + band) * f.stride];
          // A texel packs intensity in its high four bits and coverage in its low four.
          const float I = float(t >> 4) / 15.0f, a = float(t & 15) / 15.0f;
          // The shade pattern is eight columns wide and repeats across the glyph. It is indexed
          // without the band, so both bands share it.
          const float S = float(f.shade[strip_row * 8 + (u & 7)] >> 4) / 15.0f;
          for (int c = 0; c < 3; c++) {
            const float c0 = ink[3 + c], c1 = ink[c];
            // Colour is weighted by coverage here and divided by the summed coverage at the end,
            // so empty samples do not darken a glyph's edges.
            sum[c] += a * I * (c0 + S * (c1 - c0));
          }
          alpha += a;
        }
      }
      // Sixteen samples of 0..1 each are averaged: eight full ones give 127.5, rounded to 128.
      const uint32_t cover = round_channel(alpha / 16.0f * 255.0f);
      if (alpha <= 0 || cover < 1) continue;
      uint32_t& p = img->pixels[size_t(dy) * size_t(img->width) + size_t(dx)];
      p = ui_blend(p, round_channel(sum[0] / alpha), round_channel(sum[1] / alpha), round_channel(sum[2] / alpha),
                   cover);
    }
  }
}

constexpr long kLogoMax = 16L * 1024 * 1024;

// The whole file, when it is 54 bytes to 16 MiB long.
bool read_whole(const char* path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  // The 54-byte minimum lets lu_vx_logo read its header fields, the last ending at byte 33,
  // without further length checks. A failed seek or ftell leaves size at -1 and fails here too.
  bool ok = size >= 54 && size <= kLogoMax && fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(size_t(size));
    ok = fread(out->data(), 1, out->size(), f) == out->size();
  }
  fclose(f);
  return ok;
}

}  // namespace

// Source over destination with colours not premultiplied, in truncating integer steps. White at a
// = 128 over opaque black: l = 255 x 127 = 32385, out_a = 128 + 127 = 255, and each channel is 255
// x 128 / 255 = 128.
uint32_t ui_blend(uint32_t dest, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t da = channel(dest, 3);
  const uint32_t l = da * (255 - a);
  const uint32_t out_a = a + l / 255;
  // Only when both alphas are zero; the division below needs a non-zero out_a.
  if (out_a == 0) return 0;
  const uint32_t src[3] = {r, g, b};
  uint32_t word = (out_a > 255 ? 255 : out_a) << 24;
  for (int k = 0; k < 3; k++) {
    const uint32_t c = (src[k] * a + l * channel(dest, k) / 255) / out_a;
    word |= (c > 255 ? 255 : c) << (8 * k);
  }
  return word;
}

void ui_clear(lu_ui_image* image, uint32_t value) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return;
  const size_t n = size_t(image->width) * size_t(image->height);
  for (size_t i = 0; i < n; i++) image->pixels[i] = value;
}

void ui_fill(lu_ui_image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  const uint32_t a = channel(colour, 3);
  if (!image || !image->pixels || a == 0 || w <= 0 || h <= 0) return;
  const int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  // The far edges are added in 64 bits, so a large x + w cannot wrap. With x = -5 and w = 20 the
  // columns filled are 0..14.
  const int64_t x1 = int64_t(x) + w < image->width ? int64_t(x) + w : image->width;
  const int64_t y1 = int64_t(y) + h < image->height ? int64_t(y) + h : image->height;
  for (int64_t row = y0; row < y1; row++)
    for (int64_t col = x0; col < x1; col++) {
      uint32_t& p = image->pixels[size_t(row) * size_t(image->width) + size_t(col)];
      p = ui_blend(p, channel(colour, 0), channel(colour, 1), channel(colour, 2), a);
    }
}

void ui_frame(lu_ui_image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, uint32_t colour) {
  ui_fill(image, x, y, w, t, colour);
  ui_fill(image, x, y + h - t, w, t, colour);
  // The sides run between the top and bottom bars, so a translucent colour is not blended twice at
  // the corners. With h = 100 and t = 3 they cover rows 3..96; with h at most 2 x t ui_fill draws
  // no sides.
  ui_fill(image, x, y + t, t, h - 2 * t, colour);
  ui_fill(image, x + w - t, y + t, t, h - 2 * t, colour);
}

int32_t ui_text_width(int32_t size, const char* text) {
  if (!text || size <= 0) return 0;
  const int64_t w = text_width(font_for(size), size, text);
  return w > INT32_MAX ? INT32_MAX : int32_t(w);
}

int32_t ui_text(lu_ui_image* image, int32_t x, int32_t y, int32_t size, int32_t align, const uint8_t* ink,
                const char* text) {
  if (!text || size <= 0 || !ink) return 0;
  const ui_font& f = font_for(size);
  const int64_t width = text_width(f, size, text);
  // Any align value other than centre or right draws from x rightwards.
  int64_t pen = align == UI_CENTRE ? x - width / 2 : align == UI_RIGHT ? x - width : x;
  const int64_t top = int64_t(y) - int64_t(size) * 30 / 40;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++) {
    int32_t g, x0, x1;
    // Without an image the text is still measured and its width returned. The pen moves by the
    // same advance that text_width summed, so alignment and drawing agree.
    if (image && image->pixels && glyph_of(f, *p, &g, &x0, &x1)) draw_glyph(image, f, g, x0, x1, pen, top, size, ink);
    pen += advance(f, size, *p);
  }
  return width > INT32_MAX ? INT32_MAX : int32_t(width);
}

int lu_vx_logo(void* dest, unsigned limit, int* width, int* height) {
  char path[1100];
  const char* cd = host_cd_dir();
  if (!dest || snprintf(path, sizeof path, "%s/Title.BMP", cd ? cd : ".") >= int(sizeof path)) return 0;
  std::vector<uint8_t> file;
  if (!read_whole(path, &file)) return 0;
  const uint8_t* b = file.data();
  if (b[0] != 'B' || b[1] != 'M' || le16(b + 28) != 24 || le32(b + 30) != 0) return 0;
  const int64_t w = int32_t(le32(b + 18)), h_signed = int32_t(le32(b + 22));
  if (w <= 0 || h_signed == 0 || h_signed == INT32_MIN) return 0;
  const bool top_down = h_signed < 0;
  const int64_t h = top_down ? -h_signed : h_signed;
  const int64_t size = int64_t(file.size());
  if (w > size || h > size) return 0;  // keeps the products below in range
  // Rows are padded to a multiple of four bytes: w = 5 takes 15 bytes of pixels and a stride of
  // 16.
  const int64_t stride = (3 * w + 3) / 4 * 4;
  const int64_t offset = le32(b + 10);
  if (offset > size || stride * h > size - offset) return 0;
  // Row r counts from the top of the picture whichever way the file stores it; a positive height
  // means bottom row first.
  auto row = [&](int64_t r) { return b + offset + stride * (top_down ? r : h - 1 - r); };

  // The useful height: up to the last bright row before four dark rows in a
  // row (after the first bright one).
  int64_t n = 0, dark_run = 0;
  bool bright_seen = false;
  for (int64_t r = 0; r < h; r++) {
    const uint8_t* p = row(r);
    bool dark = true;
    for (int64_t c = 0; c < w && dark; c++) dark = p[3 * c] <= 40 && p[3 * c + 1] <= 40 && p[3 * c + 2] <= 40;
    if (!dark) {
      bright_seen = true;
      dark_run = 0;
      // A dark gap of up to three rows stays inside the picture when a bright row follows. Bright
      // rows 0..99 and then four dark ones end the scan with n = 100.
      n = r + 1;
    } else if (bright_seen && ++dark_run == 4) {
      break;
    }
  }
  // The width is cut down to a multiple of four, dropping up to three columns on the right. Each
  // texel takes two bytes of the limit.
  const int64_t out_w = w / 4 * 4;
  if (n < 1 || out_w < 4 || out_w * n * 2 > int64_t(limit)) return 0;
  uint8_t* o = static_cast<uint8_t*>(dest);
  for (int64_t r = n - 1; r >= 0; r--) {
    const uint8_t* p = row(r);
    for (int64_t c = 0; c < out_w; c++, o += 2) {
      const uint8_t B = p[3 * c], G = p[3 * c + 1], R = p[3 * c + 2];
      o[0] = uint8_t((R & 0xF8) | (G >> 5));
      // The low bit is the opaque alpha bit and replaces the lowest bit of B >> 2. R = 255, G =
      // 128, B = 64 gives the bytes 0xFC, 0x11.
      o[1] = uint8_t((((G >> 3) << 6) & 0xC0) | (B >> 2) | 1);
    }
  }
  if (width) *width = int(out_w);
  if (height) *height = int(n);
  return 1;
}
