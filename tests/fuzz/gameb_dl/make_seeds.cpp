// Writes the seed corpus of the display-list fuzz target with the shared
// list builder: make_gameb_dl_seeds DIR.
#include <cstdio>
#include <string>

#include "tests/fixtures/gameb_dl.h"

using vxdl::DlBlock;

namespace {

// The flags byte becomes the target's data[0]: bit 0 puts the bytes against the block's end, bit 1
// turns offsets into handles.
void write(const std::string& path, uint8_t flags, const DlBlock& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fputc(flags, f);
  const std::vector<uint8_t> bytes = b.bytes();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_gameb_dl_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  {  // a lit, clipped scene with a sub-list and matrices
    DlBlock b(0x2000, 0x400, true);
    // With row vectors this gives w = z, so the vertex at z = -1 gets w = -1, behind the eye; each
    // triangle below uses it and needs clipping.
    float persp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -0.1f, 0};
    b.matrix(b.mtx(persp), 0x03).matrix(b.mtx(vxdl::kIdent), 0x06);
    b.movemem(0x80, 16, b.viewport(1280, 960, 1280, 960));
    const uint8_t light[32] = {200, 180, 160, 0, 0, 0, 0, 0, 40, 40, 100, 0, 0, 0, 0, 0,
                               30, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.movemem(0x86, 16, b.data(light, 16)).movemem(0x88, 16, b.data(light + 16, 16)).moveword(2, 0, 0x40);
    b.geom_set(0x1 | 0x200 | 0x20000 | 0x2000);
    b.vertices(0, 4, b.vtx({{-1, -1, 2, 0, 0, 0, 0, 1}, {3, -1, 2, 32, 0, 0, 0, 1}, {-1, 1, -1, 0, 32, 0, 1, 0},
                            {1, 1, 5, 32, 32, 1, 0, 0}}));
    b.tri2(0, 1, 2, 1, 3, 2).tri1(0, 2, 3, 1);
    b.render_mode(0x504240).combine(0xFC317E02u, 0x5FFEF3FAu).env(0x808080FFu).prim(0xFF0000FFu);
    b.tile_size(0, 0, 124, 124).rect_w(1).rect_z(0.5f).tex_rect(10, 10, 100, 60).tex_rect_q(40, 40, 400, 240);
    b.end();
    write(dir + "/scene", 2, b);
  }
  {  // fills, scissors and a call nested past the limit
    DlBlock b(0x1000, 0x400, true);
    b.scissor(10, 10, 600, 400).fill_colour(0xF801).fill(0, 0, 639, 479).render_mode(0x504340).fill(20, 20, 40, 40);
    // Coordinates carry two fraction bits in 12-bit fields, x above y: 40 is stored as 160, hence
    // the shifts by 14 and 2.
    b.cmd(0xED000000u | 40 << 14 | 40 << 2, 300 << 14 | 200 << 2).cmd(0xF6000000u | 100 << 14 | 100 << 2, 0);
    // Offset 0 is the list's own start, as flags 2 leaves it at the block's start, so each call
    // enters the list again.
    b.call(b.handle(0));
    write(dir + "/fills_and_self_call", 2, b);
  }
  {  // texture-generating vertices without a final end, against the block's end
    DlBlock b(0x800, 0x200, true);
    const int8_t look[12] = {0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0};
    b.movemem(0x84, 12, b.data(look, 12)).movemem(0x82, 12, b.data(look, 12));
    // Asks for 16 vertices, 120 to 135, but supplies one; the triangle's index 200 is outside that
    // range.
    b.geom_set(0x1 | 0x40000 | 0x80000).vertices(120, 16, b.vtx({{0, 0, 0, 0, 0, 1, 0, 0}}));
    b.tri1(120, 121, 200).texture(3, 2).pop().pop();
    // Flags 3 sets both bits, so with no end command the list runs up to the block's last byte.
    write(dir + "/texgen_open_end", 3, b);
  }
  return 0;
}
