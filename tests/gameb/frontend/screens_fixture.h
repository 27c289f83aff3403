// What the screen tests share: the menus opened on a built root with row
// offsets of -19 k (rows go down the page 19 pixels apart) and the hot
// rectangle of the button column at (20, 300), and the lookup of a screen's
// controls by their action.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/race/race.h"

namespace screens {

inline void open() {
  using namespace VX_NS;
  g_track = 0;
  for (int32_t k = 0; k < VX_ROW_OFFSETS; ++k) g_aVxMenuRowOffset[k] = -19.0f * float(k + 1);
  g_aVxTextRect[VX_HOT2] = {20, 300, 147, 333};
  ASSERT_EQ(VxUiBootPreLoopGate(), 1);
  VxUiRootEnter_100425E0(g_2908);
  g_2908->built = 1;
}

inline void close() {
  using namespace VX_NS;
  g_track = 0;  // no wait for a UI sound
  VxPhaseShutdown_10048B20(0);
  memset(g_aVxMenuRowOffset, 0, sizeof g_aVxMenuRowOffset);
  g_aVxTextRect[VX_HOT2] = {};
  g_vxRaceRules[3] = 0;
}

inline VX_NS::VxUiPage* page(VX_NS::VxPhase* s, int32_t i = 0) {
  return s && i < s->page_count ? s->pages[i] : nullptr;
}

// The first control of the screen's first page with this action.
inline VX_NS::VxUiCtl* with_action(VX_NS::VxPhase* s, VX_NS::VxCtlFn act) {
  VX_NS::VxUiPage* p = page(s);
  for (int32_t i = 0; p && i < p->count; ++i)
    if (p->ctls[i]->action == act) return p->ctls[i];
  return nullptr;
}

// Runs a row's action as the control frame does; its answer.
inline int32_t press(VX_NS::VxPhase* s, VX_NS::VxCtlFn act) {
  VX_NS::VxUiCtl* c = with_action(s, act);
  EXPECT_NE(c, nullptr);
  return c ? c->action(c) : -1;
}

}  // namespace screens
