// A menu-like frame (a bevelled panel, a cartridge picture and a line of
// text) built by the engine's 2D calls, run through the display-list
// interpreter into the recording back end.
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_romimage.h"
#include "gamea/engine/vx_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_dl.h"

using namespace HLV_NS;

namespace {

// Draws one small frame through the engine's 2D calls and checks what reaches the recording back
// end. Picture texels, a font sheet and glyph tables are first written to console memory, because
// the display list only refers to them by address. The draw calls must lie between frame begin and
// end; the interpreter then runs the finished list, and rectangles are compared in draw order.
constexpr u32 kPicture = 0x80300000;

TEST_F(Engine, AMenuFrameDrawsPanelPictureAndText) {
  // A 32 x 8 picture of 16-bit texels, and a small font sheet whose glyph g
  // spans columns 10 g .. 10 g + 10.
  for (u32 i = 0; i < 32 * 8; ++i) put16((kPicture & 0x7FFFFF) + 2 * i, u16(0xF801));
  VxRomImage* pic = reinterpret_cast<VxRomImage*>(hlv_rdram + 0x200000);
  *pic = VxRomImage{};
  pic->file.addr = kPicture, pic->width = 32, pic->height = 8, pic->size = 2;
  for (u32 g = 0; g < VX_FONT_EDGES; ++g) D_802A187C[g] = s32(10 * g);
  // The table is indexed by character code less 33, so 'A' uses entry 32. Its glyph 30 spans
  // columns 300 to 310.
  D_802A1740['A' - 33] = 30;
  D_802A1740['1' - 33] = 40;
  memset(hlv_rdram + (VX_FONT_SMALL_TEXELS & 0x7FFFFF), 0x01, 392 * 40);
  VxTextSetFont(11);
  VxTextAlignLeft();

  D_8028AB80 = 0;
  VxFrameBegin(0);
  VxScreenClear(0, 0, 64);
  // Left edge 80 / 2 = 40, right edge (80 + 480) / 2 = 280, bottom (80 + 320) / 2 = 200.
  VxBevelPanel(80, 80, 480, 320, 4, 0, 0, 0x80, 0x8080);  // 640 x 480 units, halved
  // These coordinates are not halved: the 32 x 8 picture is stretched over 60..124 by 60..92.
  VxRomImageDraw(pic, 60, 60, 64, 32, 255, 255, 255, 255, 0, 0, 0, 0, 0);
  // The two letters after the percent sign choose colours and draw nothing, so only '1' and 'A'
  // become rectangles.
  VxTextPrint("%yw1A", 200, 100);
  VxFrameEnd();
  interpret(D_8031A9A8[12]);

  const std::vector<const rdr_call*> r = calls(OP_RECT);
  // 1 + 1 + 4 + 4 + 1 + 2 = 13; the indices used below depend on this order.
  ASSERT_EQ(r.size(), 13u) << "clear, panel, four light and four dark edges, picture, two glyphs";
  std::vector<s32> types;
  for (const rdr_call* c : r) types.push_back(c->type);
  const std::vector<s32> want_types(10, RDR_RECT_FILL);
  EXPECT_EQ(std::vector<s32>(types.begin(), types.begin() + 10), want_types);
  for (size_t i = 10; i < 13; ++i) EXPECT_NE(types[i], RDR_RECT_FILL) << i;

  const rdr_call& panel = *r[1];
  EXPECT_TRUE(panel.r[0] == 40 && panel.r[1] == 40 && panel.r[2] == 280 && panel.r[3] == 200)
      << panel.r[0] << "," << panel.r[1] << " " << panel.r[2] << "," << panel.r[3];
  // Grey 128 keeps its upper five bits in a 16-bit fill colour: 128 / 8 = 16 of 31.
  EXPECT_NEAR(panel.col[0], 16.0f / 31, 1e-6) << "grey 128 from the two packed fill values";
  EXPECT_NEAR(panel.col[2], 16.0f / 31, 1e-6);
  EXPECT_NEAR(r[2]->col[0], 28.0f / 31, 1e-6) << "light edges first";
  EXPECT_NEAR(r[9]->col[0], 6.0f / 31, 1e-6) << "dark edges last";
  const rdr_call& left = *r[2];
  // One pixel wide, and one pixel longer than the panel at both ends (39..201 against 40..200).
  EXPECT_TRUE(left.r[0] == 39 && left.r[2] == 40 && left.r[1] == 39 && left.r[3] == 201) << "a column beside the panel";

  const rdr_call& picture = *r[10];
  EXPECT_TRUE(picture.r[0] == 60 && picture.r[1] == 60 && picture.r[2] == 124 && picture.r[3] == 92)
      << picture.r[0] << "," << picture.r[1] << " " << picture.r[2] << "," << picture.r[3];
  EXPECT_NE(picture.st.tex0.id, 0);
  EXPECT_EQ(picture.st.tex0.width, 32);

  const rdr_call& one = *r[11];
  const rdr_call& a = *r[12];
  EXPECT_EQ(one.r[0], 200.0f) << "left-aligned at x";
  EXPECT_GT(a.r[0], one.r[0]) << "the pen advances";
  EXPECT_EQ(one.r[3], a.r[3]) << "one baseline";
  EXPECT_NEAR(a.st.prim[1], 245.0f / 255, 1e-6) << "primitive colour of 'y'";
  EXPECT_NEAR(a.st.env[2], 1.0f, 1e-6) << "environment colour of 'w'";
  EXPECT_NE(a.st.tex0.id, picture.st.tex0.id) << "the font sheet, not the picture";
}

}  // namespace
