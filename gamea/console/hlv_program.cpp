// The desktop program of one data build (halvane, halvane-jpn).
#include "gamea/console/hlv_entry.h"

// Host thread records live for the rest of the process by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:host_thread_start\n"; }

int main(int argc, char** argv) { return HLV_ENTRY(desktop_main)(argc, argv); }
