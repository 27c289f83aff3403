// The desktop program of one data build (halvane, halvane-jpn).
#include "gamea/console/hlv_entry.h"

int main(int argc, char** argv) { return HLV_ENTRY(desktop_main)(argc, argv); }
