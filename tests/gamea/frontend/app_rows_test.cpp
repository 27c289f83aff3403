// The app's additions inside game A on a stand-in app layer, each in a
// child process in check mode: prompts and key caps, twin cars and their
// codes, the menu tune, the progress tick, the title's LOGO block, the
// OPTIONS rows with the course cut and the widened icon, and the SAVES
// screen. Built once per data build; the expectations that differ say so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_romimage.h"
#include "gamea/engine/vx_track.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_carselect.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_paint.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "tests/fixtures/gamea_app_blocks.h"
#include "tests/fixtures/gamea_menus.h"
#include "tests/fixtures/xm_module.h"
#include "tests/gamea/frontend/app_standin.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

// Fixed at compile time: the twin car codes and the menu tune differ by build, the other
// expectations here do not.
constexpr bool kJpn = HLV_JPN;

// The flag is set inside the child before the body runs, so the test process itself stays without
// the app's additions. What a body changes in g_app ends with its child too, so one test can't
// disturb the next.
child_run app_run(const hlv_romdata_image& img, const std::function<void()>& body, const std::string& script = "") {
  return front_run(img, script, [&body] {
    hlv_app = 1;
    body();
  });
}

// ---- prompts and key caps ----

TEST(LuPrompts, LabelsAndTextsByPromptStyleAndBinding) {
  child_run r = app_run(front_image(), [] {
    g_app.keys[1][3] = 42;  // player 2 steers left with LEFT SHIFT
    g_app.pads[0][3] = 0;   // and player 1 with the pad's A
    g_app.keys[1][2] = 0;   // player 2 reverses by pad only
    const struct {
      const char* style;
      s32 player;
      const char* text;
    } cases[] = {
        {"touch", 0, "Press {A} to go"},  {"touch", 0, "PRESS {A} WHEN READY."}, {"touch", 1, "{B} or pressing {A}"},
        {"touch", 0, "%wwPush {UP} or {DOWN} to adjust"}, {"keyboard", 0, "Press {A}, {B}, {START}"},
        {"keyboard", 1, "Press {A} or {UP}"}, {"pad", 0, "Press {A}, {B}, {START}, {DOWN}"}, {"pad", 1, "{UP}"},
    };
    // The style changes between calls within one process, so it has to be read on use and not kept
    // from the first call. In keyboard style player 2's {A} and {UP} follow that player's own
    // bindings: codes 30 and 19 are labelled A and R.
    for (const auto& c : cases) {
      setenv("LU_PROMPT", c.style, 1);
      front_note("%s %d [%s]", c.style, c.player, lu_ptext_p(c.player, c.text));
    }
    setenv("LU_PROMPT", "keyboard", 1);
    front_note("row 3: p2 key [%s]", lu_prompt_of(1, 3));
    front_note("row 2: p2 key, none: [%s]", lu_prompt_of(1, 2));
    setenv("LU_PROMPT", "pad", 1);
    front_note("row 3: p1 pad [%s]", lu_prompt_of(0, 3));
    // Long texts stop at 95 characters in every style; touch style cuts
    // its rewritten phrases at 95 before "{DOWN}" shrinks to "TAP".
    std::string big;
    while (big.size() < 200) big += "Press {A} {DOWN} ";
    // In touch style a 17-character repeat becomes "Tap {DOWN} ", 11 characters, so the cut at 95
    // leaves eight of them and "Tap {DO". With the whole {DOWN}s turned to TAP that makes 8 * 8 +
    // 7 = 71.
    for (const char* s : {"touch", "keyboard", "pad"}) {
      setenv("LU_PROMPT", s, 1);
      front_note("%s long %zu", s, strlen(lu_ptext(big.c_str())));
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "touch 0 [Tap to go]\ntouch 0 [TAP WHEN READY.]\ntouch 1 [TAP or tapping]\n"
            "touch 0 [%wwSwipe up or down to adjust]\nkeyboard 0 [Press ENTER, BKSP, ESC]\n"
            "keyboard 1 [Press A or R]\npad 0 [Press A, B, MENU, DOWN]\npad 1 [UP]\n"
            "row 3: p2 key [LSHIFT]\nrow 2: p2 key, none: [X]\nrow 3: p1 pad [A]\n"
            "touch long 71\nkeyboard long 95\npad long 95\n");
}

TEST(LuKeyCaps, CachedBySizeEmptiedByTheSeventeenthAndOversizedOnesRefused) {
  child_run r = app_run(front_image(), [] {
    VxFrameBeginLayout1();
    // h 13, w 5: a 24 x 24 texture of 1,152 bytes.
    const s32 drew = lu_cap_panel(0, 40, 40, 5, 13);
    // The cache was empty, so the first record and the start of the cap memory belong to the cap
    // just drawn. Texels are big-endian 16-bit words: row 12, column 12 is at byte 2 * (12 * 24 +
    // 12) = 600.
    const auto* rec = hlv_ptr32_as<VxRomImage>(LU_CAP_RECS);
    const u8* t = static_cast<const u8*>(hlv_rdram_span(LU_CAPS, 1152));
    front_note("drew %d caps %d used %u size %dx%d corner %04x centre %04x", drew, lu_cap_count(),
               lu_cap_next() - LU_CAPS, rec->width, rec->height, hlv_be16(t), hlv_be16(t + 2 * (12 * 24 + 12)));
    // A cap is found again by its first argument and size, not by its position: the same one at x
    // 80 adds nothing, while first argument 1 makes a second cap.
    lu_cap_panel(0, 80, 40, 5, 13);
    lu_cap_panel(1, 80, 40, 5, 13);
    front_note("again caps %d", lu_cap_count());
    // Fourteen more widths, 22 to 48, fill the cache to 16. The next new size then empties it and
    // stays as its one cap, so the 7,680 bytes in use afterwards are that cap's alone.
    for (s32 k = 1; k < 15; k++) lu_cap_panel(2, 0, 0, 20 + 2 * k, 16);
    front_note("sixteen caps %d", lu_cap_count());
    lu_cap_panel(2, 0, 0, 60, 16);
    front_note("seventeenth caps %d used %u", lu_cap_count(), lu_cap_next() - LU_CAPS);
    // A refusal returns 0 and leaves the cached cap in place.
    front_note("oversized %d caps %d", lu_cap_panel(2, 0, 0, 300, 200), lu_cap_count());
    // Extreme and negative sizes must be refused as well; size arithmetic on them could overflow
    // 32 bits.
    front_note("huge %d %d %d", lu_cap_panel(2, 0, 0, 5, 1157473920), lu_cap_panel(2, 0, 0, INT32_MAX, 16),
               lu_cap_panel(2, 0, 0, INT32_MIN, INT32_MIN));
    // Holds the descriptor with a size too large for a cap, to be put in place further down, while
    // the live one first gets a size that fits.
    VxImage big = D_8028D0B0;
    big.dw = 300, big.dh = 200;
    D_8028D0B0.dw = 24, D_8028D0B0.dh = 24;
    // An equal copy at another address gives 0: the A image is recognised by its address, not by
    // its contents.
    VxImage other = D_8028D0B0;
    front_note("image caps: A %d other %d", lu_keycap_image(&D_8028D0B0, 10, 10), lu_keycap_image(&other, 10, 10));
    D_8028D0B0 = big;
    front_note("oversized A %d", lu_keycap_image(&D_8028D0B0, 10, 10));
    D_8028D0B0.dw = INT32_MIN, D_8028D0B0.dh = 24;
    // Kept in a variable because the descriptor changes again before both results are printed.
    const s32 wide = lu_keycap_image(&D_8028D0B0, 10, 10);
    D_8028D0B0.dw = 24, D_8028D0B0.dh = INT32_MAX;
    front_note("huge A %d %d", wide, lu_keycap_image(&D_8028D0B0, 10, 10));
    D_8028D0B0 = big;
    VxFrameEnd();
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // The corner lies outside the pill (transparent rim colour); the centre is
  // the A cap's face colour, opaque.
  u8 face[24 * 24 * 2];
  // The generator is run directly for the same cap, and its centre texel must match the one the
  // child read from the cache. The last check ties both to a fixed number: 30 >> 3 = 3, 0 and 158
  // >> 3 = 19 with the opaque bit give 0x1827.
  lu_cap_texels(0, 24, 24, face);
  char centre[8];
  snprintf(centre, sizeof centre, "%04x", hlv_be16(face + 2 * (12 * 24 + 12)));
  EXPECT_EQ(r.out, std::string("drew 1 caps 1 used 1152 size 24x24 corner 0000 centre ") + centre +
                       "\nagain caps 2\nsixteen caps 16\nseventeenth caps 1 used 7680\noversized 0 caps 1\nhuge 0 0 0\n"
                       "image caps: A 1 other 0\noversized A 0\nhuge A 0 0\n");
  // At the centre the face colour (30, 0, 158) itself, opaque.
  EXPECT_EQ(hlv_be16(face + 2 * (12 * 24 + 12)), 3 << 11 | 0 << 6 | 19 << 1 | 1);
}

// ---- twin cars ----

constexpr u32 kNames = 0x80500000;  // the car kinds' names, 16 bytes each

// With the default of -1 the block reports as many twins as the vector holds; another count lets a
// test claim a number that doesn't match.
hlv_romdata_image twins_image(const std::vector<app_twin>& twins, s64 count = -1) {
  hlv_romdata_image img = front_image();
  app_blocks_twins(img, twins, count);
  return img;
}

// Ten car kinds named "Kind N", all selectable.
void kinds_setup() {
  // Runs in the child, after the image is loaded, and overwrites the first ten kind entries there.
  // The twins' own records are left alone.
  D_8028AE08 = 10;
  for (u32 k = 0; k < 10; k++) {
    u8* e = hlv_ptr32_as<u8>(VX_KIND_TABLE + VX_KIND_REC * k);
    memset(e, 0, VX_KIND_REC);
    snprintf(hlv_ptr32_as<char>(kNames + 16 * k), 16, "Kind %u", k);
    const u32 name = kNames + 16 * k, present = 1;
    // Name address and present flag are copied in host byte order, since the entries are read back
    // as plain 32-bit words.
    memcpy(e, &name, 4);
    memcpy(e + VX_KIND_PRESENT, &present, 4);
  }
  D_80324300[0] = VxPlayerRecord{};
  // With all 16 unlock bits set none of the ten kinds is locked, so the walk below is shaped by
  // the twins alone.
  D_80324300[0].car_unlock = 0xFFFF;
  D_8031B760[0].player = hlv_addr32(&D_80324300[0]);
}

TEST(LuTwinCars, StepsVisitThePlainCarThenItsTwinAndTheCodesFollowTheBuild) {
  child_run r = app_run(twins_image({{3, "Twin Three"}, {6, "Twin Six Long Name!"}}), [] {
    kinds_setup();
    front_note("twins %d", lu_twin_count());
    VxVehicle& car = D_8031B760[0];
    // From plain kind 2, four steps right give 3, 3 twin, 4, 5. Four steps left give 4, 3 twin, 3,
    // 2, so going back meets the twin before the plain car.
    car.kind_shown = 2;
    lu_twin_car[0] = 0;
    std::string walk;
    for (s32 k = 0; k < 4; k++) {
      lu_car_step(&car, 0, 1);
      walk += " " + std::to_string(car.kind_shown) + (lu_twin_car[0] ? "t" : "");
    }
    for (s32 k = 0; k < 4; k++) {
      lu_car_step(&car, 0, -1);
      walk += " " + std::to_string(car.kind_shown) + (lu_twin_car[0] ? "t" : "");
    }
    front_note("walk%s", walk.c_str());
    // Kinds 3 and 6 have twins, 9 and 4 do not, and there a set twin flag must change nothing. The
    // builds swap the codes: 3 is the plain car and 13 the twin in one, the reverse in the other.
    // Kind 9 becomes 15 in the Japanese build even without a twin. The name found by code must
    // agree with the record's, cut to 15 characters.
    for (s32 kind : {3, 6, 9, 4}) {
      for (s32 twin : {0, 1}) {
        lu_twin_car[0] = u8(twin);
        const s32 code = lu_car_vx_code(0, kind);
        front_note("kind %d%s -> %d %s | rec %s", kind, twin ? " twin" : "", code, lu_car_name_vx(code),
                   VxTextAt(*hlv_ptr32_as<u32>(lu_car_rec(0, kind))));
      }
    }
    // The model load of a twin: the entry stands in for the twin until the
    // load ends, then takes its own words back; the twin keeps the size.
    lu_twin_car[1] = 1;
    u8* e = hlv_ptr32_as<u8>(VX_KIND_TABLE + VX_KIND_REC * 3);
    // The last argument is the model slot. It is remembered as holding the twin, so slot 2 still
    // gives the twin's record after the load while slot 1 gives the plain one.
    lu_car_rec_begin(1, 3, 2);
    const std::string during = VxTextAt(*reinterpret_cast<u32*>(e));
    const s32 raw = memcmp(e + 40, "RAWBYTES0123", 12) == 0;
    const u32 size = 4321;
    // Written to the borrowed entry, as a load would do; ending the load has to move it to the
    // twin's record before the entry's own words return.
    memcpy(e + VX_KIND_SIZE, &size, 4);
    lu_car_rec_end(1, 3);
    u32 twin_size;
    memcpy(&twin_size, hlv_ptr32_as<u8>(lu_twin_rec(3)) + VX_KIND_SIZE, 4);
    front_note("load: during %s raw %d after %s twin size %u slot 2 %s slot 1 %s", during.c_str(), raw,
               VxTextAt(*reinterpret_cast<u32*>(e)), twin_size, VxTextAt(*hlv_ptr32_as<u32>(lu_slot_rec(2, 3))),
               VxTextAt(*hlv_ptr32_as<u32>(lu_slot_rec(1, 3))));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  const std::string codes =
      kJpn ? "kind 3 -> 13 Kind 3 | rec Kind 3\nkind 3 twin -> 3 Twin Three | rec Twin Three\n"
             "kind 6 -> 14 Kind 6 | rec Kind 6\nkind 6 twin -> 6 Twin Six Long N | rec Twin Six Long N\n"
             "kind 9 -> 15 Kind 9 | rec Kind 9\nkind 9 twin -> 15 Kind 9 | rec Kind 9\n"
           : "kind 3 -> 3 Kind 3 | rec Kind 3\nkind 3 twin -> 13 Twin Three | rec Twin Three\n"
             "kind 6 -> 6 Kind 6 | rec Kind 6\nkind 6 twin -> 14 Twin Six Long N | rec Twin Six Long N\n"
             "kind 9 -> 9 Kind 9 | rec Kind 9\nkind 9 twin -> 9 Kind 9 | rec Kind 9\n";
  EXPECT_EQ(r.out, "twins 2\nwalk 3 3t 4 5 4 3t 3 2\n" + codes +
                       "kind 4 -> 4 Kind 4 | rec Kind 4\nkind 4 twin -> 4 Kind 4 | rec Kind 4\n"
                       "load: during Twin Three raw 1 after Kind 3 twin size 4321 slot 2 Twin Three slot 1 Kind 3\n");
}

TEST(LuTwinCars, ACountOfTwelveOrMoreMeansNoTwins) {
  // The block holds one real twin, but its count is out of range, so the whole block is ignored
  // and the set twin flag has no effect. The plain car's code still follows the build, 13 or 3.
  for (s64 count : {12, 0x7FFFFFFF}) {
    child_run r = app_run(twins_image({{3, "Twin Three"}}, count), [] {
      kinds_setup();
      lu_twin_car[0] = 1;
      front_note("twins %d rec %u code %d", lu_twin_count(), lu_twin_rec(3), lu_car_vx_code(0, 3));
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_EQ(r.out, kJpn ? "twins 0 rec 0 code 13\n" : "twins 0 rec 0 code 3\n") << count;
  }
}

// ---- the menu tune ----

TEST(LuMenuTune, TheMusicOptionPicksTheBuildsOwnTuneOrTheOther) {
  // Values 0 and 1 both give the build's own tune and 2 the other; 800000 is the own tune in one
  // build and the other tune in the next.
  child_run r = app_run(front_image(), [] {
    for (s32 m : {0, 1, 2}) {
      g_app.options[1] = m;
      front_note("music %d -> %X", m, lu_menu_tune());
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, kJpn ? "music 0 -> 800000\nmusic 1 -> 800000\nmusic 2 -> 102B50\n"
                        : "music 0 -> EBC00\nmusic 1 -> EBC00\nmusic 2 -> 800000\n");
}

// ---- the progress tick ----

TEST(LuProgressTick, VolumesThenPushPullAndChecks) {
  hlv_romdata_image img = front_image();
  // Eleven volume steps, 0 to 10, with values that show which was picked: option 6 at 3 must set
  // the mixer to 10 * 3 + 1 = 31.
  for (u32 i = 0; i < 11; i++) img.be32(0x80272488 + 4 * i, 10 * i + 1);
  child_run r = app_run(img, [] {
    for (s32 p = 0; p < 2; p++) {
      D_80324300[p] = VxPlayerRecord{};
      D_8031B760[p].player = hlv_addr32(&D_80324300[p]);
    }
    g_app.options[6] = 3;
    g_app.options[8] = 0;
    // Starts at 1 so that the 0 seen after the tick must come from option 8.
    D_802723D8 = 1;
    // The first tick takes the records as its starting point and neither stores nor fetches a
    // season.
    lu_progress_tick();
    front_note("first: music %d mixer %d units %d log [%s]", D_802723D0, D_802A49C4, D_802723D8, g_app.log.c_str());
    g_app.log.clear();
    // Nothing has changed, so this tick must log nothing. The single "put" comes from the next
    // one, which sees player 2's new year.
    lu_progress_tick();
    D_80324300[1].year = 4;
    lu_progress_tick();
    front_note("changed: log [%s] ver %u", g_app.log.c_str(), g_app.ver);
    g_app.log.clear();
    // A slot load: a new generation with a damaged season in the blocks.
    VxPlayerRecord bad{};
    bad.year = 7;
    bad.season = 9;
    bad.round = 3;
    bad.steer_setting = 99;
    // Damages the first player's record alone. The fetch must keep year 7, reset season, round and
    // steering to 0, and add the shared unlock bit 0x10.
    memcpy(g_app.season.data(), &bad, sizeof bad);
    g_app.unlock[0] = 0x10;
    g_app.gen = 1;
    lu_progress_tick();
    front_note("loaded: log [%s] year %d season %d round %d steer %d cars %x", g_app.log.c_str(), D_80324300[0].year,
               D_80324300[0].season, D_80324300[0].round, D_80324300[0].steer_setting, D_80324300[0].car_unlock);
    g_app.log.clear();
    // A quiet tick: resetting the damaged fields must not count as a change to store, and the
    // loaded generation must not be fetched twice.
    lu_progress_tick();
    g_app.ver += 5;  // the other game stored a season
    lu_progress_tick();
    front_note("other: log [%s]", g_app.log.c_str());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "first: music 3 mixer 31 units 0 log []\nchanged: log [put\n] ver 1\n"
            "loaded: log [get\n] year 7 season 0 round 0 steer 0 cars 10\nother: log [get\n]\n");
}

// ---- the title's logos ----

TEST(LuTitleLogos, TheLogoBlockAndGameBsLogoAreCheckedBeforeUse) {
  const struct {
    u16 w, h;
    s64 bytes;
    s32 vx_w, vx_h;
    const char* want;
  } cases[] = {
      {64, 16, -1, 100, 40, "logo 1 64x16 vx 1 100x40 h 40"},
      {64, 16, 64 * 16 - 1, 0, 0, "logo 0 0x0 vx 0 0x0 h 39"},  // the image is not w x h bytes
      {0, 16, 0, 100, 40, "logo 0 0x0 vx 1 100x40 h 40"},        // width 0
      {1025, 4, -1, 1028, 10, "logo 0 0x0 vx 0 0x0 h 39"},      // widths over 1,024
      {64, 0, 0, 0, 9, "logo 0 0x0 vx 0 0x0 h 39"},             // height 0, game B's width 0
  };
  for (const auto& c : cases) {
    hlv_romdata_image img = front_image();
    app_blocks_logo(img, c.w, c.h, c.bytes);
    const s32 vw = c.vx_w, vh = c.vx_h;
    child_run r = app_run(img, [vw, vh] {
      g_app.logo_w = vw, g_app.logo_h = vh;
      lu_title_load();
      s32 w, h, vxw, vxh;
      const s32 a = lu_title_logo(0, &w, &h), b = lu_title_logo(1, &vxw, &vxh);
      // Sizes are printed just for accepted logos, as a refusal may leave them unset.
      front_note("logo %d %dx%d vx %d %dx%d h %d", a, a ? w : 0, a ? h : 0, b, b ? vxw : 0, b ? vxh : 0, lu_title_h());
      // Nothing drawn is compared; the calls must run to the end with refused logos too, which the
      // exit status shows.
      VxFrameBeginLayout1();
      lu_title_group_begin();
      lu_title_scissor(0, 0, 320, 240);
      lu_title_group_end();
      lu_title_logos(1);
      VxFrameEnd();
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_EQ(r.out, std::string(c.want) + "\n") << c.w << "x" << c.h;
  }
  // Width 1,024 is the largest accepted, one less than the refused row above. The header is copied
  // so that one byte can change: a lower-case first letter must fail the tag check.
  u8 head[16];
  memcpy(head, app_logo_header(1024, 1, 0, 0).data(), 16);
  EXPECT_EQ(lu_logo_ok(head), 1);
  head[0] = 'l';
  EXPECT_EQ(lu_logo_ok(head), 0);
}

}  // namespace
}  // namespace HLV_NS
