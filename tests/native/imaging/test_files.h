#pragma once
// Helpers for tests that make image files with external tools.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imaging_test {

// A scratch directory removed at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// Runs a shell command quietly; true when it exits with 0.
bool run(const std::string& command);
// Whether a program is on the PATH.
bool haveTool(const std::string& name);
std::vector<uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace imaging_test
