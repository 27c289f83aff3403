// The control configuration record's defaults.
#include "gameb/race/race.h"

#include <cstring>

VX_NS_BEGIN

VxCtrlCfg g_VxCtrlCfg;
VxCtrlBind g_VxCtrlDefaults[4][VX_CTRL_ACTIONS];

void VxCtrlCfgInit(VxCtrlCfg* r) {
  static const int32_t kOptions[12] = {2, 0, 0, 1, 1, 1, 0, 3, 0, 0, 4, 0};
  memset(r, 0, sizeof *r);
  memcpy(r->tables, g_VxCtrlDefaults, sizeof r->tables);
  r->device = 0;
  r->active = r->tables[0];
  r->object_detail = r->car_detail = r->force_feedback = 1;
  r->width = 640;
  r->height = 480;
  r->depth = 16;
  r->effects_volume = r->music_volume = 9;
  memcpy(r->option, kOptions, sizeof r->option);
  r->scene_detail = 1;
}

VX_NS_END
