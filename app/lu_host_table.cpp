// One build's host table in the app (LU_TABLE_INDEX 0 game A USA, 1 game B,
// 2 game A PAL/Japan): each routed call of the build goes to its
// multiplexer entry.
#include "app/mux.h"

#define HOST_ROUTED(result, name, params, args, usa, b, jpn)                                        \
  HOST_ROUTE_WHEN(LU_TABLE_INDEX, usa, b, jpn,                                                     \
                  extern "C" result HOST_ROUTE_ENTRY(LU_TABLE_INDEX, name) params {                \
                    return HOST_ROUTE_MUX(LU_TABLE_INDEX, name) args;                              \
                  })
#include "host/host_routed.inc"
#undef HOST_ROUTED
