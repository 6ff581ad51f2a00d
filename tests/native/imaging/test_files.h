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
// Whether the tests run in CI (CI set to anything but empty, "0" or "false"),
// where every reference tool must be present.
bool inCi();
std::vector<uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace imaging_test

// Ends the current test or fixture set-up when a reference tool is missing:
// skipped on a developer's machine, failed in CI, so that a suite never
// vanishes from a CI run because a package was not installed.
#define KESTREL_REQUIRE_TOOL(present, what)                                                        \
    do {                                                                                           \
        if (!(present)) {                                                                          \
            if (imaging_test::inCi()) {                                                            \
                GTEST_FAIL() << what << " is not installed (required in CI)";                      \
            }                                                                                      \
            GTEST_SKIP() << what << " is not installed";                                           \
        }                                                                                          \
    } while (false)
