// The last fatal message.
#include "gamea/engine/vx_fatal.h"

#include "platform/sdk/sdk.h"

#include <cstdarg>
#include <cstring>

// Keeps one message in a static buffer, each new one replacing the last; VxFatalf formats on the
// stack and passes the result to VxFatal.
HLV_BEGIN

void* D_8028A88C[1];

namespace {
char s_last[256];
}  // namespace

void VxFatal(const char* message) {
  if (!message) message = "";
  const size_t n = strnlen(message, sizeof s_last - 1);
  // The message may already lie in s_last, so the copy must allow overlap.
  memmove(s_last, message, n);
  s_last[n] = 0;
  D_8028A88C[0] = s_last;
}

void VxFatalf(const char* fmt, ...) {
  char buf[sizeof s_last];
  va_list ap;
  va_start(ap, fmt);
  sdk::vformat(buf, sizeof buf, fmt, ap);
  va_end(ap);
  VxFatal(buf);
}

HLV_END
