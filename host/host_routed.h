// Names of the routed host calls per build (see host_routed.inc): build 0 is
// game A USA (hlv_host_*), 1 game B (vx_host_*), 2 game A PAL/Japan
// (hlvp_host_*). HOST_ROUTE_WHEN(build, usa, b, jpn, text) keeps text only
// when that build's cell is 1.
#pragma once

#define HOST_ROUTE_ENTRY_0(name) hlv_host_##name
#define HOST_ROUTE_ENTRY_1(name) vx_host_##name
#define HOST_ROUTE_ENTRY_2(name) hlvp_host_##name
#define HOST_ROUTE_ENTRY_(build, name) HOST_ROUTE_ENTRY_##build(name)
#define HOST_ROUTE_ENTRY(build, name) HOST_ROUTE_ENTRY_(build, name)

#define HOST_ROUTE_MUX_0(name) mux_hlv_host_##name
#define HOST_ROUTE_MUX_1(name) mux_vx_host_##name
#define HOST_ROUTE_MUX_2(name) mux_hlvp_host_##name
#define HOST_ROUTE_MUX_(build, name) HOST_ROUTE_MUX_##build(name)
#define HOST_ROUTE_MUX(build, name) HOST_ROUTE_MUX_(build, name)

#define HOST_ROUTE_CELL_0(u, v, j) u
#define HOST_ROUTE_CELL_1(u, v, j) v
#define HOST_ROUTE_CELL_2(u, v, j) j
#define HOST_ROUTE_KEEP_1(...) __VA_ARGS__
#define HOST_ROUTE_KEEP_0(...)
#define HOST_ROUTE_KEEP_(cell, ...) HOST_ROUTE_KEEP_##cell(__VA_ARGS__)
#define HOST_ROUTE_KEEP(cell, ...) HOST_ROUTE_KEEP_(cell, __VA_ARGS__)
#define HOST_ROUTE_WHEN_(build, u, v, j, ...) HOST_ROUTE_KEEP(HOST_ROUTE_CELL_##build(u, v, j), __VA_ARGS__)
#define HOST_ROUTE_WHEN(build, u, v, j, ...) HOST_ROUTE_WHEN_(build, u, v, j, __VA_ARGS__)
