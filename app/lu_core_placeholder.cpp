// Least bodies of the app layer's routines that later work builds. None is
// left: the hand-off, progress, slots, input mapping, pause menu, overlay and
// logo are built. The library stays the place a suite's doubles take
// (LU_LATER_DOUBLE).
