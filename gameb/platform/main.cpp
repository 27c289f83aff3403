// The desktop program of game B.
#include "gameb/platform/vx_main.h"

int main(int argc, char** argv) { return vx_main(argc, argv); }
