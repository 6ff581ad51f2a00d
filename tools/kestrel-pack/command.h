#pragma once
// kestrel-pack's subcommands. Each command lives in its own file and registers
// itself with a static CommandRegistration:
//
//   static const CommandRegistration kList{{"list", "list STORE", "...", runList}};
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class ContentStore;

// Options that every command accepts; the defaults are the built-in keys.
struct PackOptions {
    std::string recordKey;
    std::string keyPhrase;
};

using CommandFunction = int (*)(const PackOptions& options, const std::vector<std::string>& args);

struct PackCommand {
    const char* name;
    const char* usage;   // arguments after the command name; names every option
    const char* summary; // one line
    CommandFunction run; // returns the exit code (see kExitUsage)
    const char* options; // "--help" text: one line per option, or nullptr
};

// Exit codes: done, input refused (a file or value that is wrong), usage (an
// unknown command or option, a missing argument).
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

class CommandRegistration {
public:
    explicit CommandRegistration(const PackCommand& command);
};

const std::vector<PackCommand>& registeredCommands();

// A summary of the store's descriptor records printed by "list" after the
// directory; a file that knows the records registers it.
using ListSummary = void (*)(ContentStore& store, std::ostream& out);

class ListSummaryRegistration {
public:
    explicit ListSummaryRegistration(ListSummary summary);
};

ListSummary registeredListSummary();

// "kestrel-pack: <what>: <problem>" on the error stream, with control
// characters escaped (see printable); returns exit code 1.
int reportError(const std::string& what, const std::string& problem);

// "kestrel-pack: <command>: <problem>" (unless problem is empty) and the
// command's usage line on the error stream; returns exit code 2.
int usageError(const std::string& command, const std::string& problem = {});

// Text for the terminal: names and texts come from stores and folders of
// others, and control characters in them (escape sequences) would drive the
// user's terminal. Each byte 0x00-0x1F and 0x7F becomes \xNN, and so do the
// C1 controls: a byte 0x80-0x9F outside UTF-8, or the UTF-8 form of
// U+0080-U+009F. Other UTF-8 text (file names) stays as it is.
std::string printable(std::string_view text);
