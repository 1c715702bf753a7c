#include <gtest/gtest.h>

#include "platform/ToolRunner.h"

namespace {

TEST(ToolRunner, ArgumentsReachTheToolVerbatim) {
    // Each of these means something to a shell; started directly, none does.
    const std::vector<std::string> arguments = {"%s|", "a b", "$(echo no)", "`x`", ";",  "'\"",
                                                "*",   "",    "\\n",        "\n",  "> f"};
    const platform::ToolRun run = platform::RunTool("/usr/bin/printf", arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "a b|$(echo no)|`x`|;|'\"|*||\\n|\n|> f|");
}

TEST(ToolRunner, StatusAndOutput) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"success", "printf 'true\\n'", 0, "true\n"},
        {"failure keeps its output", "printf 'true'; exit 1", 1, "true"},
        {"standard error too, in order", "printf a; printf b >&2; printf c", 0, "abc"},
        {"other status", "exit 42", 42, ""},
        {"ended by a signal", "kill -9 $$", 128 + 9, ""},
        {"input is empty", "cat; printf done", 0, "done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ToolRun run = platform::RunTool("/bin/sh", {"-c", c.script});
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(ToolRunner, ReadsOutputBeyondAPipeFull) {
    const platform::ToolRun run =
        platform::RunTool("/bin/sh", {"-c", "head -c 1000000 /dev/zero; printf end >&2"});
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_EQ(run.output.size(), 1000003u);
    EXPECT_EQ(run.output.substr(1000000), "end");
}

TEST(ToolRunner, MissingTool) {
    const platform::ToolRun run = platform::RunTool("/nonexistent/osascript", {"-e", "x"});
    EXPECT_EQ(run.exitStatus, 127);
    EXPECT_NE(run.output.find("/nonexistent/osascript"), std::string::npos) << run.output;
}

}  // namespace
