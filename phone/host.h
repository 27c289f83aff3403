// The phone host: the host interface on the phone shell. What the shell
// gives it beyond the host interface.
#pragma once

#include "host/host.h"

// Appends an event (the scene's focus changes) to the queue that
// host_poll_event empties, and wakes its waiters.
void phone_event_post(const host_event* ev);
