// kestrel-pack: writes and inspects content stores.
#include <cstdint>
#include <cstring>
#include <iostream>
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

void printUsage(std::ostream& out) {
    out << "usage: kestrel-pack [--record-key KEY] [--key-phrase PHRASE] COMMAND ...\n\n"
           "commands:\n";
    for (const PackCommand& command : registeredCommands())
        out << "  " << command.name << " " << command.usage << "\n      " << command.summary
            << "\n";
    out << "\noptions:\n"
           "  --record-key KEY       key the records are enciphered with (default: the built-in "
           "key)\n"
           "  --key-phrase PHRASE    key phrase used for an empty key (default: the built-in "
           "phrase)\n";
}

// Takes "--name VALUE" or "--name=VALUE" out of the arguments. False when the
// option is given without a value.
bool takeOption(std::vector<std::string>& args, std::string_view name, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == name) {
            if (i + 1 >= args.size())
                return false;
            value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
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

CommandRegistration::CommandRegistration(const PackCommand& command) {
    commandList().push_back(command);
}

const std::vector<PackCommand>& registeredCommands() {
    return commandList();
}

ListSummaryRegistration::ListSummaryRegistration(ListSummary summary) {
    listSummarySlot() = summary;
}

ListSummary registeredListSummary() {
    return listSummarySlot();
}

int reportError(const std::string& what, const std::string& problem) {
    std::cerr << "kestrel-pack: " << printable(what) << ": " << printable(problem) << "\n";
    return 1;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text and its
// code point, or 0 when there is none.
size_t utf8Sequence(std::string_view text, uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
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
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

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
        const size_t length = c >= 0x80 ? utf8Sequence(text.substr(i), codePoint) : 0;
        if (length > 0) {
            // UTF-8 text (file names) stays readable; its C1 controls do not.
            for (size_t k = 0; k < length; ++k) {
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
    std::vector<std::string> args(argv + 1, argv + argc);
    PackOptions options{std::string(defaultRecordKey()), std::string(defaultKeyPhrase())};
    if (!takeOption(args, "--record-key", options.recordKey))
        return reportError("--record-key", "needs a value");
    if (!takeOption(args, "--key-phrase", options.keyPhrase))
        return reportError("--key-phrase", "needs a value");

    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    for (const PackCommand& command : registeredCommands()) {
        if (args[0] == command.name)
            return command.run(options, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    reportError(args[0], "unknown command");
    printUsage(std::cerr);
    return 2;
}
