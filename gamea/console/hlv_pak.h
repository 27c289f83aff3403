// Controller pak, rumble pak and EEPROM (the calls that the start-up makes).
#pragma once

#include "gamea/console/hlv_os.h"

HLV_BEGIN

// Sets up the controller-pak file; once, before the console side starts.
void hlv_pak_init();
// bits = 1 when a controller or rumble pak is in port 1.
s32 hlv_pak_present(hlv_mq* q, u8* bits);
s32 hlv_pak_open(hlv_mq* q, void* handle, s32 port);
s32 hlv_pak_open_new(hlv_mq* q, void* handle, s32 port);
s32 hlv_rumble_open(hlv_mq* q, void* handle, s32 port);
s32 hlv_rumble_off(void* handle);

HLV_END
