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

// The EEPROM image at a path (HLV_EEPROM_FILE, as in a scripted run): the
// image written there first (none: no file, a blank EEPROM), then loaded.
// The path is removed when the run ends.
void front_eeprom(const std::string& path, const std::vector<u8>& image);

// A file's bytes (none when it cannot be read).
std::vector<u8> front_bytes(const std::string& path);
// Whether a run's output holds a text.
inline bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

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
// The same run without an input script, as the desktop program runs with
// no --script: the keyboard (hlv_input_key) and the host pads drive pad 0.
child_run front_run_unscripted(const hlv_romdata_image& img, const std::function<void()>& body);

// The intro on 125 ms frames under the script until it leaves: one line
// "out at T demo D kind K menu M" with the intro time as the fade out began.
child_run front_intro_run(const std::string& script);

}  // namespace HLV_NS
