// The placeholder routines called so far, in call order.
#pragma once

#include "gameb/platform/placeholder.h"

#include <string>
#include <vector>

inline std::vector<std::string> placeholder_calls() {
  std::vector<std::string> out;
  for (int i = 0; i < VX_NS::vx_placeholder_calls(); ++i) out.push_back(VX_NS::vx_placeholder_at(i));
  return out;
}
