// The control configuration: conflicts among the assignable rows,
// assignment and its alternates, the record copy, the capture poll of the
// controls screen for each kind and the names of bound controls.
#include "gameb/race/vx_ctrlcfg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/textbox.h"
#include "gameb/platform/input.h"
#include "gameb/platform/season.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/window.h"
#include "gameb/race/input.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/le_bytes.h"
#include "tests/gameb/platform/pe_fixture.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {

// Rows 0..20 edit actions 0..20.
void rows_in_order() {
  for (int32_t r = 0; r < VX_BIND_ROWS; ++r) g_vxBindAAAD4[r] = {r, r};
}

// Distinct keys 0x10.. for every action of table t.
void distinct_keys(int32_t t) {
  for (int32_t a = 0; a < VX_CTRL_ACTIONS; ++a) g_VxCtrlCfg.tables[t][a] = {uint16_t(0x10 + a), {0, 0}};
}

std::vector<int32_t> flagged() {
  std::vector<int32_t> rows;
  for (int32_t r = 0; r < VX_BIND_ROWS; ++r)
    if (g_aVxBindConflict[r]) rows.push_back(r);
  return rows;
}

TEST(CtrlCfg, ConflictsAmongTheRows) {
  rows_in_order();
  distinct_keys(0);
  VxCtrlBind* t = g_VxCtrlCfg.tables[0];
  t[3].code = t[5].code = 0x30;
  t[12].code = t[0].code;  // a pause-menu action may share row 0's key
  t[7].code = t[8].code = 0;  // two unbound rows
  t[22].code = t[9].code;     // an action of no row
  EXPECT_EQ(VxCfgFindConflicts(0), 1);
  EXPECT_EQ(flagged(), (std::vector<int32_t>{3, 5}));
  t[5].code = 0x3F;
  EXPECT_EQ(VxCfgFindConflicts(0), 0);
  EXPECT_TRUE(flagged().empty());
  t[13].code = t[12].code;  // rows 12 and 13 are both past row 11
  EXPECT_EQ(VxCfgFindConflicts(0), 1);
  EXPECT_EQ(flagged(), (std::vector<int32_t>{12, 13}));

  // Joystick table: a key and a button of one number differ by device, the
  // two directions of an axis by name code; one axis code twice clashes.
  distinct_keys(1);
  t = g_VxCtrlCfg.tables[1];
  t[0].code = 0x0005;
  t[1].code = 0x0105;
  t[2].code = 0x8000;
  t[4].code = 0x8100;
  EXPECT_EQ(VxCfgFindConflicts(1), 0);
  t[6].code = 0x8100;
  EXPECT_EQ(VxCfgFindConflicts(1), 1);
  EXPECT_EQ(flagged(), (std::vector<int32_t>{4, 6}));
  // A row table naming an action out of range is skipped.
  g_vxBindAAAD4[4].action = 99;
  EXPECT_EQ(VxCfgFindConflicts(1), 0);
  rows_in_order();
}

TEST(CtrlCfg, AssignmentResetsTheAlternates) {
  memset(g_VxCtrlDefaults, 0, sizeof g_VxCtrlDefaults);
  g_VxCtrlDefaults[0][2] = {0xC8, {0x48, 0x4C}};
  g_VxCtrlDefaults[1][2] = {0x8300, {0x48, 0}};
  VxCtrlCfg r;
  VxCtrlCfgInit(&r);
  r.tables[0][2].alt[0] = r.tables[0][2].alt[1] = 0x99;
  VxCtrlCfgAssign(&r, 0, 2, 0, 0x1E);
  EXPECT_EQ(r.tables[0][2].code, 0x1E);
  EXPECT_EQ(r.tables[0][2].alt[0], 0x48) << "back to the default";
  EXPECT_EQ(r.tables[0][2].alt[1], 0x4C);
  VxCtrlCfgAssign(&r, 0, 2, 0, 0x48);  // the default alternate itself
  EXPECT_EQ(r.tables[0][2].code, 0x48);
  EXPECT_EQ(r.tables[0][2].alt[0], 0) << "equal to the new primary";
  EXPECT_EQ(r.tables[0][2].alt[1], 0x4C);
  r.tables[0][9].code = 0x4C;  // the other alternate is another action's primary
  VxCtrlCfgAssign(&r, 0, 2, 0, 0x1F);
  EXPECT_EQ(r.tables[0][2].alt[0], 0x48);
  EXPECT_EQ(r.tables[0][2].alt[1], 0);
  VxCtrlCfgAssign(&r, 1, 2, 0x8312, 0x55);  // device part and low byte
  EXPECT_EQ(r.tables[1][2].code, 0x8355);
  VxCtrlCfgAssign(&r, 7, 3, 0x0100, 0x1FF);  // a table out of range is the keyboard's
  EXPECT_EQ(r.tables[0][3].code, 0x01FF);
  const VxCtrlCfg before = r;
  VxCtrlCfgAssign(&r, 0, VX_CTRL_ACTIONS, 0, 1);
  VxCtrlCfgAssign(&r, 0, -1, 0, 1);
  EXPECT_EQ(memcmp(&before, &r, sizeof r), 0);
}

TEST(CtrlCfg, CopyPointsAtItsOwnActiveTable) {
  VxCtrlCfg src, dst;
  VxCtrlCfgInit(&src);
  VxCtrlCfgInit(&dst);
  for (int32_t device : {0, 1, 2, 3, 4, -1}) {
    src.device = device;
    src.active = VxCtrlTableFor(&src, device);
    src.option[3] = device;
    VxRec874Copy_10062E50(&dst, &src);
    EXPECT_EQ(dst.active, dst.tables[device >= 1 && device <= 3 ? device : 0]) << device;
    EXPECT_EQ(dst.option[3], device);
    EXPECT_EQ(dst.device, device);
  }
}

TEST(CtrlCfg, BindingCodesAndNameCodes) {
  struct Case {
    uint16_t code;
    int32_t kind, index, name0, name1;
  };
  const Case cases[] = {
      {0x0000, VX_BIND_NONE, 0, 0, 0},          {0x001E, VX_BIND_KEY, 0x1E, 0x1E, 0x1E},
      {0x0105, VX_BIND_JOY_BUTTON, 5, 5, 5},    {0x017F, VX_BIND_JOY_BUTTON, 127, 127, 127},
      {0x0180, VX_BIND_NONE, 0, 0x80, 0x80},    {0x0303, VX_BIND_MOUSE_BUTTON, 3, 3, 3},
      {0x0304, VX_BIND_NONE, 0, 4, 4},          {0x0200, VX_BIND_NONE, 0, 0, 0},
      {0x8000, VX_BIND_AXIS, 0, 0, 128},        {0x8B00, VX_BIND_AXIS, 11, 0, 139},
      {0x8C00, VX_BIND_NONE, 0, 0, 140},        {0x9000, VX_BIND_NONE, 0, 0, 144},
  };
  for (const Case& c : cases) {
    int32_t i = -1;
    EXPECT_EQ(vx_bind_kind(c.code, &i), c.kind) << std::hex << c.code;
    EXPECT_EQ(i, c.index) << std::hex << c.code;
    EXPECT_EQ(VxFn10069C30(0, c.code), c.name0) << std::hex << c.code;
    EXPECT_EQ(VxFn10069C30(2, c.code), c.name1) << std::hex << c.code;
    EXPECT_EQ(VxFn10069BC0(c.code), c.code & 0xFF00);
  }
}

// The controls screen's capture, frame by frame: the menu's key edges, then
// the capture poll.
struct Capture : testing::Test {
  void SetUp() override {
    VxCtrlCfgInit(&g_VxCtrlCfg);
    rows_in_order();
    if (!g_pVxDik18ABDD0) FUN_100703d0();
    if (!g_pVxAA2E80) Ctl71FC0_fn();
    memset(g_plat_dik, 0, sizeof g_plat_dik);
    plat_mouse_button(0);
    unsetenv("VX_PADFAKE");
    VxGlNavOff5B9C = 0;
    frame();
    g_vxSel5B98 = 6;  // row 6: action 6
    g_vxBindCaptured = g_vxBindWaitRelease = 0;
  }
  void TearDown() override { unsetenv("VX_PADFAKE"); }
  static void start(int32_t kind) {
    g_vxKind5D64 = kind;
    VxGlNavOff5B9C = 1;
    g_5C30 = 1;
  }
  static void frame() {
    VxDikPollAndEdge();
    VxCtrlBindPoll_10039990(nullptr);
  }
  static bool capturing() { return VxGlNavOff5B9C != 0; }
};

TEST_F(Capture, KeyboardKindTakesTheKeyAndEndsWhenNoneIsNew) {
  g_VxCtrlCfg.tables[0][6].code = 0x0012;
  start(0);
  frame();
  EXPECT_TRUE(capturing()) << "no input keeps capture on";
  EXPECT_EQ(g_VxCtrlCfg.tables[0][6].code, 0x0012);
  g_plat_dik[0x2C] = 0x80;
  frame();
  EXPECT_EQ(g_VxCtrlCfg.tables[0][6].code, 0x002C);
  EXPECT_EQ(g_vxBindCaptured, 1);
  EXPECT_EQ(g_vxBindLastCode, 0x2C);
  EXPECT_TRUE(capturing());
  frame();  // still held: no new key
  EXPECT_FALSE(capturing());
  EXPECT_EQ(g_vxBindCaptured, 0);
  EXPECT_EQ(g_5C30, 0);
  g_plat_dik[0x2D] = 0x80;
  frame();  // capture is off: nothing changes
  EXPECT_EQ(g_VxCtrlCfg.tables[0][6].code, 0x002C);
}

TEST_F(Capture, JoystickKindsTakeButtonsAxesAndKeys) {
  struct Case {
    int32_t kind;
    const char* fake;
    int32_t scan;
    uint16_t code;
    int32_t last;
  };
  const Case cases[] = {
      {1, "0,0,0,20", 0, 0x0105, 0x0105},
      {2, "0,0,0,0", 0x1F, 0x001F, 0x1F},
      {1, "-1,0,0,0", 0, 0x8000, 0x8000},
      {2, "0,1,0,0", 0, 0x8300, 0x8300},
      {1, "0,0,0,6", 0, 0x0101, 0x0101},  // the lowest button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fake);
    setenv("VX_PADFAKE", c.fake, 1);
    g_VxCtrlCfg.tables[c.kind][6].code = 0;
    start(c.kind);
    if (c.scan) g_plat_dik[c.scan] = 0x80;
    frame();
    EXPECT_EQ(g_VxCtrlCfg.tables[c.kind][6].code, c.code);
    EXPECT_EQ(g_vxBindCaptured, 1);
    EXPECT_EQ(g_vxBindLastCode, c.last);
    setenv("VX_PADFAKE", "0,0,0,0", 1);
    frame();
    EXPECT_FALSE(capturing());
    memset(g_plat_dik, 0, sizeof g_plat_dik);
    frame();
  }
  // A centred stick and no button keep capture on.
  start(1);
  frame();
  EXPECT_TRUE(capturing());
  EXPECT_EQ(g_vxBindCaptured, 0);
}

TEST_F(Capture, MouseKindWaitsForTheRelease) {
  start(3);
  plat_mouse_button(1);  // the device has one button
  frame();
  EXPECT_EQ(g_VxCtrlCfg.tables[3][6].code, 0x0300);
  EXPECT_EQ(g_vxBindWaitRelease, 1);
  EXPECT_EQ(g_vxBindCaptured, 0);
  frame();
  frame();
  EXPECT_EQ(g_vxBindWaitRelease, 1) << "held";
  EXPECT_TRUE(capturing());
  plat_mouse_button(0);
  frame();
  EXPECT_EQ(g_vxBindWaitRelease, 0);
  EXPECT_EQ(g_vxBindCaptured, 1);
  frame();
  EXPECT_FALSE(capturing());
  // A key binds in the mouse table too, and conflicts are searched at once.
  g_VxCtrlCfg.tables[3][2].code = 0x0020;
  start(3);
  g_plat_dik[0x20] = 0x80;
  frame();
  EXPECT_EQ(g_VxCtrlCfg.tables[3][6].code, 0x0020);
  EXPECT_EQ(g_vxBindWaitRelease, 1);
  EXPECT_EQ(g_vxBindConflicts, 1);
  EXPECT_EQ(g_aVxBindConflict[2], 1);
  EXPECT_EQ(g_aVxBindConflict[6], 1);
}

// Text boxes that are measured and drawn without a menu surface.
int32_t no_draw(VxTextBox*) { return 0; }
VxTextBoxVtbl quiet_vtbl() {
  VxTextBoxVtbl v = g_vxTextBoxVtbl;
  v.MeasureA = v.MeasureB = v.Draw = v.DrawB = no_draw;
  return v;
}

// Strings 177, 178 and 195..201 of a string library; 195 and 196 are longer
// than a name.
void load_strings(const std::u16string& s195) {
  DevDisc* disc = new DevDisc;  // kept for the fresh process's life
  PeBuilder lib;
  lib.strings = {{177, u"Unbound"}, {178, u"Press a control"}, {195, s195},
                 {196, u"Left on the X axis of the controller"}, {197, u"Right"}, {198, u"Up"},
                 {199, u"Down"}, {200, u"Z back"}, {201, u"Z forward"}};
  Bytes b = lib.build();
  write_file(disc->dir + "/VXString.dll", b.data(), b.size());
  ASSERT_EQ(VxStrResLoad(), 1);
  VxCtlNameInit();
}

TEST(CtlNames, LongStringsAreCutToTheNames) {
  in_fresh_process({}, [] {
    load_strings(u"Button %d of the second game controller");  // 40 characters
    EXPECT_STREQ(g_aVxCtlNameJoy[5].name, std::string("Button 5 of the second game controller").substr(0, 31).c_str());
    EXPECT_EQ(g_aVxCtlNameJoy[127].code, 127);
    EXPECT_STREQ(g_aVxCtlNameJoy[128].name, std::string("Left on the X axis of the controller").substr(0, 31).c_str());
    EXPECT_EQ(g_aVxCtlNameJoy[128].code, 128);
    EXPECT_EQ(g_aVxCtlNameJoy[133].code, 133);
    EXPECT_STREQ(g_aVxCtlNameMouse[3].name, std::string("Button 3 of the second game controller").substr(0, 31).c_str());
    EXPECT_EQ(g_aVxCtlNameMouse[4].code, 134);
    EXPECT_STREQ(g_aVxCtlNameMouse[9].name, "Z forward");
    EXPECT_EQ(VxCtlNameFind(1, 133), 133);
    EXPECT_EQ(VxCtlNameFind(3, 139), 9);
    EXPECT_EQ(VxCtlNameFind(3, 5), 0);
  });
  in_fresh_process({}, [] {
    load_strings(u"Button %s of %s");  // not an integer format: the text as it stands
    EXPECT_STREQ(g_aVxCtlNameJoy[7].name, "Button %s of %s");
  });
}

TEST(CtlNames, TheItemShowsTheSelectedRowsBinding) {
  in_fresh_process({}, [] {
    load_strings(u"Button %d");
    strcpy(g_aVxCtlNameKey[0].name, "None");
    g_aVxCtlNameKey[1] = {0x1E, "A"};
    rows_in_order();
    static const VxTextBoxVtbl vtbl = quiet_vtbl();
    VxUiCtl* item = new VxUiCtl{};
    item->box[0].vtbl = &vtbl;
    const auto shown = [&](int32_t kind, uint16_t code) {
      g_vxKind5D64 = kind;
      g_VxCtrlCfg.tables[kind][g_vxSel5B98].code = code;
      EXPECT_EQ(VxCtlBindingToItem(item), 1);
      return std::string(item->box[0].text);
    };
    g_vxSel5B98 = 4;
    VxGlNavOff5B9C = 0;
    EXPECT_EQ(shown(1, 0x0105), "Button 5");
    EXPECT_EQ(shown(1, 0x8200), "Up");
    EXPECT_EQ(shown(3, 0x8700), "Right") << "the mouse names";
    EXPECT_EQ(shown(3, 0x0302), "Button 2");
    EXPECT_EQ(shown(2, 0x001E), "A") << "a key in a joystick table";
    EXPECT_EQ(shown(2, 0x0000), "Unbound");
    EXPECT_EQ(shown(0, 0x001E), "A");
    EXPECT_EQ(shown(0, 0x0077), "None") << "a key with no name";
    EXPECT_EQ(shown(3, 0x03FF), "Button 0") << "no device's code: the table's first name";
    VxGlNavOff5B9C = 1;
    EXPECT_EQ(shown(1, 0x0105), "Press a control");
    VxGlNavOff5B9C = 0;
  });
}

}  // namespace
