// The console SDK's utility routines as game A calls them: inside the build's
// namespace, so that game code's sinf and cosf are the SDK's and never the C
// library's; and hlv_sprintf on the SDK's print engine.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "gamea/console/hlv.h"
#include "platform/sdk/sdk.h"

HLV_BEGIN

using sdk::cosf;
using sdk::coss;
using sdk::guLookAtF;
using sdk::guLookAtHiliteF;
using sdk::guLookAtReflectF;
using sdk::guMtxCatF;
using sdk::guMtxCatL;
using sdk::guMtxF2L;
using sdk::guMtxIdent;
using sdk::guMtxL2F;
using sdk::guPerspectiveF;
using sdk::guRotateF;
using sdk::guScale;
using sdk::guScaleF;
using sdk::guTranslate;
using sdk::guTranslateF;
using sdk::sinf;
using sdk::sins;

// sprintf of the console: the text and its NUL at buf; the text's length.
inline int hlv_sprintf(char* buf, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
inline int hlv_sprintf(char* buf, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = sdk::vformat(buf, SIZE_MAX, fmt, ap);
  va_end(ap);
  return n;
}

HLV_END
