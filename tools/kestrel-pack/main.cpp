// kestrel-pack: writes and inspects content stores.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/record_cipher.h"
#include "tools/kestrel-pack/command.h"

namespace {

std::vector<PackCommand>& commandList() {
    static std::vector<PackCommand> commands;
    return commands;
}

ListSummary& listSummarySlot() {
    static ListSummary summary = nullptr;
    return summary;
}

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "unknown"
#endif

constexpr const char* kExitCodes = "exit codes: 0 done, 1 input refused (a file or value is "
                                   "wrong), 2 usage (unknown command or option)\n";

// Lists commands in the order they registered, each as its name and usage line followed by its
// summary indented on the next line.
void printUsage(std::ostream& out) {
    out << "usage: kestrel-pack [--record-key KEY] [--key-phrase PHRASE] COMMAND ...\n"
           "       kestrel-pack help COMMAND | COMMAND --help | --version\n\n"
           "commands:\n";
    for (const PackCommand& command : registeredCommands())
        out << "  " << command.name << " " << command.usage << "\n      " << command.summary
            << "\n";
    out << "\noptions:\n"
           "  --record-key KEY       key the records are enciphered with (default: the built-in "
           "key)\n"
           "  --key-phrase PHRASE    key phrase used for an empty key (default: the built-in "
           "phrase)\n\n"
        << kExitCodes;
}

void printCommandUsage(const PackCommand& command, std::ostream& out) {
    out << "usage: kestrel-pack " << command.name << " " << command.usage << "\n";
}

// Full help for one command: the usage line, the summary, the command's own option lines when it
// has any, then the global options and exit codes.
void printCommandHelp(const PackCommand& command, std::ostream& out) {
    printCommandUsage(command, out);
    out << "\n" << command.summary << "\n";
    if (command.options != nullptr)
        out << "\noptions:\n" << command.options;
    out << "\nBefore the command: --record-key KEY, --key-phrase PHRASE (see kestrel-pack "
           "--help).\n"
        << kExitCodes;
}

// A linear search of the registry; when two commands share a name, the first one registered is
// found.
const PackCommand* findCommand(const std::string& name) {
    for (const PackCommand& command : registeredCommands())
        if (name == command.name)
            return &command;
    return nullptr;
}

// The options a command's usage line names, each with whether it takes a
// value: "[--fit WxH]" and "--quick FOLDER" do, "[--strict]" does not.
std::map<std::string, bool> optionsOf(const PackCommand& command) {
    // The usage line is split on blanks, so "[--fit WxH]" becomes the two words "[--fit" and
    // "WxH]".
    std::vector<std::string> words;
    std::istringstream in(command.usage);
    for (std::string word; in >> word;)
        words.push_back(word);
    std::map<std::string, bool> options;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        // Opening brackets are stripped, so "[--strict]" and "[--fit" are both recognised as
        // option words.
        while (!word.empty() && word[0] == '[')
            word.erase(0, 1);
        // Words that are not options, such as "FILE", "|" or a lone "-", are skipped.
        if (word.size() < 2 || word[0] != '-')
            continue;
        // A closing bracket on the option word itself means nothing follows inside its brackets:
        // "[--strict]" takes no value, while "[--fit" goes on to "WxH]".
        const bool closed = word.back() == ']';
        while (!word.empty() && word.back() == ']')
            word.pop_back();
        // The option takes a value when the next word does not start with '-', '[' or '|'. For
        // example, "--quick FOLDER" gives true, and "--a --b" gives false for --a. Words from >>
        // are never empty, so [0] is readable.
        const bool value = !closed && i + 1 < words.size() &&
                           std::string_view("-[|").find(words[i + 1][0]) == std::string_view::npos;
        options[word] = value;
    }
    // The --help lines: "  -o, --output OUT.ibx   what it does".
    std::istringstream lines(command.options != nullptr ? command.options : "");
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '-')
            continue;
        // The option part of a help line ends at the first double space. For "  -o, --output
        // OUT.ibx   what it does", head holds "-o, --output OUT.ibx", which yields the names -o
        // and --output, both taking a value.
        std::istringstream head(line.substr(start, line.find("  ", start) - start));
        std::vector<std::string> names;
        bool value = false;
        for (std::string word; head >> word;) {
            if (word[0] != '-') {
                value = true;
                break;
            }
            if (word.back() == ',')
                word.pop_back();
            names.push_back(word);
        }
        for (const std::string& name : names)
            options.emplace(name, value);
    }
    return options;
}

// The first argument that looks like an option the command does not have.
const std::string* unknownOption(const PackCommand& command, const std::vector<std::string>& args) {
    const std::map<std::string, bool> options = optionsOf(command);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only words of two or more characters starting with '-' are checked; plain values and a
        // lone "-" pass.
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        // Only exact names are in the map, so a "--name=value" form of a command option is
        // reported as unknown here.
        auto it = options.find(arg);
        if (it == options.end())
            return &arg;
        if (it->second)
            ++i; // its value, whatever it looks like
    }
    return nullptr;
}

// Takes "--name VALUE" or "--name=VALUE" out of the arguments. False when the
// option is given without a value.
bool takeOption(std::vector<std::string>& args, std::string_view name, std::string& value) {
    // Every occurrence anywhere in the vector is taken, including those after the command name.
    // When the option appears more than once, the last one sets value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == name) {
            // An option given as the last argument has no value. The function returns at once and
            // leaves the remaining arguments in place.
            if (i + 1 >= args.size())
                return false;
            value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
            // Steps back so the loop's ++i revisits the same index after the erase. At i == 0 the
            // size_t wraps and the increment brings it back to 0.
            --i;
        } else if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                   arg[name.size()] == '=') {
            value = arg.substr(name.size() + 1);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            --i;
        }
    }
    return true;
}

} // namespace

// Registration objects are meant to be static objects. Each one appends a copy of its command, so
// the order of registeredCommands is the order in which these constructors ran.
CommandRegistration::CommandRegistration(const PackCommand& command) {
    commandList().push_back(command);
}

const std::vector<PackCommand>& registeredCommands() {
    return commandList();
}

// A single slot: a later registration replaces an earlier one, and the slot stays nullptr when
// none runs.
ListSummaryRegistration::ListSummaryRegistration(ListSummary summary) {
    listSummarySlot() = summary;
}

ListSummary registeredListSummary() {
    return listSummarySlot();
}

// Both parts go through printable so that control bytes in file names or store text cannot reach
// the terminal raw. Returning kExitRefused lets callers write "return reportError(...)".
int reportError(const std::string& what, const std::string& problem) {
    std::cerr << "kestrel-pack: " << printable(what) << ": " << printable(problem) << "\n";
    return kExitRefused;
}

// An empty problem prints only the usage. An unknown command name falls back to the full usage.
int usageError(const std::string& command, const std::string& problem) {
    if (!problem.empty())
        std::cerr << "kestrel-pack: " << command << ": " << printable(problem) << "\n";
    if (const PackCommand* found = findCommand(command))
        printCommandUsage(*found, std::cerr);
    else
        printUsage(std::cerr);
    return kExitUsage;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text and its
// code point, or 0 when there is none.
size_t utf8Sequence(std::string_view text, uint32_t& codePoint) {
    // The caller guarantees that text is non-empty and that its first byte is 0x80 or above.
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    // Lead bytes 0xC0 and 0xC1 are excluded because they could only start overlong two-byte forms,
    // and bytes above 0xF4 would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not well-formed, so its bytes are escaped one
    // by one.
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // The smallest code point each length may encode, indexed by length. For example, E0 80 80
    // decodes to 0, which is below 0x800, so the overlong form is refused. Surrogates
    // U+D800..U+DFFF are refused as well.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Writes one byte as "\x" and two upper-case hex digits; for example, 0x1B becomes "\x1B".
void appendEscaped(std::string& out, unsigned char c) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

} // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t codePoint = 0;
        // ASCII bytes are never decoded; only bytes of 0x80 and above may start a multi-byte
        // sequence.
        const size_t length = c >= 0x80 ? utf8Sequence(text.substr(i), codePoint) : 0;
        if (length > 0) {
            // UTF-8 text (file names) stays readable; its C1 controls do not.
            for (size_t k = 0; k < length; ++k) {
                // Code points U+0080..U+009F have every byte of their sequence escaped. For
                // example, C2 85 is written as "\xC2\x85".
                if (codePoint <= 0x9F)
                    appendEscaped(out, static_cast<unsigned char>(text[i + k]));
                else
                    out += text[i + k];
            }
            i += length;
            continue;
        }
        // Single bytes: store texts are Windows-1252, whose 0x80-0x9F an
        // 8-bit terminal reads as controls.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            appendEscaped(out, c);
        else
            out += text[i];
        ++i;
    }
    return out;
}

int main(int argc, char** argv) {
    // The program name is dropped, leaving only the arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    PackOptions options{std::string(defaultRecordKey()), std::string(defaultKeyPhrase())};
    // The global key options are removed before the command is looked up, so they may stand
    // anywhere on the line. Either option missing its value is a usage error.
    if (!takeOption(args, "--record-key", options.recordKey) ||
        !takeOption(args, "--key-phrase", options.keyPhrase)) {
        std::cerr << "kestrel-pack: --record-key and --key-phrase need a value\n";
        printUsage(std::cerr);
        return kExitUsage;
    }

    if (args.empty()) {
        printUsage(std::cerr);
        return kExitUsage;
    }
    if (args[0] == "--version" || args[0] == "-V") {
        std::cout << "kestrel-pack " << KESTREL_VERSION << "\n";
        return kExitDone;
    }
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        if (args.size() < 2) {
            printUsage(std::cout);
            return kExitDone;
        }
        if (const PackCommand* command = findCommand(args[1])) {
            printCommandHelp(*command, std::cout);
            return kExitDone;
        }
        // reportError's exit code is discarded; an unknown command name is a usage error, not a
        // refused input.
        reportError(args[1], "unknown command");
        printUsage(std::cerr);
        return kExitUsage;
    }
    const PackCommand* command = findCommand(args[0]);
    if (command == nullptr) {
        reportError(args[0], "unknown command");
        printUsage(std::cerr);
        return kExitUsage;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // --help or -h anywhere after the command wins over every other check, even when it stands
    // where an option's value would go.
    for (const std::string& arg : rest)
        if (arg == "--help" || arg == "-h") {
            printCommandHelp(*command, std::cout);
            return kExitDone;
        }
    // Unknown options are refused before the command runs, so run only ever sees options its usage
    // or help text names.
    if (const std::string* unknown = unknownOption(*command, rest))
        return usageError(command->name, *unknown + ": unknown option");
    // rest no longer holds --record-key and --key-phrase, because takeOption removed them from
    // args earlier.
    return command->run(options, rest);
}
