// Stand-ins for the race's routines until they are carried over: the track
// specials do nothing.
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_racetick.h"

HLV_BEGIN

void vx_specials_setup() {}
void vx_specials_step() {}
void vx_specials_sounds() { VxStub8022BA98(); }
void vx_specials_airplane_off() {}

HLV_END
