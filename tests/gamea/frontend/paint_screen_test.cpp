// The paint shop screen frame by frame in check mode on the paint fixture:
// clicks given as script presses at the cursor the body places, undo, double
// clicks, the clear, mirror and flip menus, the exit prompt, and the decal
// transfer on a pak file (questions, progress, errors, the rumble pak); and a
// whole run from the main menu that paints, saves and exits, twice alike,
// whose pak file car select then loads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/frontend/vx_carselect.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_paint.h"
#include "gamea/race/vx_records.h"
#include "tests/fixtures/gamea_model.h"
#include "tests/fixtures/gamea_paint.h"
#include "tests/fixtures/gamea_pak_decal.h"
#include "tests/gamea/frontend/front_harness.h"
#include "tests/gamea/frontend/paint_run.h"

namespace HLV_NS {
namespace {

// ---- the decals as the car holds them ----

std::vector<u8> decal(s32 s, bool note_rows = false) {
  // Two texels share a byte, so a row is w / 2 bytes. note_rows takes the row count a pak note
  // stores, which can exceed the drawn height: slot 1 draws 15 rows and its note has one more. A
  // decal the car does not give comes back empty, so it matches no fixture slot.
  vx_decal d{};
  if (!vx_decal_get(D_8028AB08, s, &d)) return {};
  const u32 rows = note_rows ? vx_decal_rows(s, d.h) : d.h;
  return std::vector<u8>(d.texels, d.texels + d.w / 2 * rows);
}
// Reads a 4-bit texel, the even x in the high half of the byte. Odd rows are stored with the two
// 4-byte words of each 8 bytes swapped, which x ^ 8 undoes. With w 64, texel (3, 1) is byte 32 +
// 11 / 2 = 37, low half.
s32 at(const std::vector<u8>& t, s32 w, s32 x, s32 y) {
  const u8 b = t[size_t(y * (w / 2) + ((x ^ ((y & 1) * 8)) / 2))];
  return x & 1 ? b & 15 : b >> 4;
}
// Uses the same address as at(), and keeps the other texel of the byte. c must be 0 to 15, since a
// larger value would spill into the neighbour or be cut off.
void put(std::vector<u8>& t, s32 w, s32 x, s32 y, s32 c) {
  u8& b = t[size_t(y * (w / 2) + ((x ^ ((y & 1) * 8)) / 2))];
  b = x & 1 ? u8((b & 0xF0) | c) : u8((b & 0x0F) | c << 4);
}
// The mask has one bit a texel, the leftmost in the top bit, with rows padded to whole bytes and
// no swap on odd rows. At width 48, texel (10, 2) is byte 2 * 6 + 1 = 13, bit 5. An empty mask
// protects nothing.
bool masked(s32 s, s32 x, s32 y) {
  const std::vector<u8> m = gamea_paint_mask(s);
  const s32 w = s32(kPaintDecals[s].w);
  return !m.empty() && (m[size_t(y * ((w + 7) / 8) + x / 8)] >> (7 - (x & 7)) & 1);
}
// The fixture's slot with every unprotected texel of its height set to c.
std::vector<u8> cleared(s32 s, s32 c) {
  // Starts from the full note-sized texels and rewrites the drawn rows alone, so an extra note row
  // keeps the fixture's bytes. The result must therefore be compared with decal(s, true), not with
  // decal(s).
  std::vector<u8> t = gamea_paint_texels(s);
  const s32 w = s32(kPaintDecals[s].w);
  for (s32 y = 0; y < s32(kPaintDecals[s].h); ++y)
    for (s32 x = 0; x < w; ++x)
      if (!masked(s, x, y)) put(t, w, x, y, c);
  return t;
}
// Goes through at() and put(), so the word swap of odd rows is honoured on both sides. Writing
// into a copy keeps the source texels intact while both halves of a row change places.
std::vector<u8> flipped(const std::vector<u8>& t, s32 w, s32 h) {
  std::vector<u8> f = t;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) put(f, w, w - 1 - x, y, at(t, w, x, y));
  return f;
}
std::vector<u8> fixture(s32 s) {
  // Cut to the drawn height, so that it has the same length as decal(s) without the note's extra
  // rows.
  std::vector<u8> t = gamea_paint_texels(s);
  t.resize(kPaintDecals[s].w / 2 * kPaintDecals[s].h);
  return t;
}

// ---- driving the screen ----

// From the first frame in: player 0's car kind 0 in the paint shop, up to
// the end of its fade in.
void enter() {
  D_80324300[0] = VxPlayerRecord{};
  D_8031B760[0].player = hlv_addr32(&D_80324300[0]);
  D_8031B760[0].kind = 0;
  D_80271FA8 = 0;
  VxModeSet(VxPaintShopScreen);
  paint_frames(12);
}

void click_button(s32 b, const std::function<void()>& before = {}) {
  // The rectangle is copied from the screen's own table and clicked at its centre, so a test does
  // not depend on where a button is placed.
  const VxPaintRect r = D_80369CD8[b];
  paint_click(r.x + r.w / 2, r.y + r.h / 2, before);
}
void click_thumb(s32 s) {
  const VxImage& im = D_8028CBA0[s];
  paint_click(im.x + im.dw / 2, im.y + im.dh / 2);
}
void click_texel(s32 x, s32 y) {
  // Texel row 0 is at the bottom of the canvas and a texel is taken as 4 pixels square. On a
  // canvas 128 high, y = 20 gives 128 - 80 - 1 = 47 pixels below the top, inside the rows 44 to 47
  // of that texel.
  const VxPaintRect& r = D_8028DB94;
  paint_click(r.x + 4 * x + 1, r.y + r.h - 4 * y - 1);
}
void click_swatch(s32 s, const std::function<void()>& before = {}) {
  const VxPaintSwatch& w = D_80369B98[s];
  paint_click(w.x + w.w / 2, w.y + w.h / 2, before);
}
// Off the canvas, where the menus take their keys.
void menu_key(const char* keys) {
  D_8028D110.x = 600;
  D_8028D110.y = 30;
  paint_press(keys);
}

const char* mode() {
  if (VxModeIs(VxPaintShopScreen)) return "paint";
  if (VxModeIs(VxFrontReturnToTitle)) return "title";
  if (VxModeIs(VxMainMenu)) return "main";
  if (VxModeIs(VxCarSelect)) return "cars";
  return "other";
}

// ---- canvas operations ----

TEST(VxPaintShop, UndoPutsBackTheLastCommittedDecalOnceEvenFromAnotherSlot) {
  // The undo copy belongs to the slot that was changed, not to the one selected when UNDO is
  // clicked. Fill slot 2, select slot 3, undo: slot 2 must return to the fixture while slot 3 is
  // untouched, and the change count must go from 1 back to 0.
  child_run r = front_run(gamea_paint_image(), "", [] {
    enter();
    front_note("start slot %d tool %d colour %d", D_8028DB68, D_8028DB60, D_8028DB58);
    click_texel(10, 20);  // the fill tool on slot 2
    front_note("fill %d changes %d", decal(2, true) == cleared(2, 3), D_8028DBB4);
    click_thumb(3);
    click_button(VX_TOOL_UNDO);
    front_note("undo slot 2 back %d slot 3 kept %d changes %d tool %d", decal(2) == fixture(2),
               decal(3) == fixture(3), D_8028DBB4, D_8028DB60);
    click_texel(0, 0);  // fills slot 3, then undo twice
    click_button(VX_TOOL_UNDO);
    // The first undo uses up the copy, so this one must find nothing: it may neither put the fill
    // back nor take the change count below 0.
    click_button(VX_TOOL_UNDO);
    front_note("twice slot 3 back %d slot 2 kept %d changes %d", decal(3) == fixture(3), decal(2) == fixture(2),
               D_8028DBB4);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "start slot 2 tool 2 colour 3\nfill 1 changes 1\n"
                         "undo slot 2 back 1 slot 3 kept 1 changes 0 tool 2\n"
                         "twice slot 3 back 1 slot 2 kept 1 changes 0\n"))
      << r.out;
}

TEST(VxPaintShop, ASecondClickWithin349MsOpensThePopUpOrTheMixerAnd350MsDoesNot) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    enter();
    // Makes the rectangle tool current first, so that the timed clicks below land on a button
    // already chosen and only the elapsed time decides.
    click_button(VX_TOOL_RECT);
    // 350 is tried first because it should open nothing, which leaves the screen plain for the 349
    // case.
    for (u32 ms : {350u, 349u}) {
      // Runs ahead of every frame of the press, so whichever frame takes the click sees the last
      // click exactly ms behind the clock. Setting it once before the press would let the frames
      // in between add to the gap.
      auto since = [ms] { D_80369B88 = vx_paint_ms() - ms; };
      click_button(VX_TOOL_RECT, since);
      front_note("button %u: pop-up %d", ms, D_8028DBE0);
      // An open pop-up takes the keys, so it has to be closed before the swatch can be clicked.
      if (D_8028DBE0) menu_key("B");
      click_swatch(3, since);  // the current colour
      front_note("swatch %u: mixer %d colour %d", ms, D_8028DBD4, D_8028DB58);
      if (D_8028DBD4) menu_key("B");
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "button 350: pop-up 0\nswatch 350: mixer 0 colour 3\n"
                         "button 349: pop-up 1\nswatch 349: mixer 1 colour 3\n"))
      << r.out;
}

TEST(VxPaintShop, ClearingAllDecalsKeepsProtectedTexelsAndCannotBeUndone) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    enter();
    click_button(VX_TOOL_CLEAR);
    // The choice starts at 0, and each DR moves it by one, so two presses reach choice 2.
    menu_key("DR");
    menu_key("DR");  // all decals to the selected colour
    menu_key("A");
    // A slot counts only if its unprotected texels are all colour 3 and its protected texels and
    // extra note row still equal the fixture. A total of 10 is thus every slot, and the same total
    // after UNDO shows that nothing was put back.
    auto count = [] {
      s32 n = 0;
      for (s32 s = 0; s < VX_DECALS; ++s) n += decal(s, true) == cleared(s, 3);
      return n;
    };
    front_note("cleared %d slot %d tool %d", count(), D_8028DB68, D_8028DB60);
    click_button(VX_TOOL_UNDO);
    front_note("after undo %d", count());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "cleared 10 slot 2 tool 2\nafter undo 10\n")) << r.out;
}

TEST(VxPaintShop, FlippingTwiceGivesTheDecalBackAndMirroringNeedsAnEqualPartner) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    enter();
    click_thumb(3);
    const std::vector<u8> before = decal(3);
    // The first pass must give the flipped picture and differ from the original, which also proves
    // that the decal is not symmetric; the second must give the original again. Without the first
    // check, a flip that did nothing would pass as two flips.
    for (s32 k = 0; k < 2; ++k) {
      click_button(VX_TOOL_MIRROR);
      menu_key("DR");  // FLIP H
      menu_key("A");
      front_note("flip %d: mirrored %d back %d", k, decal(3) == flipped(before, 48, 32), decal(3) == before);
    }
    click_thumb(0);
    click_button(VX_TOOL_MIRROR);
    menu_key("A");  // MIRROR: slot 0 onto slot 1, the note's extra row left alone
    const std::vector<u8> right = decal(1, true);
    // The 15 drawn rows come from slot 0. The 32 bytes added after them are slot 1's own last row,
    // 64 texels at two to a byte.
    std::vector<u8> want = flipped(decal(0), 64, 15);
    want.insert(want.end(), right.end() - 32, right.end());
    // As want takes its last row from the result itself, comparing the two cannot show whether
    // that row changed. The separate comparison with the fixture's bytes does.
    const std::vector<u8> first = gamea_paint_texels(1);
    front_note("mirror: slot %d right %d extra row kept %d", D_8028DB68, right == want,
               std::equal(right.end() - 32, right.end(), first.end() - 32));
    paint_frames(20);  // the car view turns to the right door, taking no thumbnail clicks meanwhile
    click_thumb(6);
    // Taken before the mirror is tried, since slot 7 is the partner that a wrongly accepted mirror
    // of slot 6 would overwrite.
    const std::vector<u8> seven = decal(7);
    front_printed([] {
      click_button(VX_TOOL_MIRROR);
      menu_key("A");
    });
    // A mirror that works moves the selection to the partner, as from slot 0 to slot 1 above. A
    // refused one must stay on slot 6.
    front_note("unequal: slot %d seven kept %d", D_8028DB68, decal(7) == seven);
    menu_key("B");
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "flip 0: mirrored 1 back 0\nflip 1: mirrored 0 back 1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "mirror: slot 1 right 1 extra row kept 1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "MIRROR IS NOT APPLICABLE\nTO THE CURRENT DECAL\n")) << r.out;
  EXPECT_TRUE(has(r.out, "unequal: slot 6 seven kept 1\n")) << r.out;
}

TEST(VxPaintShop, ExitLeavesAtOnceWithoutChangesAndAsksAfterThem) {
  for (bool changed : {false, true}) {
    // Each case gets its own run, so the change count starts fresh. The text printed while EXIT is
    // clicked tells whether the question was asked.
    child_run r = front_run(gamea_paint_image(), "", [changed] {
      enter();
      if (changed) click_texel(1, 1);
      front_printed([] { click_button(VX_TOOL_EXIT); });
      if (changed) {
        // B answers no: the screen must stay, with the fill tool back and the leaving flag clear.
        // A second EXIT then has to ask again before A can confirm it.
        menu_key("B");
        front_note("after no: %s tool %d leaving %d", mode(), D_8028DB60, D_8028DBE8);
        click_button(VX_TOOL_EXIT);
        menu_key("A");
      }
      paint_frames(30);
      front_note("ends in %s", mode());
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    // Compares with changed rather than just looking for the text, so the run without changes
    // fails if the question does appear.
    EXPECT_EQ(has(r.out, "CHANGES NOT SAVED.\nEXIT ANYWAY?\n"), changed) << r.out;
    if (changed) {
      EXPECT_TRUE(has(r.out, "after no: paint tool 2 leaving 0\n")) << r.out;
    }
    // Either mode counts as having left the paint shop.
    EXPECT_TRUE(has(r.out, "ends in main\n") || has(r.out, "ends in title\n")) << r.out;
  }
}

// ---- the app's pointer (app builds) ----

// The pointer at a 640 x 480 point, buttons held (bit 0 primary).
void pointer(s32 buttons, s32 x, s32 y) { HLV_ENTRY(pointer)(buttons, (f32(x) + 0.5f) / 640, (f32(y) + 0.5f) / 480); }
// A pointer press and release at a point, a frame each.
void tap_at(s32 x, s32 y) {
  // The release is sent at the same point as the press, so the tap does not turn into a drag. Each
  // state needs at least one frame of its own, or the screen would never see the button go down.
  pointer(1, x, y);
  paint_frames(1);
  pointer(0, x, y);
  paint_frames(2);
}
void app_pointer() {
  // Called before enter(), so the screen already opens with the app's pointer in use.
  hlv_app = 1;
  hlv_touch_shown(0, 640, 480, 1, 1);
}
// The screen point inside texel (x, y) of the current decal.
s32 tx(s32 x) { return D_8028DB94.x + D_8028DB94.w * x / D_8028DB88 + 1; }
// Counts up from the bottom edge like click_texel, but scales by the decal's own height instead of
// assuming 4 pixels. With 32 rows on a canvas 128 high, y = 16 gives 128 - 64 - 2 = 62, inside
// that texel's pixels 60 to 63.
s32 ty(s32 y) { return D_8028DB94.y + D_8028DB94.h - D_8028DB94.h * y / D_8028DB8C - 2; }

TEST(VxPaintShopPointer, AFingerHeldAtEntryPaintsOnlyWhenPressedAgainAndAFlickPaintsAnUnbrokenStroke) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    app_pointer();
    // The button goes down before the mode is set and stays down through the fade in. The screen
    // must not read it as a new press, or the canvas would be filled by the touch that opened the
    // screen.
    pointer(1, 330, 200);  // down on slot 2's canvas before the screen opens
    enter();
    paint_frames(4);
    front_note("held: slot %d filled %d", D_8028DB68, decal(2, true) == cleared(2, 3));
    // The release has to be seen before the tap, since the screen waits for a fresh press before
    // it paints.
    pointer(0, 330, 200);
    paint_frames(2);
    tap_at(330, 200);
    front_note("pressed again: filled %d", decal(2, true) == cleared(2, 3));
    click_button(VX_TOOL_BRUSH);
    click_thumb(3);
    // 40 pixels in one frame is about ten texels at 4 pixels each, so a brush that painted only at
    // the sampled points would leave a gap between the two ends.
    const s32 y = 16, x0 = tx(4), x1 = x0 + 40;
    pointer(1, x0, ty(y));
    paint_frames(1);
    pointer(1, x1, ty(y));  // one frame later, 40 pixels on
    paint_frames(1);
    pointer(0, x1, ty(y));
    paint_frames(2);
    std::string row;
    for (s32 x = 0; x < 20; ++x) row += char('0' + VxPaintGet(x, y));
    // Finds the last texel whose left edge is at or before x1. At 4 pixels a texel, x0 is 17 and
    // x1 57 pixels from the canvas edge; texel 14 starts at 56 and texel 15 at 60, so the stroke
    // must cover texels 4 to 14.
    s32 last = 4;
    while (last < D_8028DB88 && D_8028DB94.x + D_8028DB94.w * (last + 1) / D_8028DB88 <= x1) last++;
    bool unbroken = true;
    for (s32 x = 4; x <= last; ++x) unbroken = unbroken && VxPaintGet(x, y) == 3;
    front_note("flick %s over texels 4..%d unbroken %d", row.c_str(), last, unbroken);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "held: slot 2 filled 0\npressed again: filled 1\n")) << r.out;
  EXPECT_TRUE(has(r.out, " unbroken 1\n")) << r.out;
}

TEST(VxPaintShopPointer, ATapHighlightsAPopUpChoiceAndASecondTapConfirmsIt) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    app_pointer();
    enter();
    click_button(VX_TOOL_CLEAR);
    // The choices are 76 pixels apart, so choice 2 is hit at x = 176 + 152 + 32 = 360 and y = 256.
    const s32 cx = 176 + 76 * 2 + 32, cy = 232 + 24;  // CLEAR ALL DECALS TO SELECTED COLOR
    tap_at(cx, cy);
    // The first tap may only move the highlight: choice 2 is marked, the clear tool is still
    // current and slot 3 is unchanged. Clearing on one tap would be costly, as this clear cannot
    // be undone.
    front_note("first: choice %d tool %d slot 3 kept %d", D_8028CFEC, D_8028DB60, decal(3) == fixture(3));
    tap_at(cx, cy);
    s32 n = 0;
    for (s32 s = 0; s < VX_DECALS; ++s) n += decal(s, true) == cleared(s, 3);
    front_note("second: cleared %d tool %d", n, D_8028DB60);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "first: choice 2 tool 8 slot 3 kept 1\nsecond: cleared 10 tool 2\n")) << r.out;
}

TEST(VxPaintShopPointer, DraggingOnTheMixersBarsSetsTheComponentFromThePointer) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    app_pointer();
    enter();
    // Holding the last click 100 ms back, well inside the 349 ms limit, lets a single scripted
    // click count as the second one.
    click_swatch(3, [] { D_80369B88 = vx_paint_ms() - 100; });  // a second click on the colour: the mixer
    const VxPaintSwatch& c = D_80369B98[3];
    // The bar maps a pixel to two steps of the component, so x = 300 gives 30.
    pointer(1, 300, 200);  // on the red bar: 2 x (300 - 285)
    paint_frames(1);
    front_note("mixer %d bar %d red %d", D_8028DBD4, D_8028DCE0, c.r);
    // 2 x (500 - 285) is 430, which must stop at 255. The bar caught at the press stays in force
    // until the release, though y is now level with another bar.
    pointer(1, 500, 240);  // dragged on past 128 pixels, off the bar's rows: still red
    paint_frames(1);
    front_note("dragged red %d", c.r);
    pointer(0, 500, 240);
    paint_frames(1);
    // The release comes first and the move after it, so a bar still held by mistake would show up
    // as red changing from 255 to 10.
    pointer(0, 290, 240);  // moved with nothing held: no change
    paint_frames(1);
    // c refers to the live swatch, so the old blue has to be copied before the press changes it.
    const u8 blue = c.b;
    pointer(1, 290, 240);  // the blue bar
    paint_frames(1);
    front_note("released red %d blue %d from %d bar %d", c.r, c.b, blue, D_8028DCE0);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // The text stops before the old blue value, which comes from the fixture's palette and is
  // printed only to help read a failure. The bar number after it is checked on its own.
  EXPECT_TRUE(has(r.out, "mixer 1 bar 0 red 30\ndragged red 255\nreleased red 255 blue 10 from ")) << r.out;
  EXPECT_TRUE(has(r.out, " bar 2\n")) << r.out;
}

TEST(VxPaintShop, ACarWhoseDecalsDoNotFitGetsNoPaintShopAndNoTransfer) {
  hlv_romdata_image img = gamea_paint_image();
  std::vector<u8> car = gamea_paint_car();
  // Entries are 36 bytes each, so slot 3's begins 108 bytes in. 40 leaves a remainder of 8 when
  // divided by 16, which the word swap on odd rows cannot handle.
  car[kPaintEntries + 36 * 3 + 13] = 40;  // slot 3 40 texels wide
  img.packed(kPaintCarRom, car);
  child_run r = front_run(img, "", [] {
    // The pak is valid and merely holds no notes, so the transfer error below comes from the car's
    // decals and not from the pak.
    front_pak(gamea_pak_file({}));
    enter();
    front_note("ends in %s: %s", mode(), static_cast<const char*>(D_8028A88C[0]));
    u8 finished = 0;
    s32 err = 0;
    // Calls the transfer directly, as car select does, because the paint shop has already closed.
    // The loop stops at the first error, which must come without the transfer being left busy.
    for (s32 k = 0; k < 3 && !err; ++k) front_frame([&] { err = VxDecalPakTransfer(CAR_SLOT0, 0, 9, 1, &finished); });
    front_note("transfer error %d finished %d busy %d", err, finished, D_8028DCBC);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "ends in title: ERROR: decal width not a multiple of 16\n") ||
              has(r.out, "ends in main: ERROR: decal width not a multiple of 16\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "transfer error 99999 finished 0 busy 0\n")) << r.out;
}

// ---- the transfer ----

std::vector<size_t> note_sizes() {
  // These are the sizes as stored in a note, extra rows included, and they are what splits a
  // note's data into slots.
  std::vector<size_t> sizes;
  for (s32 s = 0; s < VX_DECALS; ++s) sizes.push_back(gamea_paint_texels(s).size());
  return sizes;
}

TEST(VxPaintShopPak, ASaveWritesTheNoteOneSlotAFrameAndOverwritingAsksFirst) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    // The pak starts with a note that is not the paint shop's, so the save has to add a second one
    // and leave the first with its 512 bytes.
    const std::string pak = front_pak(gamea_pak_file({gamea_pak_filled("OTHER", 512, 7)}));
    enter();
    click_texel(0, 0);
    std::vector<s32> offsets;
    front_printed([&offsets] {
      click_button(VX_TOOL_SAVE);
      menu_key("A");  // SAVE DECALS?
      // Stepping frame by frame lets the progress value be read after each one. Zero and repeated
      // values are skipped, so the list holds one entry for each advance; 60 frames is the limit
      // if the save never ends.
      for (s32 f = 0; f < 60 && D_8028DB60 == VX_TOOL_SAVE; ++f) {
        front_frame(VxModeRun);
        if (D_8028DCC4 && (offsets.empty() || offsets.back() != D_8028DCC4)) offsets.push_back(D_8028DCC4);
      }
    });
    std::vector<gamea_pak_note> notes;
    const std::vector<u8> saved = front_bytes(pak);
    const bool parsed = gamea_pak_parse(saved, &notes);
    front_note("parsed %d notes %zu tool %d changes %d error %d", parsed, notes.size(), D_8028DB60, D_8028DBB4,
               D_802724F0);
    std::vector<std::vector<u8>> slots;
    std::array<u8, 32> pal{};
    // The new note must be second, have the full size and carry the expected 16 name bytes. If any
    // of these fails, all is false and the slot loop below never indexes the slots.
    bool all = notes.size() == 2 && gamea_decal_slots(notes[1].data, note_sizes(), &slots, &pal) &&
               notes[1].data.size() == VX_DECAL_NOTE &&
               !std::memcmp(notes[1].name.data(), VxDecalNoteName, 16) && notes[0].data.size() == 512;
    for (s32 s = 0; all && s < VX_DECALS; ++s) all = slots[size_t(s)] == decal(s, true);
    vx_decal d{};
    vx_decal_get(D_8028AB08, 2, &d);
    front_note("note holds the decals %d palette %d", all, all && !std::memcmp(pal.data(), d.palette, 32));
    // One slot a frame: each offset one slot's size past the last.
    bool steps = offsets.size() == size_t(VX_DECALS);
    size_t sum = 0;
    // Adds to the running sum and compares in one step. The first offset must equal slot 0's size,
    // the second the sizes of slots 0 and 1 together, and so on; two slots written in one frame
    // would skip a value and fail.
    for (size_t i = 0; steps && i < offsets.size(); ++i) steps = size_t(offsets[i]) == (sum += note_sizes()[i]);
    front_note("bar steps %d of %zu", steps, offsets.size());
    // Overwriting asks; B writes nothing and ends without an error.
    click_texel(5, 5);
    click_button(VX_TOOL_SAVE);
    menu_key("A");
    front_printed([] {
      // Waits for the state in which the overwrite question is up, then draws two more frames so
      // its text is caught while printing is recorded.
      for (s32 f = 0; f < 20 && D_80369E60 != 5; ++f) front_frame(VxModeRun);
      paint_frames(2);
    });
    menu_key("B");
    paint_frames(4);
    // The whole pak file is compared, so even a change outside the decal note would be noticed.
    front_note("after B: same %d tool %d error %d busy %d", front_bytes(pak) == saved, D_8028DB60, D_802724F0,
               D_8028DCBC);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "SAVE DECALS?\n")) << r.out;
  EXPECT_TRUE(has(r.out, "SAVING DECALS...\n")) << r.out;
  EXPECT_TRUE(has(r.out, "parsed 1 notes 2 tool 2 changes 0 error 0\nnote holds the decals 1 palette 1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "bar steps 1 of 10\n")) << r.out;
  EXPECT_TRUE(has(r.out, "OK TO OVERWRITE\nSAVED DECALS?\n")) << r.out;
  EXPECT_TRUE(has(r.out, "after B: same 1 tool 2 error 0 busy 0\n")) << r.out;
}

TEST(VxPaintShopPak, ASaveWithFewerThan62FreePagesEndsWithError7AndWritesNothing) {
  child_run r = front_run(gamea_paint_image(), "", [] {
    // A page is 256 bytes, so this note takes 62 of the 123 pages a Controller Pak has for notes.
    // That leaves 61, one short of what a save needs.
    const std::string pak = front_pak(gamea_pak_file({gamea_pak_filled("BIG", 62 * 256, 1)}));
    const std::vector<u8> before = front_bytes(pak);
    enter();
    click_button(VX_TOOL_SAVE);
    front_printed([] {
      menu_key("A");
      for (s32 f = 0; f < 40 && !D_802724F0; ++f) front_frame(VxModeRun);
      paint_frames(2);
    });
    front_note("error %d same %d", D_802724F0, front_bytes(pak) == before);
    // A closes the message, which must clear the error and give the fill tool back, or the screen
    // would stay stuck on it.
    menu_key("A");
    front_note("dismissed: error %d tool %d", D_802724F0, D_8028DB60);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "62 PAGES AND ONE NOTE")) << r.out;
  EXPECT_TRUE(has(r.out, "error 7 same 1\ndismissed: error 0 tool 2\n")) << r.out;
}

TEST(VxPaintShopPak, ALoadMergesThroughTheMasksAndACancelledQuestionLetsTheCarSelectLoadAtOnce) {
  std::vector<std::vector<u8>> slots;
  // Each slot is filled with its own byte, 0x90 for slot 0 up to 0x99 for slot 9, so data loaded
  // into the wrong slot is noticed. The texels read 9 and the slot number in turn.
  for (s32 s = 0; s < VX_DECALS; ++s) slots.push_back(std::vector<u8>(gamea_paint_texels(s).size(), u8(0x90 + s)));
  std::array<u8, 32> pal{};
  // Runs from 200 down to 169, so no two bytes are equal and a shifted palette cannot match.
  for (u32 i = 0; i < 32; ++i) pal[i] = u8(200 - i);
  child_run r = front_run(gamea_paint_image(), "", [&slots, &pal] {
    front_pak(gamea_pak_file({gamea_decal_note(slots, pal)}));
    enter();
    // Cancelled at the question: nothing loaded, the tool back.
    front_printed([] {
      // B at the question must leave nothing behind: had the transfer stayed busy or kept its
      // place, the direct call below would continue it instead of starting its own load.
      click_button(VX_TOOL_LOAD);
      menu_key("B");
    });
    front_note("cancelled: slot 4 kept %d tool %d busy %d", decal(4) == fixture(4), D_8028DB60, D_8028DCBC);
    // The car select's call: no question, straight to the load.
    u8 finished = 0;
    s32 err = 0, calls = 0;
    front_printed([&] {
      // The transfer does a part of its work at each call, so it is called once a frame until it
      // reports an end or an error. 80 calls is the limit.
      for (; calls < 80 && !finished && !err; ++calls)
        front_frame([&] { err = VxDecalPakTransfer(D_8028AB08, 0, VX_TOOL_LOAD, 1, &finished); });
    });
    bool loaded = true;
    for (s32 s = 0; s < VX_DECALS; ++s) {
      const std::vector<u8> t = decal(s, true);
      const s32 w = s32(kPaintDecals[s].w);
      for (s32 y = 0; y < s32(vx_decal_rows(s, kPaintDecals[s].h)); ++y)
        for (s32 x = 0; x < w; ++x) {
          // Texels x and x ^ 1 share a byte, and the load merges by whole bytes. The car's byte
          // stays only if both are protected; if texel 6 is protected and 7 is not, both come from
          // the note.
          const bool keep = masked(s, x, y) && masked(s, x ^ 1, y);
          const s32 want = keep ? at(gamea_paint_texels(s), w, x, y) : at(slots[size_t(s)], w, x, y);
          loaded = loaded && at(t, w, x, y) == want;
        }
    }
    vx_decal d{};
    vx_decal_get(D_8028AB08, 2, &d);
    u8* body = vx_decal_body_palette(D_8028AB08, 0);
    // The body palette is checked for its first 4 bytes only, which are two 16-bit colours. It may
    // be null, so it is tested before it is read.
    front_note("car select load: finished %d error %d loaded %d palette %d body %d", finished, err, loaded,
               !std::memcmp(d.palette, pal.data(), 32), body && !std::memcmp(body, pal.data(), 4));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "cancelled: slot 4 kept 1 tool 2 busy 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "LOAD DECALS?\n")) << r.out;
  EXPECT_TRUE(has(r.out, "LOADING DECALS...\n")) << r.out;
  EXPECT_TRUE(has(r.out, "car select load: finished 1 error 0 loaded 1 palette 1 body 1\n")) << r.out;
  // The car select's load asked nothing.
  const size_t cancelled = r.out.find("cancelled:");
  // The paint shop's own question was printed before the cancelled line, so the search has to
  // start at that line.
  EXPECT_EQ(r.out.find("LOAD DECALS?", cancelled), std::string::npos) << r.out;
}

TEST(VxPaintShopPak, ALoadThatFailsPartWayLeavesNothingToUndo) {
  std::vector<std::vector<u8>> slots;
  for (s32 s = 0; s < VX_DECALS; ++s) slots.push_back(std::vector<u8>(gamea_paint_texels(s).size(), u8(0x90 + s)));
  gamea_pak_note note = gamea_decal_note(slots, {});
  note.data.resize(1280);  // slots 0 and 1 whole, slot 2 cut short
  child_run r = front_run(gamea_paint_image(), "", [&note, &slots] {
    front_pak(gamea_pak_file({note}));
    enter();
    click_texel(10, 20);  // the fill on slot 2: the undo copy holds slot 2
    // Sets up the state at risk: a valid undo copy of slot 2 taken before the load.
    front_note("filled %d undo valid %d", decal(2, true) == cleared(2, 3), D_8028DBDC);
    click_button(VX_TOOL_LOAD);
    menu_key("A");
    paint_frames(60);
    // The load fails at slot 2, after slots 0 and 1 were taken in. The copy must be dropped, as
    // the car no longer holds the decals it belonged to. The slot 0 figure is printed for reading
    // only; the check begins at slot 2.
    front_note("after the load: slot 0 loaded %d slot 2 kept %d undo valid %d busy %d", decal(0, true) == slots[0],
               decal(2, true) == cleared(2, 3), D_8028DBDC, D_8028DCBC);
    menu_key("A");
    paint_frames(10);
    // Slot 2 must keep its fill. If the old copy were still used, this click would put the slot
    // back to the fixture.
    click_button(VX_TOOL_UNDO);
    front_note("undo: slot 2 kept %d", decal(2, true) == cleared(2, 3));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "filled 1 undo valid 1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "slot 2 kept 1 undo valid 0 busy 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "undo: slot 2 kept 1\n")) << r.out;
}

TEST(VxPaintShopPak, ARumblePakGivenUpEndsWithoutAnErrorInThePaintShop) {
  child_run r = front_run(gamea_paint_image(), "rumble\n", [] {
    enter();
    click_button(VX_TOOL_SAVE);
    front_printed([] {
      menu_key("A");
      // Runs until the state that asks for the rumble pak to be removed. Giving up there is the
      // player's choice, so it must end with no error and with the transfer no longer busy.
      for (s32 f = 0; f < 30 && D_80369E60 != 10; ++f) front_frame(VxModeRun);
      paint_frames(2);
    });
    menu_key("B");
    paint_frames(4);
    front_note("given up: error %d tool %d busy %d", D_802724F0, D_8028DB60, D_8028DCBC);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "PLEASE REMOVE THE RUMBLE PAK\n")) << r.out;
  EXPECT_TRUE(has(r.out, "given up: error 0 tool 2 busy 0\n")) << r.out;
}

}  // namespace
}  // namespace HLV_NS

// ---- a whole paint, save and load ----

namespace HLV_NS {
namespace {

// Mixes each byte in with XOR and a multiply that wraps at 64 bits, so the result depends on the
// order of the bytes too. It is only ever compared between runs of this test.
u64 fnv(const std::vector<u8>& b) {
  u64 h = 1469598103934665603ull;
  for (u8 c : b) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Main menu, Paint Shop, car select, the paint shop: fill slot 2, a line on
// slot 0 mirrored to slot 1, save, exit. The pak file is copied to keep.
child_run paint_and_save(const std::string& trace, const std::string& keep) {
  return front_run(gamea_paint_image(), "pak\n", [keep] {
    const std::string pak = front_pak(gamea_pak_file({}));
    D_80324300[0] = VxPlayerRecord{};
    D_80324300[0].car_unlock = 0x0001;
    D_8031B760[0].player = hlv_addr32(&D_80324300[0]);
    D_8026FF08 = 1;
    D_80271FA8 = 0;
    VxModeSet(VxMainMenu);
    paint_frames(40);
    // Four steps take the carousel from its first entry to Paint Shop. A press during the slide
    // could be lost, hence the frames after each one.
    for (s32 k = 0; k < 4; ++k) {
      paint_press("DR");
      paint_frames(20);  // the carousel's slide
    }
    paint_press("A");
    for (s32 f = 0; f < 60 && !VxModeIs(VxCarSelect); ++f) front_frame(VxModeRun);
    paint_frames(20);
    // Confirms car select's rows one after another and stops as soon as the mode changes, so that
    // no spare A reaches the paint shop.
    for (s32 k = 0; k < 4 && VxModeIs(VxCarSelect); ++k) {
      paint_press("A");
      paint_frames(10);
    }
    // The mode alone is not enough: the wait also needs the screen's own flag to be set before
    // clicks are sent.
    for (s32 f = 0; f < 60 && !(VxModeIs(VxPaintShopScreen) && D_8028DC80); ++f) front_frame(VxModeRun);
    paint_frames(10);
    front_note("in %s slot %d tool %d colour %d", mode(), D_8028DB68, D_8028DB60, D_8028DB58);
    click_texel(10, 20);
    click_thumb(0);
    paint_frames(20);
    click_button(VX_TOOL_LINE);
    // The line tool takes two clicks, one for each end.
    click_texel(2, 3);
    click_texel(40, 11);
    click_button(VX_TOOL_MIRROR);
    menu_key("A");
    paint_frames(20);
    click_button(VX_TOOL_SAVE);
    menu_key("A");
    for (s32 f = 0; f < 80 && D_8028DB60 == VX_TOOL_SAVE; ++f) front_frame(VxModeRun);
    const std::vector<u8> file = front_bytes(pak);
    // The child's pak does not outlast its run, so a copy goes to a path the parent can read.
    std::ofstream(keep, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::vector<gamea_pak_note> notes;
    std::vector<std::vector<u8>> slots;
    const bool note = gamea_pak_parse(file, &notes) && notes.size() == 1 &&
                      gamea_decal_slots(notes[0].data, note_sizes(), &slots);
    const std::vector<u8> two = note ? slots[2] : std::vector<u8>();
    // Slot 0 must differ from the fixture first. Otherwise a line that was never drawn could pass
    // if the two fixture slots already mirrored each other.
    bool mirrored = note && slots[0] != gamea_paint_texels(0);
    for (s32 y = 0; mirrored && y < 15; ++y)
      for (s32 x = 0; x < 64; ++x) mirrored = mirrored && at(slots[1], 64, 63 - x, y) == at(slots[0], 64, x, y);
    // Putting the hash in the output makes the comparison of the two runs' text cover the pak file
    // as well.
    front_note("note %d slot 2 filled %d slot 1 mirrored %d pak %016llx", note, two == cleared(2, 3), mirrored,
               static_cast<unsigned long long>(fnv(file)));
    click_button(VX_TOOL_EXIT);
    paint_frames(30);
    front_note("ends in %s", mode());
  }, trace);
}

TEST(VxPaintShopRun, PaintSaveAndExitFromTheMainMenuTraceAlikeTwiceAndTheCarSelectLoadsTheNote) {
  temp_folder dir;
  const std::string keep = dir.path + "/pak.bin";
  child_run a = paint_and_save(dir.path + "/trace0.txt", keep);
  ASSERT_TRUE(a.exited(0)) << a.out;
  // Both runs write to the same keep path, so the first file has to be read before the second run
  // replaces it.
  const std::vector<u8> pak = front_bytes(keep);
  child_run b = paint_and_save(dir.path + "/trace1.txt", keep);
  ASSERT_TRUE(b.exited(0)) << b.out;
  EXPECT_TRUE(has(a.out, "in paint slot 2 tool 2 colour 3\n")) << a.out;
  EXPECT_TRUE(has(a.out, "note 1 slot 2 filled 1 slot 1 mirrored 1 pak ")) << a.out;
  EXPECT_TRUE(has(a.out, "ends in main\n") || has(a.out, "ends in title\n")) << a.out;
  EXPECT_EQ(a.out, b.out);
  const std::vector<u8> trace = front_bytes(dir.path + "/trace0.txt");
  // Two empty or missing traces would compare equal, so the size is checked first.
  EXPECT_GT(trace.size(), size_t(1000));
  EXPECT_TRUE(trace == front_bytes(dir.path + "/trace1.txt")) << "the two runs' traces differ";
  EXPECT_TRUE(pak == front_bytes(keep)) << "the two runs' pak files differ";
  ASSERT_FALSE(pak.empty());

  // Car select's pak decal row: the note into model slot 0 byte for byte,
  // then the own-decal row.
  child_run c = front_run(gamea_paint_image(),
                          "20 A\n24 -\n60 A\n64 -\n100 A\n104 -\n140 A\n144 -\n180 A\n184 -\n220 DR\n224 -\n260 A\n264 -\n",
                          [&pak] {
    front_pak(pak);
    D_80324300[0] = VxPlayerRecord{};
    D_80324300[0].car_unlock = 0x0001;
    D_8031B760[0].player = hlv_addr32(&D_80324300[0]);
    D_8026FF08 = 1;
    D_8026FF18 = 1;
    D_80272070 = 0;
    D_80272238 = 0;
    VxModeSet(VxCarSelect);
    paint_frames(200);
    std::vector<gamea_pak_note> notes;
    std::vector<std::vector<u8>> slots;
    s32 same = 0;
    // If the note cannot be parsed, same stays 0 and the expected count of 10 fails.
    if (gamea_pak_parse(pak, &notes) && notes.size() == 1 && gamea_decal_slots(notes[0].data, note_sizes(), &slots))
      for (s32 s = 0; s < VX_DECALS; ++s) {
        vx_decal d{};
        // Compares the note's full slot, extra row included. A load keeps the car's protected
        // texels, but the note was saved from this same car, so a correct load matches in every
        // byte.
        same += vx_decal_get(CAR_SLOT0, s, &d) &&
                std::equal(slots[size_t(s)].begin(), slots[size_t(s)].end(), d.texels);
      }
    front_note("slots loaded %d row %d count %d", same, D_80316278[0], D_80316288[0]);
  });
  ASSERT_TRUE(c.exited(0)) << c.out;
  EXPECT_TRUE(has(c.out, "slots loaded 10 row 2 count 3\n")) << c.out;
}

}  // namespace
}  // namespace HLV_NS
