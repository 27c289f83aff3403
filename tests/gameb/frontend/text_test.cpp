/*
 * Exercises the frontend's text box and scrolling text list through their vtable calls, using
 * invented glyph sizes so that each expected width can be added up by hand. The measuring, drawing
 * and list tests first fill the shared glyph tables; the list tests do it through a fixture that
 * also lays the list out and destroys it. Keys and the pointer are globals too, so a test that
 * sets one puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/race/race.h"
#include "gameb/scene/sprfont.h"

using namespace VX_NS;

namespace {

// Font A gives each capital its own width, 5 for A up to 30 for Z, so a miscounted letter changes
// the sum. In font B the capitals are all 20 wide and only B is 31 high, which tells the tallest
// glyph from the first.
void glyphs() {
  for (int32_t c = 0; c < VX_SPR_GLYPHS; ++c) {
    g_aVxSprGlyphA[c] = {int16_t(c >= 'A' && c <= 'Z' ? c - 'A' + 5 : 0), 10, 1, {}};
    g_aVxSprGlyphB[c] = {int16_t(c >= 'A' && c <= 'Z' ? 20 : 0), int16_t(c == 'B' ? 31 : 30), 2, {}};
  }
  snprintf(g_aVxEmptySlotText, sizeof g_aVxEmptySlotText, "%s", "EMPTY");
  snprintf(g_aVxShortSuffix, sizeof g_aVxShortSuffix, "%s", "...");
}

TEST(TextBox, MeasuresEachFontByItsRule) {
  glyphs();
  VxTextBox b;
  VxTextBoxInit(&b);
  EXPECT_EQ(b.style, 1);
  // The literal is split before C because a hex escape swallows every hex digit that follows it.
  vx_text_set(&b, "A B\x7F\xC8" "C\x01Z");  // 127 and codes past the table add nothing; a code below 32 ends
  b.vtbl->MeasureA(&b);
  // A, B and C are 5, 6 and 7 wide; the other 6 is the space, whose table width is 0.
  EXPECT_EQ(b.width, 5 + 6 + 6 + 7);
  EXPECT_EQ(b.height, 10);
  b.height = 0;
  b.vtbl->MeasureB(&b);
  // Each 20-wide capital counts as 16 here and the space again as 6: 54 in all.
  EXPECT_EQ(b.width, 16 + 6 + 16 + 16);
  EXPECT_EQ(b.height, 31);
  b.left = 100, b.right = 200;
  b.vtbl->CentreX(&b);
  EXPECT_FLOAT_EQ(b.x, 100.0f + (100.0f - 54.0f) * 0.5f);
}

TEST(TextBox, CopiesStopAtTheBufferAndNullIsEmpty) {
  VxUiCtl* c = vx_ctl_new();
  // 3000 must not be less than VX_TEXT_MAX, or the text would fit and nothing would be cut.
  const std::string longer(3000, 'Q');
  const VxRect r{0, 0, 100, 0};
  c->vtbl->ItemInit(c, longer.c_str(), 0, 1, &r);
  EXPECT_EQ(strlen(c->box[0].text), size_t(VX_TEXT_MAX - 1));
  c->vtbl->ItemInit(c, nullptr, 0, 1, &r);
  EXPECT_STREQ(c->box[0].text, "");
  c->vtbl->Delete(c, 1);
}

TEST(TextBox, EntryStepKeysAndBackspace) {
  VxTextBox b;
  VxTextBoxInit(&b);
  g_vxTypedChar = 8;
  EXPECT_EQ(b.vtbl->EntryStep(&b), 1);  // backspace on nothing
  EXPECT_STREQ(b.text, "");
  EXPECT_EQ(g_vxTypedChar, 0);
  g_VxDikEdge[VX_DIK_RETURN] = 1;
  EXPECT_EQ(b.vtbl->EntryStep(&b), 1);  // an empty text does not end
  vx_text_set(&b, "AB");
  EXPECT_EQ(b.vtbl->EntryStep(&b), 0);
  // Cleared so that the next steps see only the typed character.
  g_VxDikEdge[VX_DIK_RETURN] = 0;
  g_vxTypedChar = 8;
  EXPECT_EQ(b.vtbl->EntryStep(&b), 1);
  EXPECT_STREQ(b.text, "A");
  g_vxTypedChar = 'x';  // no character for it in the map: stays pending
  EXPECT_EQ(b.vtbl->EntryStep(&b), 1);
  EXPECT_EQ(g_vxTypedChar, 'x');
  g_VxDikEdge[VX_DIK_ESCAPE] = 1;
  EXPECT_EQ(b.vtbl->EntryStep(&b), -1);
  g_VxDikEdge[VX_DIK_ESCAPE] = 0;
}

struct List {
  // The destructor hands this pointer to DeleteDtor, so a List must not be copied: both copies
  // would destroy the same list.
  VxTextList* l = static_cast<VxTextList*>(malloc(sizeof(VxTextList)));
  VxRect r{10, 20, 110, 96};
  List() {
    glyphs();
    VxTextListInit(l);
    l->vtbl->Layout(l, 0, &r, 4, 0, 0);
  }
  ~List() { l->vtbl->DeleteDtor(l, 1); }
  void add(const char* t, int32_t whole = 1) { l->vtbl->Add(l, t, 0, 1, &r, whole); }
};

TEST(TextList, KeepsAHundredRowsAndShortensTexts) {
  List t;
  EXPECT_EQ(t.l->vtbl->Add(t.l, nullptr, 0, 1, &t.r, 1), 0);
  for (int32_t i = 0; i < 101; ++i) t.add(std::to_string(i).c_str());
  EXPECT_EQ(t.l->count, 100);
  // The 101st add pushed out the oldest row, "0", and moved the others down by one.
  EXPECT_STREQ(t.l->rows[0].text, "1");
  EXPECT_STREQ(t.l->rows[99].text, "100");
  t.add("FIFTEEN LETTERS", 0);
  EXPECT_STREQ(t.l->rows[99].text, "FIFTEEN LE...");
  EXPECT_EQ(t.l->rows[99].max_width, 100 - 16);
}

TEST(TextList, DeleteMovesBlobsWithTheirRowsAndStaysInsideTheCount) {
  List t;
  EXPECT_EQ(t.l->vtbl->SetBlob(t.l, "x", 1, -1), 0);  // row -1 of an empty list
  EXPECT_EQ(t.l->vtbl->Delete(t.l, 0), 0);
  EXPECT_EQ(t.l->count, 0);
  for (const char* s : {"A", "B", "C"}) t.add(s);
  const char* longer = "a longer blob than the first";
  EXPECT_EQ(t.l->vtbl->SetBlob(t.l, "b0", 3, 0), 1);
  EXPECT_EQ(t.l->vtbl->SetBlob(t.l, longer, int32_t(strlen(longer) + 1), 0), 1);  // grows (ASan)
  EXPECT_EQ(t.l->vtbl->SetBlob(t.l, "b1", 3, 1), 1);
  EXPECT_EQ(t.l->vtbl->Delete(t.l, 0), 1);
  EXPECT_EQ(t.l->count, 2);
  EXPECT_STREQ(t.l->rows[0].text, "B");
  EXPECT_STREQ(t.l->rows[1].text, "C");
  ASSERT_NE(t.l->blobs[0].data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(t.l->blobs[0].data), "b1");
  EXPECT_EQ(t.l->blobs[1].data, nullptr);  // C never had one
  EXPECT_STREQ(t.l->rows[2].text, "EMPTY");
  EXPECT_EQ(t.l->vtbl->Delete(t.l, 5), 0);
  EXPECT_EQ(t.l->count, 2);
}

// Painting and stepping a full list scrolled to its end touch no row past
// 99: the blobs that follow the rows keep their data (a stray row write
// would land on them).
TEST(TextList, AFullListScrolledToItsEndStaysInsideItsRows) {
  List t;
  for (int32_t i = 0; i < 100; ++i) t.add("ROW");
  EXPECT_EQ(t.l->vtbl->SetBlob(t.l, "b0", 3, 0), 1);
  EXPECT_EQ(t.l->vtbl->SetBlob(t.l, "b1", 3, 1), 1);
  t.l->first = 98;
  // From row 98, five visible rows would reach row 102, but the last one is 99.
  t.l->visible = 5;
  int32_t at[2] = {t.r.left + 2, t.r.top + 2};
  // The global is put back below because it points at a local array.
  int32_t* keep = VxGlNavThis5DD8;
  VxGlNavThis5DD8 = at;
  t.l->vtbl->Paint(t.l, 99);
  int32_t row = -1;
  t.l->vtbl->ScrollStep(t.l, &row);
  EXPECT_EQ(t.l->vtbl->FrameUpdate(t.l), -1);
  VxGlNavThis5DD8 = keep;
  EXPECT_EQ(t.l->rows[99].style, 1);
  EXPECT_EQ(t.l->rows[98].style, 2) << "the row under the pointer";
  EXPECT_STREQ(static_cast<const char*>(t.l->blobs[0].data), "b0");
  EXPECT_STREQ(static_cast<const char*>(t.l->blobs[1].data), "b1");
  EXPECT_EQ(t.l->blobs[2].data, nullptr);
}

// Character codes past the glyph tables are skipped by both fonts' draws.
TEST(TextBox, DrawsSkipCodesPastTheGlyphTables) {
  glyphs();
  VxTextBox b;
  VxTextBoxInit(&b);
  vx_text_set(&b, "A\x80\xC8\xFF{|}~\x7F" "B");
  EXPECT_EQ(b.vtbl->Draw(&b), 1);
  EXPECT_EQ(b.vtbl->DrawB(&b), 1);
  EXPECT_EQ(b.vtbl->DrawAt(&b, 5, 5), 1);
}

TEST(TextList, ThumbStepsAndTheHighlightStayInsideTheList) {
  for (int32_t rows : {1, 2, 5}) {
    List t;
    t.l->flags |= VX_LISTF_AUTOSCROLL;
    t.l->visible = 1;
    for (int32_t i = 0; i < rows; ++i) t.add("ROW");
    const float track = t.l->thumb_max - t.l->thumb_min;
    // One row would make the divisor 0, so the whole track is expected; two rows give track / 1,
    // the same, and five give a quarter.
    EXPECT_FLOAT_EQ(t.l->thumb_step, rows < 3 ? track : track / float(rows - 1)) << rows;
  }
  List t;
  t.add("A");
  t.l->vtbl->Paint(t.l, -2);  // a track index below any row
  t.l->vtbl->Paint(t.l, 100);
  EXPECT_EQ(t.l->rows[0].style, 1);
  t.l->vtbl->Paint(t.l, 0);
  EXPECT_EQ(t.l->rows[0].style, 4);
}

}  // namespace
