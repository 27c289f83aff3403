// A test program (never part of halvane): game A's console side with one
// mode that draws a hand-built frame every time it runs: textured, shaded
// and fogged triangles, a fill rectangle and a textured rectangle, called
// from a frame the engine's frame begin opens and its frame end hands to the
// graphics task. With GAMEA_PICTURE=menu it draws a menu-like frame instead:
// a bevelled panel, a picture and a line of text from the engine's 2D calls;
// with GAMEA_PICTURE=race one race view of a small synthetic track (ground
// tiles and posts placed as track instances) and one car, through the
// track's two passes and the car's passes.
// It takes halvane's options ("--headless --frames N --shots DIR --shot-at F")
// and needs no game data.
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_romimage.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_gfx.h"
#include "host/host.h"
#include "tests/fixtures/gamea_dl.h"
#include "tests/fixtures/gamea_race_view.h"

#include <cstdlib>
#include <cstring>

using namespace HLV_NS;

namespace {

const u32 kDL = 0x100000, kMtx = 0x110000, kVerts = 0x111000, kTex = 0x112000;
const u32 kDepth = 0x80000400u;

void texture_data() {
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const bool light = ((x / 4) ^ (y / 4)) & 1;
      const u32 r = light ? 31 : 4 + x, g = light ? 28 : 6, b = light ? 8 : 10 + y;
      put16(kTex + 2 * (16 * y + x), u16(r << 11 | g << 6 | b << 1 | 1));
    }
}

// The frame's display list: depth clear, background, a fogged textured
// ground and two standing triangles, a triangle in vertex colours, a fill
// rectangle and a copied texture rectangle.
void build_list() {
  // Row-vector perspective: w = z, z / w from -1 at z = 10 to 1 at z = 1000.
  const f32 b = 2.0f / (1.0f / 1000 - 1.0f / 10), a = 1 - b / 1000;
  const f32 proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, a, 1, 0, 0, b, 0};
  put_mtx(kMtx, proj);
  put_mtx(kMtx + 64, kIdent);
  put_viewport(kMtx + 128, 160, 120, 511, 160, 120, 511);
  // Ground (0-3), two standing triangles (4-9), the coloured triangle (10-12).
  put_vtx(kVerts + 0, -150, -40, 60, 0, 0, 255, 255, 255);
  put_vtx(kVerts + 16, 150, -40, 60, 32 * 64, 0, 255, 255, 255);
  put_vtx(kVerts + 32, 150, -40, 500, 32 * 64, 64 * 64, 255, 255, 255);
  put_vtx(kVerts + 48, -150, -40, 500, 0, 64 * 64, 255, 255, 255);
  put_vtx(kVerts + 64, -90, -40, 150, 0, 16 * 64, 255, 200, 200);
  put_vtx(kVerts + 80, -30, -40, 150, 16 * 64, 16 * 64, 255, 200, 200);
  put_vtx(kVerts + 96, -60, 30, 150, 8 * 64, 0, 255, 255, 255);
  put_vtx(kVerts + 112, 40, -40, 300, 0, 16 * 64, 200, 255, 200);
  put_vtx(kVerts + 128, 160, -40, 300, 16 * 64, 16 * 64, 200, 255, 200);
  put_vtx(kVerts + 144, 100, 90, 300, 8 * 64, 0, 255, 255, 255);
  put_vtx(kVerts + 160, -20, 20, 100, 0, 0, 255, 0, 0);
  put_vtx(kVerts + 176, 30, 20, 100, 0, 0, 0, 255, 0);
  put_vtx(kVerts + 192, 5, 60, 100, 0, 0, 0, 0, 255);
  texture_data();

  const cc_words tex_shade = cc_encode({1, 8, 4, 7, 1, 7, 4, 7}, {1, 8, 4, 7, 1, 7, 4, 7});
  const cc_words shade = cc_encode({15, 15, 31, 4, 7, 7, 7, 4}, {15, 15, 31, 4, 7, 7, 7, 4});
  const u32 fogged = 3u << 30 | 2u << 26 | Z_CMP | Z_UPD;  // fog colour by shade alpha
  dlist d(kDL);
  d.moveword(6, 0, 0);
  d.zimg(kDepth).cimg(320, kDepth).othermode(CYC_FILL, 0).fill(0xFFFCFFFCu).fillrect(0, 0, 319, 239);
  d.cimg(320, HLV_FB0).fill(0x110F110Fu).fillrect(0, 0, 319, 239).scissor(0, 0, 320, 240);
  d.mtx(kMtx, 3).mtx(kMtx + 64, 2).movemem(0x80, kMtx + 128);
  d.moveword(8, 0, 400u << 16 | u16(-200)).cmd(0xF8000000u, 0x8090A0FFu);
  d.geom_set(G_ZBUFFER | G_SHADING_SMOOTH | G_FOG);
  d.timg(2, 1, kTex).tile(7, 0, 2, 0, 0).loadblock(7, 0, 0, 255, 512);
  d.tile(0, 0, 2, 4, 0, 4u << 4 | 4u << 14).tilesize(0, 0, 0, 15 << 2, 15 << 2);
  d.othermode(CYC_1 | 2u << 12, fogged).combine(tex_shade.w0, tex_shade.w1).texture(0x8000, 0x8000, 0);
  d.vtx(kVerts, 10, 0).tri2(0, 1, 2, 0, 2, 3).tri2(4, 5, 6, 7, 8, 9);
  d.combine(shade.w0, shade.w1).vtx(kVerts + 160, 3, 0).tri1(0, 1, 2);
  d.othermode(CYC_FILL, 0).fill(0xFFC1FFC1u).fillrect(8, 8, 71, 23);
  d.othermode(CYC_COPY, 0).texrect(0xE4, 0, 240 * 4, 8 * 4, 271 * 4, 39 * 4, 0, 0, 4 << 10, 1 << 10);
  d.end();
}

void picture_mode() {
  build_list();
  VxFrameBeginLayout0();
  VxEmit(0x06000000u, 0x80000000u | kDL);  // the hand-built list, called
  VxFrameEnd();
}

// The menu frame's picture (32 x 8 texels, red fading to blue by column) and
// a small font sheet whose glyph g spans columns 10 g .. 10 g + 10, with a
// striped alpha so each letter shows its cells.
const u32 kPicture = 0x80300000, kPicRec = 0x80200000;

void menu_data() {
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 32; ++x) {
      const u32 r = 31 - x, b = x;
      put16((kPicture & 0x7FFFFF) + 2 * (32 * y + x), u16(r << 11 | (y * 3) << 6 | b << 1 | 1));
    }
  VxRomImage* pic = reinterpret_cast<VxRomImage*>(hlv_rdram + (kPicRec & 0x7FFFFF));
  *pic = VxRomImage{};
  pic->file.addr = kPicture, pic->width = 32, pic->height = 8, pic->size = 2;
  for (u32 g = 0; g < VX_FONT_EDGES; ++g) D_802A187C[g] = s32(10 * g);
  D_802A1740['A' - 33] = 30;
  D_802A1740['1' - 33] = 40;
  u8* sheet = hlv_rdram + (VX_FONT_SMALL_TEXELS & 0x7FFFFF);
  for (u32 i = 0; i < 392 * 40; ++i) sheet[i] = (i / 392) % 4 < 3 ? 0xFF : 0x40;
  VxTextSetFont(11);
  VxTextAlignLeft();
}

void menu_mode() {
  VxFrameBegin(0);
  VxScreenClear(0, 0, 64);
  VxBevelPanel(80, 80, 480, 320, 4, 0, 0, 0x80, 0x8080);
  VxRomImageDraw(reinterpret_cast<VxRomImage*>(hlv_rdram + (kPicRec & 0x7FFFFF)), 60, 60, 64, 32, 255, 255, 255, 255,
                 0, 0, 0, 0, 0);
  VxTextPrint("%yw1A", 200, 100);
  VxFrameEnd();
}



u8 s_main_thread[8];

void picture_main(void*) {
  // What the data image and the idle thread would give: the screen size,
  // the clip bounds and the initial display lists, which only return.
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  D_8028B740 = 0;
  D_8028B744 = 320;
  D_8028B748 = 0;
  D_8028B74C = 240;
  for (u32 i = 0; i < 6; ++i) put32(0x28A900 + 40 * i, 0xB8000000u);
  VxSchedInit();
  const char* which = getenv("GAMEA_PICTURE");
  if (which && strcmp(which, "menu") == 0) {
    menu_data();
    VxModeSet(menu_mode);
  } else if (which && strcmp(which, "race") == 0) {
    gamea_race_scene(gamea_race_shape{});
    VxModeSet(gamea_race_view);
  } else {
    VxModeSet(picture_mode);
  }
  VxMainLoop();
}

void picture_boot() {
  hlv_os_init();
  hlv_thread_new(s_main_thread, 3, picture_main, nullptr, nullptr, 10);
  hlv_thread_start(s_main_thread);
}

}  // namespace

int main(int argc, char** argv) {
  hlv_parse_args(argc, argv);
  host_set_app_name("Halvane", "Halvane");
  host_init(argc, argv);
  hlv_addr_init();
  hlv_gfx_init();
  hlv_os_start(picture_boot);
  hlv_os_wait();
  host_shutdown();
  return 0;
}
