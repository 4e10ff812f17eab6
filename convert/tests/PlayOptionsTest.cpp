// The play options' file in the user's configuration folder: read back as written, and never
// in the way whatever stands there.
#include "convert/PlayOptions.h"

#include "convert/ExportOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using convert::PlayOptions;

TEST(PlayOptionsTest, AreReadBackAsSavedBesideTheExportOptions) {
    // The folder itself is the export options' (see their test): GLib reads it once a process.
    const std::string exportOptions = convert::ExportOptionsPath();
    EXPECT_EQ(convert::PlayOptionsPath(),
              exportOptions.substr(0, exportOptions.rfind('/') + 1) + "play-options");
    const testsupport::ScratchDirectory home;
    const std::string path = home / "settings/kestrin/play-options";
    EXPECT_EQ(convert::LoadPlayOptions(path), PlayOptions{}) << "nothing saved yet";
    for (const bool repeatLoop : {true, false, true}) {
        convert::SavePlayOptions(path, PlayOptions{repeatLoop});
        EXPECT_EQ(convert::LoadPlayOptions(path).repeatLoop, repeatLoop);
    }
    EXPECT_EQ(testsupport::ReadFile(path), "# Kestrin's play options.\nrepeat-loop=on\n");
}

TEST(PlayOptionsTest, WhatCannotBeReadTakesItsDefault) {
    const testsupport::ScratchDirectory scratch;
    const std::string path = scratch / "play-options";
    const struct {
        const char* content;
        bool repeatLoop;
    } rows[] = {
        {"", false},
        {"repeat-loop=on\r\n", true},
        {"repeat-loop=yes\n", false},
        {"repeat-loop=on\nrepeat-loop=maybe\n", true},
        {"# repeat-loop=on\n", false},
        {"repeat-loop = on\n", false},
    };
    for (const auto& row : rows) {
        testsupport::WriteFile(path, row.content);
        EXPECT_EQ(convert::LoadPlayOptions(path).repeatLoop, row.repeatLoop) << row.content;
    }
}

}  // namespace
