/*
 * Storage for the shared screen state; call_once makes its lock once.
 */
#include "phone/screen.h"

#include <mutex>

void* Screen::layer;
int32_t Screen::w, Screen::h;

host_mutex Screen::lock() {
  static std::once_flag once;
  static host_mutex m;
  std::call_once(once, [] { m = host_mutex_new(); });
  return m;
}
