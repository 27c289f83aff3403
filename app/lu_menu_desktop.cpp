// The desktop program's forms of the app's calls in game B's menus: the
// pointer is never hidden and keeps its position (no keyboard-navigation
// mode), and the menus carry no app rows.
#include "app/vx_hooks.h"
#include "gameb/frontend/model.h"

VX_NS_BEGIN

void lu_menu_nav(int32_t*, int32_t*) {}
int32_t lu_menu_pointer_hidden(void) { return 0; }
// The menu surface stays 640 wide: no offset, no widened backdrop, no app
// pictures, no resizing.
int32_t lu_menu_ox(void) { return 0; }
int32_t lu_menu_backdrop(int32_t, int32_t, int32_t, const VxRect*) { return 0; }
void lu_sprite_draw(int32_t, int32_t, int32_t) {}
void lu_menu_frame(void) {}
// No options page (the options screen has no row for it) and no version rows.
int32_t lu_menuopts_fn(VxUiCtl*) { return 1; }
void lu_menuopts_release(void) {}
void lu_vx_version_row(VxPhase*, VxUiPage*) {}
void lu_vx_version_relabel(void) {}
void lu_vx_version_forget(VxUiCtl*) {}
void lu_vx_version_release(void) {}
// One car row entry per car index.
int32_t lu_vx_car_class(int32_t car) { return car; }
int32_t lu_vx_car_offered(int32_t car) { return VxOptAvailB(car); }
int32_t lu_vx_car_version(int32_t car) { return car; }

VX_NS_END
