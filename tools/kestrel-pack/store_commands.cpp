// The container commands: list, extract and pack.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/records/catalogue_records.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"
#include "tools/kestrel-pack/command.h"

namespace {

// The store library's reason for a failed open or read, in words.
std::string storeProblem() {
    // storeProblem reads storeLastError when it is called, so each caller calls it right after the
    // store call that failed and before any other store call.
    switch (storeLastError()) {
    case StoreError::NotAStore:
        return "not a store file (bad header)";
    case StoreError::CannotOpen:
        return "cannot open the file";
    case StoreError::ReadFailed:
        return "read failed: the file is damaged or truncated";
    case StoreError::SeekFailed:
        return "seek failed";
    case StoreError::OutOfMemory:
        return "out of memory";
    case StoreError::NotFound:
        return "no such record";
    case StoreError::BufferTooSmall:
        return "the record is larger than its directory entry says";
    case StoreError::BadArgument:
        return "group or name missing or longer than 40 characters";
    default:
        // Any code not named above is shown as its number.
        return "store error " + std::to_string(static_cast<int>(storeLastError()));
    }
}

constexpr const char* kListUsage = "STORE";

int runList(const PackOptions& options, const std::vector<std::string>& args) {
    if (args.size() != 1)
        return usageError("list");
    ContentStore store(options.recordKey, options.keyPhrase);
    if (!store.openPath(args[0], true))
        return reportError(args[0], storeProblem());
    // The count covers deleted entries too; they stay in the listing and are marked "yes" in the
    // last column.
    const uint32_t count = storeEntryCount(store.handle());
    std::printf("%-12s %-24s %10s %s\n", "group", "name", "size", "deleted");
    for (uint32_t i = 0; i < count; ++i) {
        const StoreDirectoryEntry* entry = storeEntryAt(store.handle(), i);
        std::printf("%-12s %-24s %10u %s\n", printable(fieldText(entry->group)).c_str(),
                    printable(fieldText(entry->name)).c_str(), entry->size,
                    entry->deleted != 0 ? "yes" : "no");
    }
    std::printf("%u entries\n", count);
    // Flushes the printf lines so that they come out before anything the summary writes to
    // std::cout.
    std::fflush(stdout);
    // The descriptor summary is printed only when one is registered; otherwise list shows the
    // directory alone.
    if (ListSummary summary = registeredListSummary())
        summary(store, std::cout);
    return 0;
}

constexpr const char* kExtractUsage = "[--raw] STORE GROUP NAME OUTPUT";

int runExtract(const PackOptions& options, const std::vector<std::string>& argsIn) {
    // The arguments are copied so that --raw can be taken off; it counts only as the first
    // argument, so "--raw s.store img a out" leaves four arguments with raw set.
    std::vector<std::string> args = argsIn;
    bool raw = false;
    if (!args.empty() && args[0] == "--raw") {
        raw = true;
        args.erase(args.begin());
    }
    if (args.size() != 4)
        return usageError("extract");
    const std::string& path = args[0];
    const std::string record = args[1] + "/" + args[2];
    ContentStore store(options.recordKey, options.keyPhrase);
    if (!store.openPath(path, true))
        return reportError(path, storeProblem());
    // The size comes from the directory; for a record of size 0 nothing is read and an empty
    // output file is written.
    uint32_t size = 0;
    if (!store.sizeOf(args[1].c_str(), args[2].c_str(), size))
        return reportError(path, record + ": " + storeProblem());
    std::vector<uint8_t> data(size);
    if (size > 0) {
        // With --raw the bytes are read as stored through the library call; otherwise readRecord
        // returns them deciphered with the options' key.
        const bool ok = raw ? storeReadByName(store.handle(), args[1].c_str(), args[2].c_str(),
                                              data.data(), size)
                            : store.readRecord(args[1].c_str(), args[2].c_str(), data.data(), size);
        if (!ok)
            return reportError(path, record + ": " + storeProblem());
    }
    // trunc replaces any existing file at OUTPUT.
    std::ofstream out(args[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    // The state is tested after close, so a failed write or final flush counts too; the partial
    // file is then removed, and a failure to remove it is ignored.
    if (!out) {
        std::error_code ec;
        std::filesystem::remove(args[3], ec);
        return reportError(args[3], "cannot write the extracted record");
    }
    return 0;
}

constexpr const char* kPackUsage = "OUTPUT GROUP/NAME=FILE ...";

// Only bad() counts as a failure: reaching the end of the file does not, and an empty file gives
// empty data and true.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int runPack(const PackOptions& options, const std::vector<std::string>& args) {
    // args[0] is the output; with no GROUP/NAME=FILE after it, a store with no records is written.
    if (args.size() < 1)
        return usageError("pack");
    StoreWriter writer(options.recordKey, options.keyPhrase);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t slash = arg.find('/');
        // The '=' is looked for after the first slash, so "a=b/c=d" gives group "a=b", name "c",
        // file "d", and "img/x=p=q" reads the file "p=q".
        const size_t equals = arg.find('=', slash == std::string::npos ? 0 : slash);
        if (slash == std::string::npos || equals == std::string::npos)
            return reportError(arg, "expected GROUP/NAME=FILE");
        const std::string group = arg.substr(0, slash);
        const std::string name = arg.substr(slash + 1, equals - slash - 1);
        const std::string file = arg.substr(equals + 1);
        std::vector<uint8_t> data;
        if (!readWholeFile(file, data))
            return reportError(file, "cannot read the file");
        // Records are added in argument order; the first failure returns before anything is
        // written to OUTPUT.
        if (!writer.add(group, name, std::move(data)))
            return reportError(arg, "group and name must be 1 to 40 characters");
    }
    std::string error;
    if (!writer.write(args[0], &error))
        return reportError(args[0], error);
    return 0;
}

// Each registration gives name, usage, description and handler; the last field is the help text
// for the command's options, null when it has none.
const CommandRegistration kList{
    {"list", kListUsage,
     "list the directory (group, name, size, deleted) and a summary of the descriptor records",
     runList, nullptr}};
const CommandRegistration kExtract{
    {"extract", kExtractUsage, "write one record, deciphered (--raw: as stored), to a file",
     runExtract, "  --raw    write the record as stored, without deciphering it\n"}};
const CommandRegistration kPack{
    {"pack", kPackUsage, "write a store from files, one record per GROUP/NAME=FILE, in order",
     runPack, nullptr}};

} // namespace
