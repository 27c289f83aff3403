// The commands a test's display-list buffer holds up to the list pointer.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "gameb/render/gbi.h"

// A list pointer outside buf fails the test and gives no commands.
template <size_t N>
std::vector<VX_NS::VxGbiCmd> emitted_commands(const VX_NS::VxGbiCmd (&buf)[N]) {
  const ptrdiff_t n = VX_NS::g_VxGfxPtr - buf;
  if (n < 0 || n > ptrdiff_t(N)) {
    ADD_FAILURE() << "the list pointer left the list: " << n;
    return {};
  }
  return {buf, buf + n};
}
