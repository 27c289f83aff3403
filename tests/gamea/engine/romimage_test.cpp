// Cartridge pictures: band splitting, texels read upwards, modes, and the
// pictures no band can hold.
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_romimage.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

// Draws a picture record through VxRomImageDraw and checks the display-list commands it leaves,
// because a picture reaches the screen in bands small enough for texture memory. The fixture puts
// a 320 by 12 picture in the memory image and marks the list's write position; a draw appends
// commands, and the helpers take what was added and pick it out by opcode. Taking the commands
// also moves the mark, so a result needed by several checks has to be kept.
constexpr u32 kTexels = 0x80300000;

class VxRomImg : public Engine {
 protected:
  u8* mark_ = nullptr;
  VxRomImage* im_ = reinterpret_cast<VxRomImage*>(hlv_rdram + 0x200000);
  void SetUp() override {
    Engine::SetUp();
    VxFrameBegin(0);
    // Marked after VxFrameBegin, so that commands written by the frame's start are not counted as
    // the picture's.
    mark_ = static_cast<u8*>(D_8028A858[0]);
    *im_ = VxRomImage{};
    im_->file.addr = kTexels, im_->width = 320, im_->height = 12, im_->format = 0, im_->size = 2;
  }
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
  static cmds of(const cmds& c, u32 op) {
    cmds out;
    for (const cmd& k : c)
      if (k.w0 >> 24 == op) out.push_back(k);
    return out;
  }
  void draw(s32 w, s32 mode = 0) { VxRomImageDraw(im_, 0, 0, w, 240, 1, 2, 3, 4, 5, 6, 7, 8, mode); }
};

// Rectangle corners are in quarter pixels, x above y: (320, 240) packs as 1280 << 12 | 960.
u32 xy4(s32 x, s32 y) { return u32(x * 4) << 12 | u32(y * 4); }

}  // namespace

TEST_F(VxRomImg, BandsFromTheBottomUp) {
  draw(-320);  // a negative width draws as its magnitude
  const cmds c = emitted();
  EXPECT_EQ(of(c, 0xFD), (cmds{{0xFD100000, kTexels}, {0xFD100000, kTexels + 5 * 640}, {0xFD100000, kTexels + 10 * 640}}))
      << "640-byte rows, 5 rows a band";
  const s32 dtdy = (12 << 10) / 240;  // 51
  // Each division truncates as the drawing does: 5120 / 51 is 100 lines and 2048 / 51 is 40, so
  // the tops are 140, 40 and 0.
  const s32 top1 = 240 - 5 * 1024 / dtdy, top2 = top1 - 5 * 1024 / dtdy, top3 = top2 - 2 * 1024 / dtdy;
  EXPECT_EQ(of(c, 0xE4), (cmds{{0xE4000000 | xy4(320, 240), xy4(0, top1)},
                               {0xE4000000 | xy4(320, top1), xy4(0, top2)},
                               {0xE4000000 | xy4(320, top2), xy4(0, top3)}}));
  EXPECT_EQ(of(c, 0xB4)[0], (cmd{0xB4000000, 4 * 32})) << "t from the band's last row";
  EXPECT_EQ(of(c, 0xB3)[0], (cmd{0xB3000000, 1024u << 16 | u16(-dtdy)}));
  // Six rows of 320 texels end at index 1919; the last band has two rows and loads three, ending
  // at 959.
  EXPECT_EQ(of(c, 0xF3)[0], (cmd{0xF3000000, 0x07000000 | 1919u << 12 | 26})) << "the band and one row, 80 words a row";
  EXPECT_EQ(of(c, 0xF3)[2], (cmd{0xF3000000, 0x07000000 | 959u << 12 | 26}));
  EXPECT_EQ(of(c, 0xF2)[2], (cmd{0xF2000000, 319u * 4 << 12 | 8}));
  // The list must end with perspective correction switched back on for whatever is drawn next.
  EXPECT_EQ(cmds(c.end() - 2, c.end()), (cmds{{0xE7000000, 0}, {0xBA001301, 0x00080000}}));
}

TEST_F(VxRomImg, PaletteBandsModesAndPicturesNoBandHolds) {
  im_->format = 2, im_->size = 1;  // 8-bit palette: 320-byte rows in a 2 KiB budget: 5 rows
  draw(320, 4);
  cmds c = emitted();
  EXPECT_EQ(of(c, 0xFD)[1], (cmd{0xFD500000, kTexels + 5 * 320}));
  EXPECT_EQ(c[4], (cmd{0xFC5098A1, 0x3331FEFF}));
  EXPECT_EQ(c[5], (cmd{0xFA00FFFF, 0x01020304}));
  EXPECT_EQ(c[6], (cmd{0xFB000000, 0x05060708}));
  EXPECT_EQ(c[7], (cmd{0xB900031D, 0x0F0A4000}));
  EXPECT_EQ(c[8], (cmd{0xBA000E02, 0x00008000}));
  // Modes 2 and 3 share a combiner, and the unknown mode 9 gets that of mode 0.
  const struct {
    s32 mode;
    cmd combine;
  } modes[] = {{1, {0xFCFFFFFF, 0xFFFDF2F9}}, {2, {0xFC50FEA1, 0x33FDF2F9}}, {3, {0xFC50FEA1, 0x33FDF2F9}},
               {0, {0xFCFFFFFF, 0xFFFCF279}}, {9, {0xFCFFFFFF, 0xFFFCF279}}};
  for (const auto& m : modes) {
    draw(320, m.mode);
    EXPECT_EQ(emitted()[4], m.combine) << m.mode;
  }
  // A band needs room for its extra row too: 2048 texels take 4096 bytes at 16 bits, or 2048 with
  // a palette, so one row fills the budget and no band is left.
  const struct {
    const char* what;
    u16 width, height;
    u8 format, size;
  } nothing[] = {
      {"16-bit, 2048 wide", 2048, 4, 0, 2},
      {"palette 8-bit, 2048 wide", 2048, 4, 2, 1},
      {"height 0", 320, 0, 0, 2},
      {"width 0", 0, 12, 0, 2},
  };
  for (const auto& k : nothing) {
    im_->width = k.width, im_->height = k.height, im_->format = k.format, im_->size = k.size;
    draw(320);
    EXPECT_TRUE(emitted().empty()) << k.what;
  }
  im_->width = 1024, im_->height = 12, im_->format = 0, im_->size = 2;  // the widest that fits: 1 row a band
  draw(320);
  EXPECT_EQ(of(emitted(), 0xE4).size(), 12u);
  // The picture takes 24,576 bytes, but only 4,096 remain before 0x80800000.
  im_->file.addr = 0x807FF000;  // texels past the image's end
  draw(320);
  EXPECT_TRUE(emitted().empty());
}
