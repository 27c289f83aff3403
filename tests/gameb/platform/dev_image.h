// The synthetic development image: the data image that lift.manifest
// describes, with the values the shell needs to run through its states.
// Its digest is VX_GLIDE_DEV_DIGEST, what the build expects when the setting
// VX_GLIDE_DIGEST is left empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// VX_IMG_SIZE bytes, zero except for the lifted values:
//   screen 640 x 480, application-continue word 0 (the run state ends the
//   main loop at once), error boxes {fatal 1, string id 1..9}, game clock
//   first-call word 1 and steps {34, 33, 33}, frame clock 46,875,000 Hz,
//   step divisor 1000, random seed 1, the car physics' substep length 1/120 s
//   with its end threshold 1/240 s and the roll wrap step 360.
std::vector<uint8_t> dev_image();

// Lifts the development image into the data once per process.
void dev_image_lift_once();

// The library file of VX_LIB_SIZE bytes whose runs hold the image.
std::vector<uint8_t> dev_library(const std::vector<uint8_t>& image);

// Writes dir/VXGlide.dll from the development image.
void write_dev_library(const std::string& dir);

// Writes the development disc into dir: VXGlide.dll, a string library
// VXString.dll (string 12 "#Error twelve", 170 "Vexmoor"), an empty
// archive Vexmoor.pod, the start-up and loading images and the 145 menu
// images images/NAME.bmp, 24-bit, each of one colour of its own.
void write_dev_disc(const std::string& dir);
// The colour of menu image n (0xRRGGBB).
uint32_t dev_menu_colour(int32_t n);

// A new development disc that the host takes as its disc folder, with a save
// folder inside it; removed at the end of its scope.
struct DevDisc {
  std::string dir;
  DevDisc();
  ~DevDisc();
};
