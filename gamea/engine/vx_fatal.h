// The keeper of the last fatal message: the game records what went wrong and
// carries on; nothing in the game shows the message.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// Native pointer to the last fatal message (null until the first).
extern void* D_8028A88C[1];

// Keeps a copy of the message as the last fatal message.
void VxFatal(const char* message);
// Formats the message first (the console's print engine, cut to fit).
void VxFatalf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

HLV_END
