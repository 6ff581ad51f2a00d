/*
 * Supports tests that need files on disk and outside programs. It gives each test a temporary
 * folder, runs shell commands quietly, detects tools and CI, and reads and writes whole binary
 * files.
 */
#include "tests/native/imaging/test_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace imaging_test {

ScratchDir::ScratchDir() {
    std::random_device rd;
    // The process id and a random number keep parallel test processes, and several instances in
    // one process, apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrel-imaging-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(dir_, ec);
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool haveTool(const std::string& name) {
    return run("command -v " + name);
}

bool inCi() {
    // An unset CI reads as empty, so it counts as not CI.
    const std::string ci = std::getenv("CI") != nullptr ? std::getenv("CI") : "";
    return !ci.empty() && ci != "0" && ci != "false";
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The result is false when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

} // namespace imaging_test
