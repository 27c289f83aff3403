// A reset of the graphics state between tests, and the test base.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_tween.h"
#include "rdr_record.h"
#include "tests/fixtures/gamea_dl.h"

#include <gtest/gtest.h>

namespace HLV_NS {

// Every register, the cache, the frame lists, the image and the recorder.
void gpu_reset();

// The snapshot-level test base: resets everything before each test.
class Gpu : public ::testing::Test {
 protected:
  void SetUp() override { gpu_reset(); }
};

}  // namespace HLV_NS
