// One line of sprite-font text: its measured size, placement and typing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : int32_t {
  VX_TEXT_MAX = 1024,             // text bytes with the terminator
  VX_TEXTF_NOCHOOSE = 0x10,       // row flag: the row cannot be chosen
  VX_TEXT_SPACE = 6,              // measured width of a space
};

struct VxTextBox;
struct VxTextBoxVtbl {
  void (*DeleteDtor)(VxTextBox* self, int32_t flag);                              // 0
  int32_t (*MeasureA)(VxTextBox* self);                                           // 1
  int32_t (*MeasureB)(VxTextBox* self);                                           // 2
  int32_t (*DrawAt)(VxTextBox* self, int32_t x, int32_t y);                       // 3
  int32_t (*Draw)(VxTextBox* self);                                               // 4
  int8_t (*EntryStep)(VxTextBox* self);                                           // 5
  int32_t (*GlyphA)(VxTextBox* self, int32_t glyph, int32_t x, int32_t y);        // 6
  int32_t (*Ret0)(void* self, int32_t a, int32_t b, int32_t c);                   // 7
  int32_t (*GlyphB)(void* self, int32_t glyph, int32_t x, int32_t y);             // 8
  int32_t (*End)(VxTextBox* self, int32_t x, int32_t y);                          // 9
  int32_t (*CentreX)(VxTextBox* self);                                            // 10
  int32_t (*DrawB)(VxTextBox* self);                                              // 11
};
static_assert(offsetof(VxTextBoxVtbl, DrawB) == 11 * sizeof(void*), "text box slots");

struct VxTextBox {
  const VxTextBoxVtbl* vtbl;
  int32_t flags;  // VX_TEXTF_*
  uint8_t style;  // 0..4: glyph image; in lists the row's highlight
  char text[VX_TEXT_MAX];
  int16_t width, height;
  float x, y;
  int32_t reserved;
  int16_t max_width;  // typing stops at this width
  int32_t editing;
  int32_t left, top, right, bottom;
};
static_assert(offsetof(VxTextBox, text) == 13 && offsetof(VxTextBox, width) == 1038 &&
                  offsetof(VxTextBox, x) == 1044 && offsetof(VxTextBox, max_width) == 1056 &&
                  offsetof(VxTextBox, editing) == 1060 && offsetof(VxTextBox, left) == 1064 &&
                  sizeof(VxTextBox) == 1080,
              "VxTextBox layout");

extern const VxTextBoxVtbl g_vxTextBoxVtbl;

void VxTextBoxInit(VxTextBox* box);
void VxTextBoxDeleteDtor(VxTextBox* box, int32_t flag);
int32_t VxTextBoxMeasureA(VxTextBox* box);
int32_t VxTextBoxMeasureB(VxTextBox* box);
int32_t VxTextBoxCentreX(VxTextBox* box);
// One typing step: -1 Escape, 0 the entry ended, 1 going on.
int8_t VxTextBoxEntryStep(VxTextBox* box);
int32_t VxRet0Std3_10054600(int32_t a, int32_t b, int32_t c);
// The end operation at the final pen position of a drawn text.
int32_t VxUiTick_10054070(VxTextBox* box, int32_t x, int32_t y);
// Copies text into the box (null is empty), at most VX_TEXT_MAX - 1 bytes.
void vx_text_set(VxTextBox* box, const char* text);
// Copies text (null is empty) into a buffer of size bytes, cut to fit.
void vx_text_copy(char* out, size_t size, const char* text);

VX_NS_END
