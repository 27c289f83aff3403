// Routines whose real bodies come with later parts of game B start as
// placeholders: each calls VX_PLACEHOLDER() first, which notes the call. With
// VX_LOG set the first call of each placeholder is logged as
// "vx: placeholder <name>". The notes let tests and headless runs see which
// of them a path went through.
#pragma once

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

void vx_placeholder(const char* name);
// Notes kept since the last reset, in call order (at most 4,096 are kept).
int vx_placeholder_calls();
const char* vx_placeholder_at(int i);
// Number of noted calls of one placeholder.
int vx_placeholder_count(const char* name);
void vx_placeholder_reset();

VX_NS_END

#define VX_PLACEHOLDER() VX_NS::vx_placeholder(__func__)
