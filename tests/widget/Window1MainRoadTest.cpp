// The strip's main road: it opens with the stored settings, keeps them and the text
// when it closes, and its send key checks the host and sends, or says why not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "app/Window1.h"
#include "platform/Fonts.h"
#include "platform/SubstituteGlyphLayout.h"
#include "settings/Preferences.h"
#include "tests/fakes/Compose.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/HeldKeys.h"
#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/fakes/RecordingScriptEngine.h"
#include "tests/fakes/StandInHostState.h"
#include "tests/fakes/TempXdgFolders.h"
#include "tests/fakes/UnwritableFolder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path kBundleMacOS = fs::path(SORVANE_BUNDLE_EXECUTABLE).parent_path();

class MainRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Resources (mapping text, glyph font) and the stand-in's osascript come from
        // the built bundle; the preferences and autosave go to the temporary folders.
        host = std::make_unique<StandInHostState>(kBundleMacOS);
    }
    void TearDown() override {
        window.reset();
        host.reset();
        platform::SpecialFolder::SetExecutableFileForTesting(SORVANE_BUNDLE_EXECUTABLE);
    }

    fs::path PrefsFile() const { return xdg.config / "Sorvane" / "Sorvane.pref"; }
    fs::path AutoSaveFile() const { return xdg.cache / "com.velmora.sorvane" / "AutoSave.txt"; }

    // Opens the strip and waits until the work after its first frame has run too.
    void Open() {
        window = std::make_unique<Window1>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_NE(window->TextArea1()->layoutManager(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->TextArea1()->layoutManager()->showInvisibleCharacters(); }));
    }

    fs::path MappingFile() const {
        return xdg.data / "Velmora" / "Sorvane" / "InvisiblesMapping.xml";
    }

    // A key press in the text area as the platform delivers it.
    void Press(Qt::Key key, const QString& text = {},
               Qt::KeyboardModifiers eventModifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, eventModifiers, text);
        QApplication::sendEvent(window->TextArea1(), &press);
    }
    void PressReturn(Qt::KeyboardModifiers eventModifiers = Qt::NoModifier) {
        Press(Qt::Key_Return, QStringLiteral("\r"), eventModifiers);
    }

    // Sets the text area's text; a "|" in text is where the caret goes.
    void SetTextWithCaret(const char* text) {
        const QString marked = QString::fromUtf8(text);
        window->TextArea1()->SetText(QString(marked).remove('|'));
        QTextCursor caret = window->TextArea1()->textCursor();
        caret.setPosition(int(marked.indexOf('|')));
        window->TextArea1()->setTextCursor(caret);
    }

    QString ShownMessage() {
        MyPopover& popover = window->MyPopover1();
        if (!popover.popover() || !popover.popover()->isShown()) return {};
        return popover.textField()->text();
    }

    TempXdgFolders xdg;
    std::unique_ptr<StandInHostState> host;
    std::unique_ptr<Window1> window;
};

// --- Opening -------------------------------------------------------------------------

TEST_F(MainRoadTest, OpeningAppliesAStoredRectangleOfFourValuesOnly) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string top = std::to_string(screen.top());
    const int band = 30;  // above the content, where the text's first line is drawn
    struct Case {
        std::string stored;
        QRect expected;  // left and top only count when placed
        bool placed;
    };
    const Case cases[] = {
        // Four values: applied as they are when inside the usable area.
        {R"([40, 300, 500, 38])", QRect(40, 300, 500, 38), true},
        // Left of the usable area: clamped to 2 points inside its left edge.
        {R"([-100, 300, 500, 38])", QRect(screen.left() + 2, 300, 500, 38), true},
        // The content at the usable top, or above it: the band above the content comes
        // onto the screen too.
        {"[100, " + top + ", 600, 38]", QRect(100, screen.top() + band, 600, 38), true},
        {"[100, -500, 600, 38]", QRect(100, screen.top() + band, 600, 38), true},
        {"[100, " + top + ", 600, 5000]",
         QRect(100, screen.top() + band, 600, screen.height() - band), true},
        // Three or five values: the design size stays.
        {R"([40, 300, 500])", QRect(0, 0, 600, 38), false},
        {R"([40, 300, 500, 38, 9])", QRect(0, 0, 600, 38), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteText(PrefsFile(), R"({"WindowLTWH": )" + c.stored + "}");
        Open();
        if (c.placed) {
            EXPECT_EQ(window->Left(), c.expected.left());
            EXPECT_EQ(window->Top(), c.expected.top());
            // The whole window, band included, is on the usable area.
            EXPECT_TRUE(screen.contains(window->geometry())) << window->geometry().y();
        }
        EXPECT_EQ(window->Width(), c.expected.width());
        EXPECT_EQ(window->Height(), c.expected.height());
        // Closing stores four values again.
        window->close();
        const Json stored = Json::parse(*ReadTextIfExists(PrefsFile()));
        EXPECT_EQ(stored["WindowLTWH"],
                  Json::array({window->Left(), window->Top(), window->Width(), window->Height()}));
        window.reset();
    }
}

TEST_F(MainRoadTest, OpeningWithoutPreferencesPutsTheStripAlongTheBottom) {
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->Height(), 38);
    EXPECT_EQ(window->Top() + window->Height(), screen.bottom() + 1);
    EXPECT_EQ(window->TextArea1()->FontName(), "HiraginoSans-W3");
    EXPECT_EQ(window->TextArea1()->FontSize(), 16);
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : window->focusWidget(),
              window->TextArea1());
}

TEST_F(MainRoadTest, OpeningSetsTheFontByNameAndTheGlyphFontAtTheTextsSize) {
    struct Case {
        const char* name;
        int size;
        QString family;  // what the text shows in
    };
    const Case cases[] = {
        // Not installed here: the name is kept and the text shows in a Japanese face.
        {"HiraginoSans-W3", 14, QStringLiteral("Noto Sans CJK JP")},
        {"DejaVuSans", 20, QStringLiteral("DejaVu Sans")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(PrefsFile(), std::string(R"({"FontSize": )") + std::to_string(c.size) +
                                   R"(, "FontName": ")" + c.name + R"("})");
        Open();
        platform::DesktopTextArea& area = *window->TextArea1();
        EXPECT_EQ(area.FontName(), c.name);
        EXPECT_EQ(area.FontSize(), c.size);
        EXPECT_EQ(area.font().family(), c.family);
        // The opening's shaping settings survive the font change.
        EXPECT_FALSE(area.font().kerning());

        const auto& layout = area.layoutManager();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->font().postScriptName, "Wispglyph2-R");
        EXPECT_EQ(layout->font().pointSize, c.size);
        EXPECT_TRUE(layout->showInvisibleCharacters());
        EXPECT_EQ(layout->textColor(), (platform::RGBAColor{255, 45, 85, 255}));
        EXPECT_TRUE(layout->invisibleCharMapping(U'\u3000').has_value());

        window->close();
        const Json stored = Json::parse(*ReadTextIfExists(PrefsFile()));
        EXPECT_EQ(stored["FontName"], c.name);
        EXPECT_EQ(stored["FontSize"], c.size);
        window.reset();
    }
}

// Passes everything on to the installed font provider and notes each file activated.
// Notes each font file activated and passes everything on to the installed provider.
class RecordingFontProvider final : public platform::FontProvider {
  public:
    int activate(const fs::path& file, bool onlyLocal) override {
        activated.push_back(file.filename().string());
        return next->activate(file, onlyLocal);
    }
    std::optional<platform::FontDescriptor> fontWithName(const std::string& name,
                                                         double size) override {
        return next->fontWithName(name, size);
    }
    platform::FontDescriptor systemFontOfSize(double size) override {
        return next->systemFontOfSize(size);
    }
    std::shared_ptr<platform::FontProvider> next;
    std::vector<std::string> activated;
};

class ScopedFontRecorder {
  public:
    ScopedFontRecorder() : recorder(std::make_shared<RecordingFontProvider>()) {
        recorder->next = platform::SetFontProvider(recorder);
    }
    ~ScopedFontRecorder() { platform::SetFontProvider(recorder->next); }
    std::shared_ptr<RecordingFontProvider> recorder;
};

// Text in the strip before its first frame (typed very fast, or a test's) as marks
// show it: a TAB and an IDEOGRAPHIC SPACE between letters.
const QString kTextWithInvisibles = QStringLiteral("a\tb\u3000c");

// Pixels of a pink mark on a light background.
int PinkPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 180 && qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 40;
        }
    return count;
}

// Counts the paints of all of a widget that happen while a condition holds (the
// caret's blinking paints only its own small rectangle).
class PaintCounter : public QObject {
  public:
    PaintCounter(QWidget& widget, std::function<bool()> condition)
        : widget_(widget), condition_(std::move(condition)) {
        widget.installEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && condition_() &&
            QRegion(widget_.rect())
                .subtracted(static_cast<QPaintEvent*>(event)->region())
                .isEmpty())
            ++count;
        return false;
    }

  private:
    QWidget& widget_;
    std::function<bool()> condition_;
};

TEST_F(MainRoadTest, TheMappingFileAndTheGlyphFontWaitForTheFirstFrame) {
    ScopedFontRecorder fonts;
    window = std::make_unique<Window1>();
    window->show();
    platform::DesktopTextArea& area = *window->TextArea1();
    // Shown, no frame painted yet: the table and the layout made from it are there;
    // the file, the font and the marks are not.
    const auto& layout = area.layoutManager();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->invisibleCharMapping(U'\u3000').has_value());
    EXPECT_FALSE(fs::exists(MappingFile()));
    EXPECT_TRUE(fonts.recorder->activated.empty());
    EXPECT_FALSE(layout->showInvisibleCharacters());
    area.SetText(kTextWithInvisibles);
    PaintCounter paintsWithMarks(*area.viewport(),
                                 [&] { return layout->showInvisibleCharacters(); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->showInvisibleCharacters(); }));
    EXPECT_TRUE(window->FirstFramePainted());
    EXPECT_TRUE(fs::exists(MappingFile()));
    EXPECT_EQ(fonts.recorder->activated, std::vector<std::string>{"Wispglyph2-R.otf"});
    EXPECT_EQ(layout->font().postScriptName, "Wispglyph2-R");
    EXPECT_EQ(layout->font().pointSize, area.FontSize());
    // The marks of the text already there are drawn without anything else happening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintsWithMarks.count > 0; }));
    EXPECT_GT(PinkPixels(area.viewport()->grab().toImage()), 10);
    EXPECT_EQ(area.Text(), kTextWithInvisibles);
}

TEST_F(MainRoadTest, AStripClosedBeforeItsFirstFrameStillWritesTheMappingFile) {
    window = std::make_unique<Window1>();
    window->show();
    ASSERT_FALSE(window->FirstFramePainted());
    window->close();
    EXPECT_TRUE(fs::exists(MappingFile()));
}

// --- Closing -------------------------------------------------------------------------

TEST_F(MainRoadTest, ClosingWritesThePreferencesAndTheText) {
    Open();
    window->TextArea1()->SetText(QStringLiteral("一行目\n二行目"));
    window->TextArea1()->SetFontSize(16.9);
    Preferences::pModifiers = "cmd";
    Preferences::pIsUseOldMethod = true;
    window->close();
    EXPECT_FALSE(window->isVisible());

    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "一行目\n二行目");
    const Json stored = Json::parse(*ReadTextIfExists(PrefsFile()));
    EXPECT_EQ(stored["FontSize"], 16);  // truncated
    EXPECT_EQ(stored["Modifiers"], "cmd");
    EXPECT_EQ(stored["IsUseOldMethod"], true);
    EXPECT_EQ(stored["FontName"], "HiraginoSans-W3");
    EXPECT_EQ(stored["WindowLTWH"].size(), 4u);
}

TEST_F(MainRoadTest, OnlyAChangedTextReplacesThePreviousAutosave) {
    struct Case {
        const char* what;
        std::function<void(platform::DesktopTextArea&)> use;
        std::optional<std::string> autosave;  // after closing; nullopt: no file
    };
    const std::vector<Case> cases = {
        {"opened and closed untouched", [](platform::DesktopTextArea&) {}, "earlier\r\ntext"},
        {"typed, then cleared",
         [this](platform::DesktopTextArea&) {
             Press(Qt::Key_A, QStringLiteral("a"));
             Press(Qt::Key_Backspace);
         },
         std::nullopt},
        {"cleared by the program's own SetText after typing",
         [](platform::DesktopTextArea& area) {
             area.SetText(QStringLiteral("x"));
             area.SetText(QString());
         },
         std::nullopt},
        {"typed", [this](platform::DesktopTextArea&) { Press(Qt::Key_B, QStringLiteral("b")); },
         "b"},
    };
    for (const Case& c : cases) {
        WriteText(AutoSaveFile(), "earlier\r\ntext");
        Open();
        c.use(*window->TextArea1());
        window->close();
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), c.autosave) << c.what;
        window.reset();
    }
}

TEST_F(MainRoadTest, OpeningRemovesThePartialCopiesThatKilledWritesLeft) {
    std::vector<fs::path> stale;
    for (const fs::path& file : {PrefsFile(), AutoSaveFile()}) {
        const fs::path copy =
            file.parent_path() / ("." + file.filename().string() + ".sorvane-tmp-00000000deadbeef");
        WriteText(copy, "part of a text");
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(copy, old);
        stale.push_back(copy);
    }
    Open();
    for (const fs::path& copy : stale) EXPECT_FALSE(fs::exists(copy)) << copy;
}

TEST_F(MainRoadTest, APreferencesFileThatCannotBeWrittenIsReportedAndTheClosingGoesOn) {
    Open();
    window->TextArea1()->SetText(QStringLiteral("本文"));
    // A non-empty folder in the file's place can be neither replaced nor removed.
    fs::create_directories(PrefsFile() / "in the way");
    MsgBoxRecorder boxes;
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("環境設定を保存できませんでした。"), std::string::npos);
    EXPECT_NE(boxes.shown[0].find(PrefsFile().string()), std::string::npos) << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find("directory"), std::string::npos) << boxes.shown[0];
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "本文");
}

TEST_F(MainRoadTest, HugeStoredRectangleValuesSaturateInsteadOfWrapping) {
    // 2^32 + 100, + 300 and + 500 would wrap to 100, 300 and 500: a window inside the
    // screen, far from where the file puts it.
    WriteText(PrefsFile(), R"({"WindowLTWH": [4294967396, 4294967596, 4294967796, 38]})");
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GT(window->Width(), 500);
    EXPECT_GE(window->Left() + window->Width(), screen.right() + 1 - 2);
    EXPECT_GE(window->Top() + window->Height(), screen.bottom() + 1 - 2);
}

// Whether the line with the caret lies whole in the text view.
bool CaretLineInSight(const platform::DesktopTextArea& area) {
    const QRect caret = area.cursorRect();
    return caret.top() >= 0 && caret.bottom() < area.viewport()->height();
}

// A stored size at which the strip could not show a line opens at the largest size that
// shows one, and closing stores that; a size of 0 or less opens at the default. Every
// size that shows a line stays as it is.
TEST_F(MainRoadTest, AStoredFontSizeOpensAtASizeThatShowsALine) {
    constexpr int64_t kLargest = 0;  // the largest size that shows a line
    struct Case {
        const char* stored;  // "FontSize" as the file holds it
        int height;          // the strip's
        int64_t shown;
        const char* font = "HiraginoSans-W3";
    };
    const Case cases[] = {
        {"1e300", 38, kLargest},
        {"100000", 38, kLargest},
        {"18446744073709551615", 38, kLargest},
        {"9223372036854775807", 38, kLargest},
        {"60", 38, kLargest},  // smaller than the view, its line is not
        {"1e300", 38, kLargest, "DejaVuSans"},
        {"1e300", 150, kLargest},
        {"0", 38, 16},
        {"-5", 38, 16},
        {"-1e300", 38, 16},
        {"1", 38, 1},
        {"14", 38, 14},
        {"24", 38, 24},
        {"30", 100, 30},
        {"70", 150, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " in a strip " + std::to_string(c.height) + " high, " +
                     c.font);
        WriteText(PrefsFile(), std::string(R"({"WindowLTWH": [100, 300, 600, )") +
                                   std::to_string(c.height) + R"(], "FontSize": )" + c.stored +
                                   R"(, "FontName": ")" + c.font + R"("})");
        Open();
        ASSERT_EQ(window->Height(), c.height);
        platform::DesktopTextArea& area = *window->TextArea1();
        QTest::keyClicks(&area, QStringLiteral("Ag"));
        area.insertPlainText(QStringLiteral("\u3042\u6F22"));  // as an input method commits it
        const double shown = area.FontSize();
        if (c.shown != kLargest) {
            EXPECT_EQ(shown, c.shown);
        }
        EXPECT_TRUE(CaretLineInSight(area)) << "at " << shown;
        if (c.shown == kLargest) {
            area.SetFontSize(shown + 1);
            EXPECT_FALSE(CaretLineInSight(area)) << "a larger size, " << shown + 1 << ", shows too";
            area.SetFontSize(shown);
        }
        window->close();
        const Json stored = Json::parse(*ReadTextIfExists(PrefsFile()));
        EXPECT_EQ(stored["FontSize"], shown);
        window.reset();
    }
}

TEST_F(MainRoadTest, TextTypedIntoAStripOpenedAtAHugeFontSizeShows) {
    const auto darkPixels = [](QWidget& view) {
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        long dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    WriteText(PrefsFile(), R"({"FontSize": 1e300})");
    Open();
    platform::DesktopTextArea& area = *window->TextArea1();
    QTest::keyClicks(&area, QStringLiteral("abc"));
    const long shown = darkPixels(*area.viewport());
    // The same word at the menu's smallest size: plainly readable, and less ink.
    area.SetFontSize(14);
    const long small = darkPixels(*area.viewport());
    EXPECT_GT(small, 50);
    EXPECT_GT(shown, small);
}

TEST_F(MainRoadTest, WhateverClosesTheStripKeepsWhatIsBeingComposed) {
    struct Case {
        const char* how;
        std::function<void(Window1&)> close;
        const char* text;  // before the composition; "|" is the caret
        std::string kept;  // in the autosave file afterwards
    };
    const std::vector<Case> cases{
        {"close", [](Window1& w) { w.close(); }, "abc|def", "abc日本語def"},
        {"picture",
         [](Window1& w) { QTest::mouseClick(w.Canvas1(), Qt::LeftButton, {}, QPoint(5, 5)); }, "|",
         "日本語"},
        {"Cmd+W",
         [](Window1& w) { QTest::keyClick(w.TextArea1(), Qt::Key_W, Qt::ControlModifier); },
         "一行目\n|", "一行目\n日本語"},
        {"Quit", [](Window1&) { QApplication::closeAllWindows(); }, "abc|", "abc日本語"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WriteText(AutoSaveFile(), "earlier text");
        Open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        SetTextWithCaret(c.text);
        Compose(window->TextArea1(), QStringLiteral("日本語"));
        c.close(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), c.kept);
        window.reset();
    }
}

// Qt ends the process itself when the X server goes away; the strip is still open then.
// Its text, what is being composed and its settings are kept without the display.
TEST_F(MainRoadTest, EndingFromInsideKeepsTextCompositionAndSettings) {
    struct Case {
        const char* what;
        const char* text;       // set before, "|" is the caret; nullptr: left untouched
        const char* composing;  // "" for nothing
        std::string kept;       // in the autosave file afterwards
    };
    const Case cases[] = {
        {"typed, composing mid-line", "abc|def", "日本語", "abc日本語def"},
        {"typed, on the second line", "一行目\n|二", "", "一行目\n二"},
        {"untouched, composing", nullptr, "日本語", "日本語"},
        {"untouched", nullptr, "", "earlier text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(AutoSaveFile(), "earlier text");
        fs::remove(PrefsFile());
        Open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (c.text) SetTextWithCaret(c.text);
        if (*c.composing) Compose(window->TextArea1(), QString::fromUtf8(c.composing));
        window->TextArea1()->SetFontSize(20);

        window->KeepWithoutDisplay();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), c.kept);
        Json stored = Json::parse(ReadTextIfExists(PrefsFile()).value_or("{}"));
        EXPECT_EQ(stored["FontSize"], 20);
        EXPECT_EQ(stored["WindowLTWH"].size(), 4u);
        window.reset();
    }
}

// The session manager's request to save is no end: what is being composed is committed,
// the text and the settings are written, and the strip stays open as it was. A text
// that cannot be kept is said in a box and the answer is false.
TEST_F(MainRoadTest, ARequestToSaveKeepsEverythingAndTheStripStaysOpen) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    SetTextWithCaret("abc|def");
    Compose(window->TextArea1(), QStringLiteral("日本語"));
    window->TextArea1()->SetFontSize(20);

    MsgBoxRecorder boxes;
    EXPECT_TRUE(window->SaveForSession());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->TextArea1()->Text(), "abc日本語def");
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "abc日本語def");
    EXPECT_EQ(Json::parse(ReadTextIfExists(PrefsFile()).value_or("{}"))["FontSize"], 20);

    // Typing goes on; a text that cannot be kept now says so and keeps the strip.
    fs::remove(AutoSaveFile());
    fs::create_directories(AutoSaveFile() / "in the way");
    window->TextArea1()->insertPlainText(QStringLiteral("!"));
    EXPECT_FALSE(window->SaveForSession());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].starts_with("テキストを自動保存できませんでした。"))
        << boxes.shown[0];
    EXPECT_TRUE(window->isVisible());
    // The close that follows still keeps the text, or says that it cannot.
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// The session is over: the program ends whatever the strip can keep. A text the
// autosave cannot take goes to a last copy, beside the preferences, else in the home
// folder; only when neither takes it is it lost, and stderr says so.
TEST_F(MainRoadTest, TheSessionsEndLeavesATextThatCannotBeKeptInALastCopy) {
    struct Case {
        const char* what;
        bool autosave, prefsFolder, home;  // which places take a file
        int status;
        const char* copyIn;  // "prefs", "home" or "" (no copy)
        const char* said;    // on stderr; nothing at all when empty
    };
    const Case cases[] = {
        {"the autosave takes it", true, true, true, 0, "", ""},
        {"beside the preferences", false, true, true, 1, "prefs", "the text has been written to"},
        {"in the home folder", false, false, true, 1, "home", "the text has been written to"},
        {"nowhere", false, false, false, 1, "", "the text is lost"},
    };
    const char* previousHome = std::getenv("HOME");
    const std::string savedHome = previousHome ? previousHome : "";
    const fs::path home = xdg.root / "home";
    const fs::path prefsFolder = PrefsFile().parent_path();
    const auto copies = [](const fs::path& folder) {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().filename().string().starts_with("Sorvane unsaved text "))
                found.push_back(entry.path());
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& place : {AutoSaveFile(), prefsFolder, home}) fs::remove_all(place);
        ::setenv("HOME", home.c_str(), 1);
        Open();
        SetTextWithCaret("abc|");
        Compose(window->TextArea1(), QStringLiteral("日本語"));
        // A file where a folder belongs, a folder where the file belongs.
        if (!c.autosave) fs::create_directories(AutoSaveFile() / "in the way");
        if (!c.prefsFolder) {
            fs::remove_all(prefsFolder);
            WriteText(prefsFolder, "in the way");
        }
        if (!c.home) WriteText(home, "in the way");

        testing::internal::CaptureStderr();
        EXPECT_EQ(window->KeepAtSessionEnd(), c.status);
        const std::string said = testing::internal::GetCapturedStderr();
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        if (c.autosave) {
            EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "abc日本語");
        }
        const std::string copyIn = c.copyIn;
        const std::vector<fs::path> besidePrefs = copies(prefsFolder), inHome = copies(home);
        EXPECT_EQ(besidePrefs.size(), copyIn == "prefs" ? 1u : 0u);
        EXPECT_EQ(inHome.size(), copyIn == "home" ? 1u : 0u);
        for (const fs::path& copy : besidePrefs.empty() ? inHome : besidePrefs) {
            EXPECT_EQ(ReadTextIfExists(copy), "abc日本語");
            EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_NE(said.find(copy.string()), std::string::npos) << said;
        }
        fs::remove_all(prefsFolder);
        window.reset();
    }
    if (previousHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// The same in the order the process really ends in: exit(1) from inside the whole
// program's event loop, which destroys the statics made since the program started
// watching for its end before the handler that keeps the text runs.
TEST(EndingFromInside, AnExitFromInsideTheEventLoopKeepsTheTextAndSettings) {
    TempXdgFolders xdg;
    const std::string text = "kept through exit()\n二行目";
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString(xdg.root.string()));
    program.setProcessEnvironment(env);
    program.start(SORVANE_EXIT_FROM_INSIDE, {QString::fromStdString(text)});
    ASSERT_TRUE(program.waitForFinished(30000)) << "still running";
    const std::string errors = program.readAllStandardError().toStdString();
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(program.exitCode(), 1) << errors;
    EXPECT_EQ(ReadTextIfExists(xdg.cache / "com.velmora.sorvane" / "AutoSave.txt"), text) << errors;
    const Json stored =
        Json::parse(ReadTextIfExists(xdg.config / "Sorvane" / "Sorvane.pref").value_or("{}"));
    EXPECT_EQ(stored["WindowLTWH"].size(), 4u) << errors;
}

TEST_F(MainRoadTest, ATextThatCannotBeKeptKeepsItsWindowAndSaysWhere) {
    // A file where the autosave folder belongs: the folder cannot be made.
    WriteText(AutoSaveFile().parent_path(), "in the way");
    Open();
    window->TextArea1()->SetText(QStringLiteral("大事な文"));
    MsgBoxRecorder boxes;
    window->close();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(
        boxes.shown[0].starts_with("テキストを自動保存できませんでした。"
                                   "入力中のテキストを守るため、ウインドウは閉じません。\n"))
        << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find(AutoSaveFile().parent_path().string()), std::string::npos)
        << boxes.shown[0];
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->TextArea1()->Text(), QStringLiteral("大事な文"));
    EXPECT_FALSE(fs::exists(PrefsFile())) << "the window did not close, yet it saved";

    // Once the way is clear the same close keeps the text and ends the window.
    fs::remove(AutoSaveFile().parent_path());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "大事な文");
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(MainRoadTest, AfterASendATextThatCannotBeKeptIsReportedAndTheWindowCloses) {
    host->Write(StandInHostState::DefaultState());
    WriteText(AutoSaveFile().parent_path(), "in the way");
    Open();
    Preferences::pModifiers = "return";
    window->TextArea1()->SetText(QStringLiteral("送る文"));
    MsgBoxRecorder boxes;
    PressReturn();
    // The host has the text, so closing loses nothing; the user still learns why the
    // autosave does not hold it.
    EXPECT_EQ(host->Read()["contents"], "送る文");
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(
        boxes.shown[0].starts_with("テキストはInDesignに送りましたが、"
                                   "自動保存できませんでした。\n"))
        << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find(AutoSaveFile().parent_path().string()), std::string::npos);
    EXPECT_TRUE(fs::exists(PrefsFile()));
}

// --- Position ------------------------------------------------------------------------

TEST_F(MainRoadTest, AdjustPositionHandlerAndRestoringBringTheWindowBackOnScreen) {
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window->SetLeft(screen.right() + 500);
    EXPECT_TRUE(window->HandleMenuItem("WindowAdjustPosition"));
    EXPECT_LE(window->Left() + window->Width(), screen.right() + 1);
    EXPECT_FALSE(window->HandleMenuItem("NoSuchItem"));

    window->SetLeft(screen.left() - 300);
    window->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    window->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(window->Left(), screen.left() + 2);
}

TEST(Window1Alert, BootingAlertHasItsTextsAndOneButton) {
    QString text, informative;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        text = box->text();
        informative = box->informativeText();
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        box->accept();
    });
    Window1::ShowAlertBooting();
    EXPECT_EQ(text, QStringLiteral("Keyloomの警告"));
    EXPECT_EQ(informative,
              QStringLiteral("環境設定の作成\uFF0F読込でエラーが発生しました。終了してください。"));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("終了")});
}

// --- Send key ------------------------------------------------------------------------

TEST_F(MainRoadTest, SendKeyFollowsTheSettingAndTheModifiersOfItsEvent) {
    struct Case {
        const char* setting;
        bool option, command, shift;
        bool sends;
    };
    const Case cases[] = {
        {"opt", true, false, false, true},      {"opt", false, false, false, false},
        {"opt", true, true, false, true},       {"opt", false, true, false, false},
        {"opt+cmd", true, true, false, true},   {"opt+cmd", true, true, true, true},
        {"opt+cmd", true, false, false, false}, {"opt+cmd", false, true, false, false},
        {"cmd", false, true, false, true},      {"cmd", true, true, false, true},
        {"cmd", true, false, false, false},     {"return", false, false, false, true},
        {"return", true, true, true, true},     {"", true, true, false, false},
        {"Return", false, false, false, false}, {"alt", true, false, false, false},
    };
    host->Remove();  // no host: a request that runs ends in message 1
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.setting + "\" opt=" + std::to_string(c.option) +
                     " cmd=" + std::to_string(c.command) + " shift=" + std::to_string(c.shift));
        window->MyPopover1().Close();
        window->TextArea1()->SetText(QStringLiteral("abc"));
        window->TextArea1()->moveCursor(QTextCursor::End);
        Preferences::pModifiers = c.setting;
        // By the time the key is handled the keyboard holds the reverse of what its
        // event recorded: only the event counts.
        HeldKeys heldNow(!c.option, !c.command, !c.shift);
        Qt::KeyboardModifiers recorded;
        recorded.setFlag(Qt::AltModifier, c.option);
        recorded.setFlag(Qt::ControlModifier, c.command);
        recorded.setFlag(Qt::ShiftModifier, c.shift);
        PressReturn(recorded);
        if (c.sends) {
            EXPECT_EQ(ShownMessage(), QStringLiteral("起動しているInDesignがありません"));
            EXPECT_EQ(window->TextArea1()->Text(), QStringLiteral("abc"));
        } else {
            EXPECT_EQ(ShownMessage(), QString());
            // Return with Control (Command) held puts nothing in; any other a line break.
            EXPECT_EQ(window->TextArea1()->Text(),
                      c.command ? QStringLiteral("abc") : QStringLiteral("abc\n"));
        }
    }
}

TEST_F(MainRoadTest, OnlyReturnSendsAndTheKeysHeldWhenItIsHandledDoNotCount) {
    host->Remove();
    Open();
    Preferences::pModifiers = "opt";
    window->TextArea1()->SetText(QStringLiteral("abc"));
    window->TextArea1()->moveCursor(QTextCursor::End);
    {
        // Pressed with Option, handled after Option was let go: it sends.
        HeldKeys none(false, false);
        PressReturn(Qt::AltModifier);
        EXPECT_EQ(ShownMessage(), QStringLiteral("起動しているInDesignがありません"));
        EXPECT_EQ(window->TextArea1()->Text(), QStringLiteral("abc"));
    }
    window->MyPopover1().Close();
    // Pressed without Option, handled while Option is held: a line break.
    HeldKeys held(true, true, true);
    PressReturn();
    Press(Qt::Key_A, QStringLiteral("a"));
    Press(Qt::Key_Enter, QStringLiteral("\r"), Qt::AltModifier);  // Enter is 3, not Return
    Press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(ShownMessage(), QString());
    EXPECT_EQ(window->TextArea1()->Text(), QStringLiteral("abc\na\n\t"));
}

// A failed check, an insertion the host did not carry out, or a host that could not be
// asked: the strip stays with its text and says in red what went wrong. Only an
// insertion the host ran closes it.
TEST_F(MainRoadTest, EachFailedRequestShowsItsMessageAndKeepsEverything) {
    const platform::ScriptResult timedOut = {
        platform::ScriptError{platform::kScriptTimedOut, "AppleEvent timed out."}, {}};
    const auto isInsertion = [](const std::string& source) {
        return source.find("myText") != std::string::npos;
    };
    const auto unchanged = [](Json&) {};
    struct Case {
        const char* what;
        std::function<void(Json&)> change;  // nullptr: no host at all
        const char* message;
        // Gives an answer in place of the stand-in's run of a script, or nullopt.
        std::function<std::optional<platform::ScriptResult>(const std::string&)> engine = {};
        bool lockHostFolder = false;  // the host cannot write its state
        bool noTool = false;          // there is no osascript tool to start
    };
    const Case cases[] = {
        {"no host", nullptr, "起動しているInDesignがありません"},
        {"another program in front", [](Json& s) { s["frontmost"] = nullptr; },
         "InDesignを最前面にしてください。"},
        {"no document", [](Json& s) { s["documents"] = 0; }, "InDesignドキュメントがありません"},
        {"nothing selected", [](Json& s) { s["selection"] = nullptr; },
         "ドキュメントでテキストが選択されていません"},
        {"a frame selected", [](Json& s) { s["selection"] = "rectangle"; },
         "ドキュメントでテキストが選択されていません"},
        {"the host fails the insertion", [](Json& s) { s["failInsertion"] = true; },
         "テキストはInDesignに届いていません"},
        {"the host cannot keep the insertion", unchanged, "テキストはInDesignに届いていません",
         nullptr, true},
        {"the insertion gets no answer", unchanged, "InDesignから応答がありません",
         [&](const std::string& source) {
             return isInsertion(source) ? std::optional(timedOut) : std::nullopt;
         }},
        {"the selection check gets no answer", unchanged, "InDesignから応答がありません",
         [&](const std::string& source) {
             return isInsertion(source) ? std::nullopt : std::optional(timedOut);
         }},
        {"the document check gets no answer", [](Json& s) { s["answerDelay"] = 120; },
         "InDesignから応答がありません"},
        {"the osascript tool cannot start", unchanged, "osascriptを起動できません", nullptr, false,
         true},
    };
    Open();
    Preferences::pModifiers = "opt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json state = StandInHostState::DefaultState();
        if (c.change) {
            c.change(state);
            host->Write(state);
        } else {
            host->Remove();
        }
        const std::string before = c.change ? host->Bytes() : std::string();
        std::optional<UnwritableFolder> locked;
        if (c.lockHostFolder && !locked.emplace(host->folder()).Usable()) {
            ADD_FAILURE() << "cannot make " << host->folder() << " unwritable here";
            continue;
        }
        // The stand-in's osascript is found beside the executable; the strip's own
        // resources were read when it opened.
        const fs::path executable = platform::SpecialFolder::ExecutableFile();
        if (c.noTool) platform::SpecialFolder::SetExecutableFileForTesting(xdg.root / "Sorvane");
        RecordingScriptEngine engine;
        engine.instead = c.engine;
        window->TextArea1()->SetText(QStringLiteral("一行目\n二行目"));
        QTextCursor cursor = window->TextArea1()->textCursor();
        cursor.setPosition(2);
        window->TextArea1()->setTextCursor(cursor);

        PressReturn(Qt::AltModifier);
        platform::SpecialFolder::SetExecutableFileForTesting(executable);
        EXPECT_EQ(ShownMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(window->MyPopover1().textField()->palette().color(QPalette::WindowText),
                  QColor(Qt::red));
        EXPECT_EQ(window->MyPopover1().textField()->font().pixelSize(), 16);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->TextArea1()->Text(), QStringLiteral("一行目\n二行目"));
        EXPECT_EQ(window->TextArea1()->textCursor().position(), 2);
        if (c.change) {
            EXPECT_EQ(host->Bytes(), before) << "the host was changed";
        }
    }
}

// While a request waits for the host the strip takes no input; a send key pressed
// again meanwhile is handled afterwards, by then without the modifier keys it was
// pressed with, and must neither start a second wait nor break the line.
TEST_F(MainRoadTest, ASendKeyPressedWhileARequestWaitsDoesNothing) {
    struct Case {
        const char* setting;
        Qt::KeyboardModifiers recorded;
    };
    const Case cases[] = {{"opt", Qt::AltModifier}, {"return", Qt::NoModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        host->Write(StandInHostState::DefaultState());
        Open();
        Preferences::pModifiers = c.setting;
        window->TextArea1()->SetText(QStringLiteral("abc"));
        window->TextArea1()->moveCursor(QTextCursor::End);
        const bool option = c.recorded.testFlag(Qt::AltModifier);
        std::optional<HeldKeys> heldNow(std::in_place, option, false);
        RecordingScriptEngine engine;
        engine.instead = [&](const std::string&) {
            // The user presses the send key again while the host keeps the strip
            // waiting, and lets go of the keys (once: a second request, if one
            // starts, must end for the test to see it).
            if (engine.executed == 1) {
                QCoreApplication::postEvent(
                    window->TextArea1(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, c.recorded,
                                                       QStringLiteral("\r")));
                heldNow.emplace(false, false);
            }
            return std::optional(platform::ScriptResult{
                platform::ScriptError{platform::kScriptTimedOut, "AppleEvent timed out."}, {}});
        };
        PressReturn(c.recorded);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(engine.executed, 1) << "the second send key started a second request";
        EXPECT_EQ(ShownMessage(), QStringLiteral("InDesignから応答がありません"));
        EXPECT_EQ(window->TextArea1()->Text(), QStringLiteral("abc"));

        // Once the strip answers again the send key works as before.
        engine.instead = nullptr;
        PressReturn(c.recorded);
        EXPECT_EQ(host->Read()["contents"], "abc");
        EXPECT_FALSE(window->isVisible());
        window.reset();
    }
}

TEST_F(MainRoadTest, SendingPutsTheTextIntoTheHostAndCloses) {
    struct Case {
        bool oldMethod;
        const char* contents;
        int undoSteps;
    };
    const Case cases[] = {
        {false, "一行目\r二行目", 1},
        {true, "一行目\n二行目", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldMethod ? "older method" : "current method");
        host->Write(StandInHostState::DefaultState());
        Open();
        Preferences::pModifiers = "opt";
        Preferences::pIsUseOldMethod = c.oldMethod;
        window->TextArea1()->SetText(QStringLiteral("一行目\n二行目"));
        PressReturn(Qt::AltModifier);

        const Json state = host->Read();
        EXPECT_EQ(state["contents"], c.contents);
        EXPECT_EQ(state["undoSteps"], c.undoSteps);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "一行目\n二行目");
        const Json stored = Json::parse(*ReadTextIfExists(PrefsFile()));
        EXPECT_EQ(stored["IsUseOldMethod"], c.oldMethod);
        window.reset();
    }
}

TEST_F(MainRoadTest, TheSendKeyOnAnEmptyStripClosesWithoutAskingTheHost) {
    // A host state the stand-in cannot read would fail every check that asked it.
    host->WriteBytes("{ not json");
    WriteText(AutoSaveFile(), "earlier text");
    Open();
    Preferences::pModifiers = "return";
    PressReturn();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ShownMessage(), QString());
    EXPECT_EQ(host->Bytes(), "{ not json");
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "earlier text");  // nothing was changed
}

}  // namespace
