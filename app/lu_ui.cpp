// The app's software 2D drawing: blended fills and frames, and game B's
// title picture turned into a console texture.
#include "app/lu_ui.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host.h"

namespace {

uint32_t channel(uint32_t word, int k) { return (word >> (8 * k)) & 0xFF; }

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

constexpr long kLogoMax = 16L * 1024 * 1024;

// The whole file, when it is 54 bytes to 16 MiB long.
bool read_whole(const char* path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  bool ok = size >= 54 && size <= kLogoMax && fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(size_t(size));
    ok = fread(out->data(), 1, out->size(), f) == out->size();
  }
  fclose(f);
  return ok;
}

}  // namespace

uint32_t ui_blend(uint32_t dest, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t da = channel(dest, 3);
  const uint32_t l = da * (255 - a);
  const uint32_t out_a = a + l / 255;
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
  ui_fill(image, x, y + t, t, h - 2 * t, colour);
  ui_fill(image, x + w - t, y + t, t, h - 2 * t, colour);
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
  const int64_t stride = (3 * w + 3) / 4 * 4;
  const int64_t offset = le32(b + 10);
  if (offset + stride * h > int64_t(file.size())) return 0;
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
      n = r + 1;
    } else if (bright_seen && ++dark_run == 4) {
      break;
    }
  }
  const int64_t out_w = w / 4 * 4;
  if (n < 1 || out_w < 4 || out_w * n * 2 > int64_t(limit)) return 0;
  uint8_t* o = static_cast<uint8_t*>(dest);
  for (int64_t r = n - 1; r >= 0; r--) {
    const uint8_t* p = row(r);
    for (int64_t c = 0; c < out_w; c++, o += 2) {
      const uint8_t B = p[3 * c], G = p[3 * c + 1], R = p[3 * c + 2];
      o[0] = uint8_t((R & 0xF8) | (G >> 5));
      o[1] = uint8_t((((G >> 3) << 6) & 0xC0) | (B >> 2) | 1);
    }
  }
  if (width) *width = int(out_w);
  if (height) *height = int(n);
  return 1;
}
