/*
 * Tests the application layer: the rules that turn an error into its report text and an executable
 * path into a title, how an error escaping a handler is shown, how forms are created, released and
 * destroyed, and how closing ends Run, even in the middle of a handler. It also checks that the
 * icon resource holds six images Qt can decode. Dialogs go to a fake through the scoped seam, so
 * message boxes are recorded rather than shown.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/Errors.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/Form.h"
#include "tests/support/FakeDialogs.h"

using platform::Application;
using testing::ElementsAre;

namespace {

// One named case of a rule on strings; name becomes the test's name through CaseName.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string CaseName(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class FailureReportTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(FailureReportTextTest, AppendsAFullStopOnlyAfterCharactersThatSortAboveIt) {
    EXPECT_EQ(platform::FailureReportText(GetParam().input), GetParam().expected);
}

// A full stop is added only when the last byte sorts above '.': 'c', '5', ':' and '/' do, so
// "dir/" becomes "dir/.", while ')', '!', both quotes and a blank sort below and stay as they are.
// A text already ending in '.' gets no second one, and an empty text stays empty. NonAsciiLastByte
// ends in a byte above 0x7f, which counts as above.
INSTANTIATE_TEST_SUITE_P(
    Rule, FailureReportTextTest,
    testing::Values(TextCase{"Letter", "abc", "abc."}, TextCase{"Digit", "error 5", "error 5."},
                    TextCase{"Colon", "x:", "x:."}, TextCase{"FullStop", "x.", "x."},
                    TextCase{"Parenthesis", "x)", "x)"}, TextCase{"Exclamation", "x!", "x!"},
                    TextCase{"DoubleQuote", "open \"a\"", "open \"a\""},
                    TextCase{"SingleQuote", "x'", "x'"}, TextCase{"Blank", "x ", "x "},
                    TextCase{"Slash", "dir/", "dir/."}, TextCase{"Empty", "", ""},
                    TextCase{"NonAsciiLastByte", "caf\xc3\xa9", "caf\xc3\xa9."},
                    TextCase{"RangeFailure", "TProgressBar property out of range",
                             "TProgressBar property out of range."}),
    CaseName);

class TitleTest : public testing::TestWithParam<TextCase> {};

TEST_P(TitleTest, IsTheFileNameUpToItsFirstDotWithOnlyTheFirstLetterUpperCase) {
    EXPECT_EQ(platform::TitleFromExecutable(GetParam().input), GetParam().expected);
}

// Only the file name's first dot cuts it, so a dot in a directory changes nothing and a leading
// dot leaves an empty title. After the first character everything is lower-cased, and a leading
// digit stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Rule, TitleTest,
    testing::Values(TextCase{"BuiltPlayer", "/work/build/bin/kestrin", "Kestrin"},
                    TextCase{"UpperCaseWithExtension", "C:/Games/KESTRIN.EXE", "Kestrin"},
                    TextCase{"EverythingFromTheFirstDot", "/opt/my.player.bin", "My"},
                    TextCase{"DotInDirectoryOnly", "/opt/v1.2/kestrin", "Kestrin"},
                    TextCase{"MixedCase", "/bin/KeStRiN-Player", "Kestrin-player"},
                    TextCase{"NoDirectory", "kestrin", "Kestrin"},
                    TextCase{"DigitFirst", "/bin/7ZIP", "7zip"},
                    TextCase{"LeadingDot", "/bin/.hidden", ""}),
    CaseName);

// Each test starts with an initialized application and ends with every form destroyed, so a form
// created in one test never becomes the next one's main form.
class ApplicationTest : public testing::Test {
  protected:
    void SetUp() override { Application().Initialize(); }
    void TearDown() override { Application().DestroyForms(); }

    // Declared before seam_, so it exists when the seam is pointed at it and is destroyed only
    // after the seam lets go of it.
    testsupport::FakeDialogs dialogs_;
    platform::ScopedDialogSeam seam_{dialogs_};
};

// RunHandler catches each handler's exception and reports it, then returns normally, so the third
// handler still runs and sets after.
TEST_F(ApplicationTest, AnErrorEscapingAHandlerIsReportedWithTheStopIconAndTheTitle) {
    bool after = false;
    platform::RunHandler([] { throw platform::PropertyOutOfRangeError("TProgressBar"); });
    platform::RunHandler([] { throw platform::FileOpenError("/x/a.dat", ENOENT); });
    platform::RunHandler([&] { after = true; });

    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[0].text, "TProgressBar property out of range.");
    EXPECT_EQ(dialogs_.messages[1].text,
              "Cannot open file \"/x/a.dat\". No such file or directory.");
    for (const auto& message : dialogs_.messages) {
        EXPECT_EQ(message.caption, Application().Title());
        EXPECT_EQ(message.icon, platform::MessageBoxIcon::Stop);
    }
    EXPECT_TRUE(after);
}

// The title rule applied to this test program's own executable.
TEST_F(ApplicationTest, TheTitleComesFromTheRunningExecutable) {
    EXPECT_EQ(Application().Title(), "Platform_gui_test");
}

TEST_F(ApplicationTest, TheFirstFormCreatedIsTheMainFormAndAllAreDestroyedAtTheEnd) {
    platform::TForm* first = Application().CreateForm<platform::TForm>();
    platform::TForm* second = Application().CreateForm<platform::TForm>();
    QPointer<platform::TForm> firstAlive(first);
    QPointer<platform::TForm> secondAlive(second);
    EXPECT_EQ(Application().MainForm(), first);

    // Releasing a form that is not the main form destroys it and leaves the main form as it was.
    Application().ReleaseForm(second);
    EXPECT_TRUE(secondAlive.isNull());
    EXPECT_EQ(Application().MainForm(), first);

    Application().DestroyForms();
    EXPECT_TRUE(firstAlive.isNull());
    EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsRunAndDestroysTheForms) {
    platform::TForm* form = Application().CreateForm<platform::TForm>();
    QPointer<platform::TForm> alive(form);
    // The close is queued so that it is served inside Run's event loop, once Run has started.
    QTimer::singleShot(0, form, [form] { form->Close(); });

    Application().Run();

    EXPECT_TRUE(alive.isNull());
}

// A close request served while a handler pumps events lets the handler run to its end, its
// final message box included; only then does Run return.
TEST_F(ApplicationTest, ACloseRequestDuringAPumpingHandlerEndsTheProgramAfterTheHandler) {
    std::vector<std::string> log;
    platform::TForm* form = Application().CreateForm<platform::TForm>();
    auto* button = new platform::TButton(form);
    button->onClick = [&] {
        // The close request is posted, not sent, so it waits for the pump that ProcessMessages
        // runs inside this handler.
        QCoreApplication::postEvent(form, new QCloseEvent);
        Application().ProcessMessages();
        log.push_back(Application().Terminated() ? "pumped, end requested" : "pumped");
        Application().MessageBox("done", "Information", platform::MessageBoxIcon::Information);
        log.push_back("handler returns");
    };
    // Records each box the fake receives and whether the form was still visible when the box was
    // asked for.
    dialogs_.onMessage = [&](const auto& message) {
        log.push_back("box " + message.text + (form->isVisible() ? ", window up" : ""));
    };
    QTimer::singleShot(0, button, [button] { button->click(); });

    Application().Run();
    log.push_back("run returned");

    EXPECT_THAT(log, ElementsAre("pumped, end requested", "box done, window up", "handler returns",
                                 "run returned"));
}

TEST_F(ApplicationTest, MessageBoxGoesThroughTheSeamWithTextCaptionAndFlags) {
    // The fake answers with kIdOk; Information carries the flag value 64.
    EXPECT_EQ(Application().MessageBox("Founded *.asf: 3", "Information",
                                       platform::MessageBoxIcon::Information),
              platform::kIdOk);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, "Founded *.asf: 3");
    EXPECT_EQ(dialogs_.messages[0].caption, "Information");
    EXPECT_EQ(platform::FlagValue(dialogs_.messages[0].icon), 64);
}

// Size and colour depth of one entry of the icon's directory, compared and printed by the matchers
// below.
struct IconEntry {
    int size;
    int bitsPerPixel;
    bool operator==(const IconEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const IconEntry& entry) {
    return out << entry.size << "px/" << entry.bitsPerPixel << "bpp";
}

// Reads the icon's directory: six entries of 16 bytes after a 6-byte header.
std::vector<IconEntry> IconDirectory(const QByteArray& data) {
    std::vector<IconEntry> entries;
    if (data.size() < 6) {
        return entries;
    }
    const auto byte = [&](qsizetype at) { return static_cast<std::uint8_t>(data[at]); };
    // The entry count is little-endian in bytes 4 and 5 of the header.
    const int count = byte(4) | byte(5) << 8;
    // The bound stops at the last whole 16-byte entry, so a count larger than the data never reads
    // past its end: entry 0 spans bytes 6 to 21, entry 1 bytes 22 to 37.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= data.size(); ++i) {
        const qsizetype at = 6 + 16 * i;
        // An entry's first byte is its size in pixels; bytes 6 and 7 hold its bits per pixel,
        // again little-endian.
        entries.push_back({byte(at), byte(at + 6) | byte(at + 7) << 8});
    }
    return entries;
}

TEST_F(ApplicationTest, TheApplicationIconCarriesSixImagesThatQtCanDecode) {
    QFile file(QStringLiteral(":/icons/MAINICON.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_THAT(IconDirectory(file.readAll()),
                ElementsAre(IconEntry{48, 8}, IconEntry{48, 32}, IconEntry{32, 8},
                            IconEntry{32, 32}, IconEntry{16, 8}, IconEntry{16, 32}));

    // Beyond the directory, Qt's own reader must decode each of the six images, with an alpha
    // channel.
    QImageReader reader(QStringLiteral(":/icons/MAINICON.ico"));
    ASSERT_EQ(reader.imageCount(), 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << "image " << i;
        EXPECT_TRUE(image.hasAlphaChannel()) << "image " << i;
        // The corners are transparent in every image, the centre is not.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "image " << i;
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255) << "image " << i;
    }
    EXPECT_FALSE(platform::ApplicationIcon().isNull());
}

}  // namespace
