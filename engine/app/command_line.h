#pragma once
// The screen-saver command line: which mode to run and the window handle that
// may follow the switch ("/p 1234", "/c:1234").
#include <cstdint>
#include <string_view>

enum class SaverMode : int32_t { Configure = 0, Preview = 1, Show = 2, ChangePassword = 3 };

struct CommandLine {
    SaverMode mode = SaverMode::Configure;
    // The number after the switch, as written (signed); 0 when there is none.
    // Show has no parent even when a number is given.
    intptr_t parentHandle = 0;
};

// Parses the argument text that follows the program name.
CommandLine parseCommandLine(std::string_view arguments);
