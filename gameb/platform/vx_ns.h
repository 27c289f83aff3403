// Game B's private namespace.
//
// Game B is linked beside two builds of game A that share many routine names
// (VxTimeFormat, the vector routines, ...). Every game B source therefore wraps
// its code in one namespace whose name the build chooses:
//
//   #include "gameb/platform/vx_ns.h"
//   VX_NS_BEGIN
//   int32_t VxTimeFormat(char* buffer, float seconds) { ... }
//   VX_NS_END
//
// Headers wrap their declarations the same way. Code outside game B names a
// routine as VX_NS::Name. Only the entry points (vx_main and the hand-off
// entry points) are declared extern "C" outside the namespace.
//
// VX_NS comes from the compile definitions of the target gameb_ns
// (gameb/platform/CMakeLists.txt); every game B library links that target.
#pragma once

#ifndef VX_NS
#error "VX_NS is not defined: link the game B library against gameb_ns"
#endif

#define VX_NS_BEGIN namespace VX_NS {
#define VX_NS_END }
