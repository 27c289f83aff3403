/*
 * Drives the fixture screen frame by frame: an arrow key parks the pointer and leaves selection to
 * the focus cursor, until pointer movement shows it again.
 */
#include <gtest/gtest.h>

#include "app/vx_hooks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/season.h"
#include "tests/fixtures/gameb_menu.h"

using namespace VX_NS;
using namespace vxmenu;

namespace {

TEST(MenuKeyboardMode, ParksThePointerUntilItMoves) {
  open();
  frame();
  frame();
  EXPECT_EQ(lu_menu_pointer_hidden(), 0);
  frame({VX_DIK_DOWN});
  frame();
  EXPECT_EQ(lu_menu_pointer_hidden(), 1);
  EXPECT_EQ(g_pVxAA2E80->x, -lu_menu_ox());
  EXPECT_EQ(g_pVxAA2E80->y, 0);
  const VxUiCtl* row = screen().ctl[kRow1];
  EXPECT_TRUE(row->flags & VX_CTL_HOVER) << "the focus cursor alone selects";
  screen().ctl[kRow1]->action = VxOptCycleBD3E0;
  g_vxRaceSel.laps = 3;
  frame({VX_DIK_RIGHT});
  // The keyless frame releases the button that right pressed; a repeated step there would take
  // laps from 4 to 5.
  frame();
  EXPECT_EQ(g_vxRaceSel.laps, 4) << "right steps the focused row once";
  move(5, 5);
  frame();
  EXPECT_EQ(lu_menu_pointer_hidden(), 0);
}

}  // namespace
