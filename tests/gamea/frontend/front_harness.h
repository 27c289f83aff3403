// Front-end screens driven in this program's own code: a child process in
// check mode whose main thread sets up the console services as the boot
// does, then runs a test body frame by frame on a game clock the body steps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gamea/console/hlv_addr.h"
#include "tests/fixtures/gamea_menus.h"
#include "tests/fixtures/gamea_romdata.h"
#include "tests/gamea/console/child.h"

namespace HLV_NS {

// Inserts a controller pak that holds a pak file (gamea_pak.h): the file is
// written to a scratch path of the run, which HLV_PAK_FILE names as in a
// scripted run, and loaded; the path (removed when the run ends).
std::string front_pak(const std::vector<u8>& file);

// Sets the game clock step of the next frames, in milliseconds (33.3 until set).
void front_step_ms(f32 ms);
// One frame of a mode (or a menu call) on the stepped game clock.
void front_frame(const std::function<void()>& mode);
// Appends a line to what the run hands back.
void front_note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Notes the texts printed while the body runs (through a trace file), one a line.
void front_printed(const std::function<void()>& body);
// Runs body on the console's main thread in check mode with the input script
// (retraces as in the program's --script), then ends the child; its output
// holds the notes. With a trace path the run writes that trace file, as the
// program's --trace.
child_run front_run(const hlv_romdata_image& img, const std::string& script, const std::function<void()>& body,
                    const std::string& trace = "");

// The intro on 125 ms frames under the script until it leaves: one line
// "out at T demo D kind K menu M" with the intro time as the fade out began.
child_run front_intro_run(const std::string& script);

}  // namespace HLV_NS
