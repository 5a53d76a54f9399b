// What the files of the scenario table share. Each file is one section of
// the table and returns its rows; scenario_commands() (scenario.cpp) joins
// them in the order of --help. A new command goes into its section's file
// (and into the README's scenario table); a new section is a file here, a
// function below and an entry of scenario_commands()' list.
#pragma once

#include <string>
#include <vector>

#include "tools/harness/scenario.h"

namespace zk_harness {

// [SECTION] The sections
std::vector<ScenarioCommand> clock_commands();         // clock.cpp: frames and time
std::vector<ScenarioCommand> key_commands();           // keys.cpp: key presses
std::vector<ScenarioCommand> entry_point_commands();   // entry_points.cpp: the mod's entry points
std::vector<ScenarioCommand> window_commands();        // window.cpp: the game window
std::vector<ScenarioCommand> game_commands();          // game.cpp: the fake game
std::vector<ScenarioCommand> player_commands();        // player.cpp: the player's state and the pools
std::vector<ScenarioCommand> player_utility_commands();  // player_utilities.cpp: the utilities' places
std::vector<ScenarioCommand> pad_commands();           // pad.cpp: controllers
std::vector<ScenarioCommand> file_commands();          // files.cpp: files and the environment
std::vector<ScenarioCommand> movie_commands();         // movie.cpp: the movie store
std::vector<ScenarioCommand> timecycle_commands();     // timecycle.cpp: the game's timecycle
std::vector<ScenarioCommand> expectation_commands();   // expect.cpp: expectations
std::vector<ScenarioCommand> bus_commands();           // bus.cpp: the cross-mod bus

// [SECTION] Words
// A whole number (decimal, or hex with 0x), not negative.
bool parse_u64(const std::string& text, u64& out);
bool parse_i64(const std::string& text, long long& out);
bool parse_f32(const std::string& text, f32& out);
// "on" or "off".
bool on_off(const std::string& text, bool& out);
// A path of a scenario line (either slash) as a Windows path.
std::wstring backslashes(std::string path);

// [SECTION] Game files
// Writes a file under the game folder, with its parent folders; false with
// the scenario's error set when it cannot (files.cpp).
bool write_game_file(Scenario& s, const std::string& relative, const std::string& text);

}  // namespace zk_harness
