// Game B's entry point, the one name of game B outside its namespace.
#pragma once

extern "C" int vx_main(int argc, char** argv);
