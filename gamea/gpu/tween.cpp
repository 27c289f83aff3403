// Frame interpolation state: the two slots and the walk counters.
#include "gamea/gpu/hlv_tween.h"

HLV_BEGIN

hlv_tween_slot s_tw[2];
s32 s_tw_new;
s32 s_tw_imtx, s_tw_irect, s_tw_iscis;
f32 s_tw_k = 1;
s32 s_replay;
s32 s_tween_on = -1;

HLV_END
