// One build's host table for the desktop programs: each routed call of the
// build (HOST_TABLE_INDEX 0 game A USA, 1 game B, 2 game A PAL/Japan) goes to
// the host the program links.
#include "host/host.h"

#define HOST_ROUTED(result, name, params, args, usa, b, jpn)                                                  \
  HOST_ROUTE_WHEN(HOST_TABLE_INDEX, usa, b, jpn,                                                             \
                  extern "C" result HOST_ROUTE_ENTRY(HOST_TABLE_INDEX, name) params { return host_##name args; })
#include "host/host_routed.inc"
#undef HOST_ROUTED
