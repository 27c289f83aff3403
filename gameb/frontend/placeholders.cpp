// Placeholders of the later menu screens: the builders of the single-player
// and season screens, race set-up, car selection and time attack, the options
// screens and the network screens build no controls, and the race lobby's
// return after a network race only keeps the current screen. Each keeps the
// program running and does nothing else.
#include "gameb/frontend/openers.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

#define VX_BUILDER(name) \
  int32_t name(VxPhase*) { VX_PLACEHOLDER(); return 1; }
VX_BUILDER(VxPhaseEnterPlaceholder_1004BDC0)
VX_BUILDER(VxPhaseEnterPlaceholder_1004C4A0)
VX_BUILDER(VxOptFn1004CAC0)
VX_BUILDER(VxUiDisplayOptionsEnter)
VX_BUILDER(VxUiVideoModesEnter)
VX_BUILDER(VxExt_1004DFC0)
VX_BUILDER(VxExt_1004E830)
VX_BUILDER(VxUiMultiEnter_1004F290)
VX_BUILDER(VxOptFn100558A0)
VX_BUILDER(VxUiSessionsEnter)
VX_BUILDER(VxOptFn10056A10)
VX_BUILDER(VxOptFn100575F0)
VX_BUILDER(VxOptFn10057C10)
VX_BUILDER(VxUiRaceLobbyEnter)
#undef VX_BUILDER

int32_t Fn3DD20(void) { VX_PLACEHOLDER(); return 1; }

VX_NS_END
