// Several rows selected in the real window: the commands of one stream still act on the
// current row alone.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"
#include "ui/tests/MainWindowFixture.h"

namespace {

using ui::Form1;

struct OneStreamCommandCase {
    const char* name;
    std::function<void()> run;
    const char* extractedFile;
};

class StreamSelectionTest : public testsupport::MainWindowFixture,
                            public testing::WithParamInterface<OneStreamCommandCase> {};

TEST_P(StreamSelectionTest, ACommandOfOneStreamActsOnTheCurrentRowOfSeveralSelected) {
    // Stream i has 9 + 10 * (i + 1) bytes, so the extracted file tells which one it was.
    OpenFile(directory_.Write("music.dat", testsupport::Container({10, 20, 30, 40})));
    dialogs_.messages.clear();
    ShowAndFocus();
    ClickRow(0);
    ClickRow(3, Qt::ControlModifier);
    ClickRow(2, Qt::ControlModifier);  // rows 0, 2 and 3, with 2 current
    ASSERT_EQ(Form1->ListBox1->SelectedRows(), (std::vector<std::int32_t>{0, 2, 3}));

    GetParam().run();

    ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Can not find sx.exe"});
    EXPECT_EQ(testsupport::ReadFile(directory_ / GetParam().extractedFile).size(), 39u);
    EXPECT_EQ(Form1->ListBox1->SelectedRows(), (std::vector<std::int32_t>{0, 2, 3}))
        << "the selection stays";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StreamSelectionTest,
    testing::Values(
        OneStreamCommandCase{"PlayButton", [] { Form1->Button3->click(); }, "temp.asf"},
        OneStreamCommandCase{"EnterInTheList",
                             [] { QTest::keyClick(Form1->ListBox1, Qt::Key_Return); }, "temp.asf"},
        OneStreamCommandCase{"ConvertButton", [] { Form1->Button5->click(); }, "toconvert.asf"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
