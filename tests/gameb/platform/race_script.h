// The script that races vexmoor64's time attack on the race disc's ring
// track, shared by the whole-program tests that go on from its finish.
#pragma once

#include <map>
#include <string>

// The menus to a time attack on track 0 (the main menu's time attack row, a
// new run, track 2 stepped down to 0, CONTINUE, START), then the start key;
// from the lights' racing state the rig's autopilot drives car 0 through the
// keyboard bindings (its arrow keys) until the car has finished its three
// laps, and 5 frames more: "mark finished". The autopilot is still on.
std::string vx_time_attack_script();

// The race disc's texts of the screens on the way, and of the time attack's
// save screen (its title "SAVE RUN").
const std::map<int, std::u16string>& vx_time_attack_texts();
