#include "engine/app/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    SaverMode mode;
    intptr_t handle;
};

const Case kCases[] = {
    {"", SaverMode::Configure, 0},
    {"   ", SaverMode::Configure, 0},
    {"/s", SaverMode::Show, 0},
    {"/S", SaverMode::Show, 0},
    {"-S", SaverMode::Show, 0},
    {"  /s  ", SaverMode::Show, 0},
    {"/s 99", SaverMode::Show, 99},
    {"/c:1234", SaverMode::Configure, 1234},
    {"-C", SaverMode::Configure, 0},
    {"/p 5678", SaverMode::Preview, 5678},
    {"/P   5678", SaverMode::Preview, 5678},
    {"/p", SaverMode::Preview, 0},
    {"/p:-42", SaverMode::Preview, -42},
    {"/p +17x9", SaverMode::Preview, 17},
    {"/p abc", SaverMode::Preview, 0},
    {"/a", SaverMode::ChangePassword, 0},
    {"-a 12", SaverMode::ChangePassword, 12},
    {"/x", SaverMode::Configure, 0},
    {"/sx", SaverMode::Configure, 0},
    {"s", SaverMode::Configure, 0},
    // A blank comes before a colon: the switch is "/c:1", the number 2.
    {"/c:1 2", SaverMode::Configure, 2},
    // Only the first blank splits; the switch is the text before it.
    {"/s:5", SaverMode::Show, 5},
    {"\t/p\t77", SaverMode::Configure, 0}, // a tab is trimmed but only ' ' splits
};

TEST(CommandLine, TableOfCases) {
    for (const Case& c : kCases) {
        CommandLine cl = parseCommandLine(c.text);
        EXPECT_EQ(static_cast<int>(cl.mode), static_cast<int>(c.mode)) << '"' << c.text << '"';
        EXPECT_EQ(cl.parentHandle, c.handle) << '"' << c.text << '"';
    }
}

TEST(CommandLine, HugeNumberDoesNotOverflow) {
    CommandLine cl = parseCommandLine("/p 999999999999999999999999999");
    EXPECT_EQ(cl.mode, SaverMode::Preview);
    EXPECT_EQ(cl.parentHandle, INTPTR_MAX);
}

} // namespace
