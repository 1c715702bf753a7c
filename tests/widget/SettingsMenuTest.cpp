// The text area's settings menu: what it holds at each opening and what each choice
// does to the settings state, the text, the glyph font and the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Window1.h"
#include "platform/Fonts.h"
#include "platform/MenuItem.h"
#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/Timer.h"
#include "settings/AutoSave.h"
#include "settings/Preferences.h"
#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/fakes/TempXdgFolders.h"
#include "text/Invisible.h"
#include "text/NSFont.h"

namespace {

namespace fs = std::filesystem;
using platform::DesktopMenuItem;

// One line per item, indented by depth: caption, then "#tag" for command items, "[x]"
// for a check mark and "(off)" when disabled. Separators and submenu titles show their
// caption alone.
void Describe(const DesktopMenuItem& menu, int depth, std::vector<std::string>& lines) {
    // Walks the items in menu order and recurses into any item that has children, so a submenu's
    // items follow its title line one level deeper; at depth 1 the size item tagged 14 becomes "
    // 14 #14".
    for (int i = 0; i < menu.Count(); ++i) {
        const auto item = menu.MenuAt(i);
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        line += item->Text();
        // An item that is neither a separator nor a submenu title counts as a command item; only
        // these lines get the tag and the check and disabled marks, so "-" and a title line carry
        // the caption alone.
        if (!item->IsSeparator() && item->Count() == 0) {
            line += " #" + std::to_string(item->Tag());
            if (item->HasCheckMark()) line += " [x]";
            if (!item->Enabled()) line += " (off)";
        }
        lines.push_back(line);
        // The same vector is passed down, so lines build up in preorder: each title comes first,
        // then its children.
        if (item->Count() > 0) Describe(*item, depth + 1, lines);
    }
}

// The captions of the items that carry a check mark, and of those disabled.
struct Marks {
    std::vector<std::string> checked;
    std::vector<std::string> disabled;
};

// Unlike Describe, this visits every item, including separators and submenu titles, and records
// captions without tags, in depth-first order; an item both checked and disabled lands in both
// lists.
void CollectMarks(const DesktopMenuItem& menu, Marks& marks) {
    for (int i = 0; i < menu.Count(); ++i) {
        const auto item = menu.MenuAt(i);
        if (item->HasCheckMark()) marks.checked.push_back(item->Text());
        if (!item->Enabled()) marks.disabled.push_back(item->Text());
        CollectMarks(*item, marks);
    }
}

// A fresh, empty cache and config folder for one test; the executable (and with it
// the bundle's resources) stays the one the test program was given.
class TempUserFolders {
  public:
    TempUserFolders() {
        std::string pattern = (fs::temp_directory_path() / "sorvane-menu-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so pattern then
        // holds the real path; on failure there is no folder to point the variables at, and the
        // program aborts.
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        // cache and config are only paths under root, and neither folder is created here, so a
        // test can check that opening the menu creates the autosave folder, or put a plain file
        // where cache should be.
        cache = root / "cache";
        config = root / "config";
        Point("XDG_CACHE_HOME", cache);
        Point("XDG_CONFIG_HOME", config);
    }
    ~TempUserFolders() {
        // Puts each variable back to the value saved before it was pointed; the removal error is
        // swallowed so cleanup cannot throw from the destructor.
        for (const auto& [name, value] : saved_) qputenv(name, value);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root, cache, config;

  private:
    void Point(const char* name, const fs::path& path) {
        // The old value is saved before it is overwritten, which is what lets the destructor
        // restore it.
        saved_.emplace_back(name, qgetenv(name));
        qputenv(name, QByteArray::fromStdString(path.string()));
    }
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

class SettingsMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The preferences are static and shared across tests, so the two that tests change are
        // saved and set to a known start; "opt" and the new method are what give the tree its
        // check on tag 8 and none on tag 4.
        savedModifiers = Preferences::pModifiers;
        savedOldMethod = Preferences::pIsUseOldMethod;
        Preferences::pModifiers = "opt";
        Preferences::pIsUseOldMethod = false;
        previousScheduler =
            platform::SetCallLaterScheduler([this](int ms, platform::DeferredCall call) {
                deferred.push_back({ms, call});
            });

        // The window is made after the scheduler is swapped, so any call it schedules is recorded
        // too.
        window = std::make_unique<Window1>();
        area = window->TextArea1();
        // What the window's opening would install: a layout with a glyph font.
        area->replaceLayoutManager(Invisible::makeNewNSLayoutManager());
        // A 16 point glyph font and a size of 16 are the start the tree test expects, where the
        // item tagged 16 is the checked size.
        area->layoutManager()->setFont(NSFont::getNSFont("DejaVuSans", 16));
        area->SetFontSize(16);
    }
    void TearDown() override {
        // The window is destroyed before the scheduler is restored, so a call scheduled while it
        // closes still goes to deferred.
        window.reset();
        platform::SetCallLaterScheduler(previousScheduler);
        Preferences::pModifiers = savedModifiers;
        Preferences::pIsUseOldMethod = savedOldMethod;
    }

    std::shared_ptr<DesktopMenuItem> Build() {
        // Each opening fills a fresh, empty root, so items from an earlier opening never pile up;
        // the construct call is expected to return false every time.
        auto base = std::make_shared<DesktopMenuItem>();
        EXPECT_FALSE(window->TextArea1_ConstructContextualMenu(*area, *base, 3, 4));
        return base;
    }
    bool Choose(int64_t tag) {
        // The item carries only the tag of a menu entry, under a caption no entry has; the
        // handler's result is passed through, so a test can see the true that the empty autosave
        // gives.
        DesktopMenuItem item("chosen", tag);
        return window->TextArea1_ContextualMenuItemSelected(*area, &item);
    }
    void Select(int from, int to) {
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(from);
        // Setting the position twice, the second time with KeepAnchor, leaves from as the anchor
        // and to as the cursor; from equal to to gives no selection.
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    }
    fs::path AutoSaveFile() const {
        // Built from the temporary cache folder, the place XDG_CACHE_HOME now points at.
        return xdg.cache / AutoSave::kFolderName / AutoSave::kFileName;
    }
    void WriteAutoSave(const std::string& text) {
        fs::create_directories(AutoSaveFile().parent_path());
        // Binary mode keeps the bytes as written, so the CR LF file really holds its CR bytes.
        std::ofstream(AutoSaveFile(), std::ios::binary) << text;
    }
    bool PopoverShown() const {
        // The popover may not exist before it is first shown, so the pointer is checked before
        // isShown is asked.
        return window->MyPopover1().popover() && window->MyPopover1().popover()->isShown();
    }
    QString PopoverText() const {
        return window->MyPopover1().textField() ? window->MyPopover1().textField()->text()
                                                : QString();
    }

    // Declared before the window, so the environment points at the temporary folders before the
    // window is built, and the window is destroyed before they are removed.
    TempUserFolders xdg;
    std::unique_ptr<Window1> window;
    platform::DesktopTextArea* area = nullptr;
    struct Deferred {
        int ms;
        platform::DeferredCall call;
    };
    std::vector<Deferred> deferred;

  private:
    std::string savedModifiers;
    bool savedOldMethod = false;
    platform::CallLaterScheduler previousScheduler;
};

TEST_F(SettingsMenuTest, HoldsTheWholeTreeInOrderWithItsTags) {
    // The font name makes the first font item the checked one; the other marks come from SetUp:
    // size 16, send key "opt", old method off, no autosave file and no selection, which disables
    // tags 101, 5 and 6.
    area->SetFontName("HiraginoSans-W3");
    const std::vector<std::string> expected{
        "Sorvane について #11",
        "-",
        "古い方法を使う #4",
        "-",
        "文字サイズ",
        "  14 #14",
        "  16 #16 [x]",
        "  18 #18",
        "  20 #20",
        "  22 #22",
        "  24 #24",
        "フォント",
        "  ヒラギノ角ゴシック W3 #0 [x]",
        "  ヒラギノ明朝 ProN W3 #1",
        "  游ゴシック体 ミディアム #2",
        "  游明朝体 ミディアム #3",
        "入力キー",
        "  opt + return #8 [x]",
        "  cmd + return #9",
        "  opt + cmd + return #10",
        "  return #7",
        "位置",
        "  位置を調整 #12",
        "  リセット #13",
        "-",
        "自動保存を読み込む #101 (off)",
        "-",
        "英数字 →全 #5 (off)",
        "英数字 →半 #6 (off)",
        "-",
        "-",
    };
    std::vector<std::string> lines;
    Describe(*Build(), 0, lines);
    // Comparing whole vectors checks order, tags and marks at once, and the count: 31 lines,
    // ending in two separators.
    EXPECT_EQ(lines, expected);
}

TEST_F(SettingsMenuTest, MarksAndEnablingShowTheStateOfEachOpening) {
    struct Case {
        const char* name;
        bool oldMethod;
        float fontSize;
        std::string fontName;
        std::string modifiers;
        bool autoSaveFile;
        bool selection;
        std::vector<std::string> checked;
        std::vector<std::string> disabled;
    };
    const Case cases[] = {
        {"all set",
         true,
         24,
         "YuMin-Medium",
         "return",
         true,
         true,
         {"古い方法を使う", "24", "游明朝体 ミディアム", "return"},
         {}},
        {"another of each",
         false,
         14,
         "HiraMinProN-W3",
         "opt+cmd",
         false,
         false,
         {"14", "ヒラギノ明朝 ProN W3", "opt + cmd + return"},
         {"自動保存を読み込む", "英数字 →全", "英数字 →半"}},
        {"values no item has",
         false,
         14.5f,
         "DejaVuSans",
         "shift",
         true,
         false,
         {},
         {"英数字 →全", "英数字 →半"}},
        {"a size between two",
         false,
         15,
         "YuGo-Medium",
         "cmd",
         false,
         true,
         {"游ゴシック体 ミディアム", "cmd + return"},
         {"自動保存を読み込む"}},
    };
    for (const Case& c : cases) {
        // Each case sets every input the marks depend on before building, so no case inherits from
        // the one before; "values no item has" shows that a size of 14.5, an unlisted font and
        // "shift" check nothing.
        Preferences::pIsUseOldMethod = c.oldMethod;
        Preferences::pModifiers = c.modifiers;
        area->SetFontSize(c.fontSize);
        area->SetFontName(c.fontName);
        area->SetText("abc");
        // Select(0, 0) leaves no selection, which disables both width conversion items.
        Select(0, c.selection ? 2 : 0);
        std::error_code ignored;
        // Removed first, so only a case that writes the file has one; the error_code overload
        // keeps a missing file from throwing.
        fs::remove(AutoSaveFile(), ignored);
        if (c.autoSaveFile) WriteAutoSave("kept");

        Marks marks;
        CollectMarks(*Build(), marks);
        EXPECT_EQ(marks.checked, c.checked) << c.name;
        EXPECT_EQ(marks.disabled, c.disabled) << c.name;
    }
}

TEST_F(SettingsMenuTest, OpeningCreatesTheAutoSaveFolder) {
    // Nothing has made the folder before the first opening, since TempUserFolders creates only
    // root.
    ASSERT_FALSE(fs::exists(AutoSaveFile().parent_path()));
    Build();
    EXPECT_TRUE(fs::is_directory(AutoSaveFile().parent_path()));
}

TEST_F(SettingsMenuTest, AnAutoSaveFolderThatCannotBeMadeIsReportedAndTheMenuStillOpens) {
    // A file where the cache folder should be: no folder can be made under it.
    fs::create_directories(xdg.cache.parent_path());
    // With a plain file at the cache path, no folder can be created beneath it.
    std::ofstream(xdg.cache) << "not a folder";
    area->SetText("typed");
    MsgBoxRecorder messages;

    std::vector<std::string> lines;
    Describe(*Build(), 0, lines);
    // The full tree of 31 lines still opens with the load item disabled, exactly one message
    // naming the folder is shown, and the text stays as it was.
    EXPECT_EQ(lines.size(), 31u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "自動保存を読み込む #101 (off)"), lines.end());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(AutoSave::kFolderName), std::string::npos)
        << messages.shown[0];
    EXPECT_EQ(area->Text(), "typed");
}

TEST_F(SettingsMenuTest, SettingChoicesChangeTheStateAtOnce) {
    struct Case {
        int64_t tag;
        std::string modifiers;
        std::string fontName;
    };
    // Starting from a value no item carries shows that each send key choice sets the value
    // outright.
    Preferences::pModifiers = "shift";  // a value no item carries
    area->SetFontName("DejaVuSans");
    const Case cases[] = {
        {9, "cmd", "DejaVuSans"},   {10, "opt+cmd", "DejaVuSans"}, {7, "return", "DejaVuSans"},
        {8, "opt", "DejaVuSans"},   {1, "opt", "HiraMinProN-W3"},  {2, "opt", "YuGo-Medium"},
        {3, "opt", "YuMin-Medium"}, {0, "opt", "HiraginoSans-W3"},
    };
    // Taken before the choices, so the end can show that font name tags 0 to 3 change only the
    // area's font name and not the glyph font.
    const platform::FontDescriptor glyphFont = area->layoutManager()->font();
    for (const Case& c : cases) {
        // Send key tags 7 to 10 leave the font name alone, and font tags 0 to 3 leave the send key
        // at "opt", set by tag 8 just before them.
        EXPECT_FALSE(Choose(c.tag)) << c.tag;
        EXPECT_EQ(Preferences::pModifiers, c.modifiers) << c.tag;
        EXPECT_EQ(area->FontName(), c.fontName) << c.tag;
    }
    // Font names leave the glyph font and the size alone.
    EXPECT_EQ(area->layoutManager()->font(), glyphFont);
    EXPECT_EQ(area->FontSize(), 16.0);

    // Tag 4 toggles: the first choice turns the old method on, the second turns it off.
    EXPECT_FALSE(Choose(4));
    EXPECT_TRUE(Preferences::pIsUseOldMethod);
    EXPECT_FALSE(Choose(4));
    EXPECT_FALSE(Preferences::pIsUseOldMethod);
}

TEST_F(SettingsMenuTest, AFontThatIsInstalledIsShownAndTheNameKeptAsGiven) {
    area->SetFontName("NotoSerifCJKjp-Regular");
    const auto installed = platform::FontWithName("NotoSerifCJKjp-Regular", 16);
    ASSERT_TRUE(installed.has_value());
    // The Qt font takes the family that FontWithName resolves, while FontName keeps the name as
    // given; without that font installed the test stops at the assertion.
    EXPECT_EQ(area->font().family().toStdString(), installed->family);
    // A name that no font has is still what the area reports back, for the preferences.
    EXPECT_FALSE(Choose(2));
    // The name tag 2 sets need not be installed; FontName still reports it, so it can be saved.
    EXPECT_EQ(area->FontName(), "YuGo-Medium");
}

TEST_F(SettingsMenuTest, SizeChoicesSetTheSizeAndFetchTheGlyphFontAgainUnderItsName) {
    // A descriptor that no lookup would give, so that a mere size change shows.
    platform::FontDescriptor stale = NSFont::getNSFont("DejaVuSans", 16);
    ASSERT_EQ(stale.postScriptName, "DejaVuSans");
    stale.family = "stale";
    // The family "stale" is one no lookup gives, so the check below fails if a size change merely
    // rescales this descriptor instead of looking the font up again by its postScriptName.
    area->layoutManager()->setFont(stale);

    // 15 and 99, which no item carries, and a repeated 16 are still taken as sizes: each sets the
    // area's size, its Qt font's point size and a freshly looked-up glyph font.
    for (int64_t tag : {20, 16, 16, 15, 99}) {
        EXPECT_FALSE(Choose(tag)) << tag;
        EXPECT_EQ(area->FontSize(), static_cast<double>(tag));
        EXPECT_EQ(area->font().pointSizeF(), static_cast<double>(tag));
        EXPECT_EQ(area->layoutManager()->font(), NSFont::getNSFont("DejaVuSans", tag)) << tag;
    }
    // A glyph font that fell back keeps the fallback's name.
    const platform::FontDescriptor fallback = NSFont::getNSFont("NoSuchGlyphFont-R", 16);
    area->layoutManager()->setFont(fallback);
    EXPECT_FALSE(Choose(22));
    // The next lookup uses the fallback's postScriptName, not the unknown name that was asked for.
    EXPECT_EQ(area->layoutManager()->font(), NSFont::getNSFont(fallback.postScriptName, 22));
}

TEST_F(SettingsMenuTest, WidthConversionReplacesTheSelectionAsOneUndoableEdit) {
    struct Case {
        int64_t tag;
        QString text;
        int from, to;
        QString converted;
    };
    // Positions count UTF-16 units, so 0 to 11 covers all of the first text; tag 5 widens ASCII
    // letters and digits and tag 6 narrows them back, while the third case keeps its full-width
    // "！" and the fourth, with no ASCII, comes back unchanged.
    const Case cases[] = {
        {5, "abc 第3章 XYZ", 0, 11, "ａｂｃ 第３章 ＸＹＺ"},
        {5, "keep Abc9 keep", 5, 9, "keep Ａｂｃ９ keep"},
        {6, "ａｂｃ\n０１９！", 0, 8, "abc\n019！"},
        {5, "かな！", 0, 3, "かな！"},
    };
    for (const Case& c : cases) {
        area->SetText(c.text);
        Select(c.from, c.to);
        EXPECT_FALSE(Choose(c.tag));
        EXPECT_EQ(area->Text(), c.converted) << c.converted.toStdString();
        EXPECT_FALSE(area->textCursor().hasSelection());
        // A single undo restores the original, so the replacement is one undo step.
        area->undo();
        EXPECT_EQ(area->Text(), c.text) << c.text.toStdString();
    }
}

TEST_F(SettingsMenuTest, LoadingTheAutoSaveIsOneUndoStepOfItsOwn) {
    WriteAutoSave("saved\nline two");
    window->show();
    area->setFocus();
    // Typed through key events, so the typing is an undo step of its own before the load.
    QTest::keyClicks(area, "typed");
    ASSERT_EQ(area->Text(), "typed");

    EXPECT_FALSE(Choose(101));
    EXPECT_EQ(area->Text(), "saved\nline two");
    // After a load the cursor sits at the end of the loaded text.
    EXPECT_EQ(area->textCursor().position(), area->Text().size());

    // Typing after the load is a step of its own as well.
    QTest::keyClicks(area, "x");
    EXPECT_EQ(area->Text(), "saved\nline twox");
    // The first undo removes "x", the second undoes the load back to the typed text, and redo
    // applies the load again.
    area->undo();
    EXPECT_EQ(area->Text(), "saved\nline two");
    area->undo();
    EXPECT_EQ(area->Text(), "typed");
    area->redo();
    EXPECT_EQ(area->Text(), "saved\nline two");
    // A successful load shows no popover, unlike the empty file.
    EXPECT_FALSE(PopoverShown());
}

TEST_F(SettingsMenuTest, ALoadedAutoSaveHoldsItsLineEndsAsLineFeedsFromThenOn) {
    // The text area keeps line ends as line ends only: CR LF and a lone CR become LF,
    // so the autosave written when the strip closes holds LF.
    WriteAutoSave("one\r\ntwo\rthree\n");
    window->show();
    EXPECT_FALSE(Choose(101));
    EXPECT_EQ(area->Text(), "one\ntwo\nthree\n");
    // Pasted text goes the same way.
    QApplication::clipboard()->setText(QStringLiteral("four\r\nfive\rsix"));
    area->paste();
    EXPECT_EQ(area->Text(), "one\ntwo\nthree\nfour\nfive\nsix");
    // Closing writes the autosave; reading it back in binary mode shows that no CR came back.
    window->close();
    std::ifstream in(AutoSaveFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "one\ntwo\nthree\nfour\nfive\nsix");
}

TEST_F(SettingsMenuTest, AnEmptyAutoSaveIsToldInThePopoverAndChangesNothing) {
    WriteAutoSave("");
    window->show();
    area->SetText("mine");
    // The only true result among these choices; the text stays as it was.
    EXPECT_TRUE(Choose(101));
    EXPECT_EQ(area->Text(), "mine");
    EXPECT_TRUE(PopoverShown());
    EXPECT_EQ(PopoverText(), "自動保存は空です。");
}

TEST_F(SettingsMenuTest, AnAutoSaveThatCannotBeReadIsReportedAndTheTextKept) {
    fs::create_directories(AutoSaveFile().parent_path());
    // A socket at the autosave path exists but cannot be read as a file, so the load fails with
    // one message naming the full path.
    ASSERT_TRUE(MakeSocketFile(AutoSaveFile()));
    area->SetText("mine");
    MsgBoxRecorder messages;
    EXPECT_FALSE(Choose(101));
    EXPECT_EQ(area->Text(), "mine");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(AutoSaveFile().string()), std::string::npos)
        << messages.shown[0];
}

TEST_F(SettingsMenuTest, CodePointTagsShowTheirResultOnlyWhenItDiffers) {
    struct Case {
        int64_t tag;
        QString text;
        int from, to;
        QString shown;  // empty: nothing shown
    };
    // Tag 102 shows the selection's code points in hex and tag 103 the character a hex value
    // names; neither changes the text or the selection, and going by these cases a space-separated
    // pair under tag 103 shows nothing.
    const Case cases[] = {
        {102, "xAあy", 1, 3, "0041 3042"},
        {103, "3042", 0, 4, "あ"},
        {103, "xyz", 0, 3, ""},  // not a code point: the same text, nothing shown
        {102, "", 0, 0, ""},     // nothing selected, nothing to show
        {103, "0041 0042", 0, 9, ""},
    };
    window->show();
    for (const Case& c : cases) {
        // Closed before each case, so a popover left over from the previous case cannot pass the
        // shown check.
        window->MyPopover1().Close();
        area->SetText(c.text);
        Select(c.from, c.to);
        EXPECT_FALSE(Choose(c.tag));
        EXPECT_EQ(area->Text(), c.text);
        EXPECT_EQ(area->textCursor().selectionStart(), c.from);
        EXPECT_EQ(area->textCursor().selectionEnd(), c.to);
        EXPECT_EQ(PopoverShown(), !c.shown.isEmpty()) << c.text.toStdString();
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(PopoverText(), c.shown);
        }
    }
}

TEST_F(SettingsMenuTest, TagsWithNoActionDoNothing) {
    area->SetText("text");
    Select(1, 3);
    // Bounds set beforehand so a move would show; only left and top are compared afterwards.
    window->SetBounds({100, 200, 600, 38});
    const platform::Rect bounds = window->Bounds();
    const platform::FontDescriptor glyphFont = area->layoutManager()->font();
    // Negative tags, down to INT64_MIN, match no entry; a null item is accepted and ignored as
    // well.
    for (int64_t tag : {int64_t{-1}, int64_t{-14}, int64_t{-100}, INT64_MIN}) {
        EXPECT_FALSE(Choose(tag)) << tag;
    }
    EXPECT_FALSE(window->TextArea1_ContextualMenuItemSelected(*area, nullptr));

    EXPECT_EQ(area->Text(), "text");
    EXPECT_EQ(area->textCursor().selectionStart(), 1);
    EXPECT_EQ(area->textCursor().selectionEnd(), 3);
    EXPECT_EQ(area->FontSize(), 16.0);
    EXPECT_EQ(area->layoutManager()->font(), glyphFont);
    EXPECT_EQ(Preferences::pModifiers, "opt");
    EXPECT_FALSE(Preferences::pIsUseOldMethod);
    EXPECT_EQ(window->Bounds().Left, bounds.Left);
    EXPECT_EQ(window->Bounds().Top, bounds.Top);
    EXPECT_FALSE(PopoverShown());
    // An empty list also proves that none of these choices scheduled a delayed call.
    EXPECT_TRUE(deferred.empty());
}

TEST_F(SettingsMenuTest, AboutShowsThePanelAndActivatesOnce200msLater) {
    window->show();
    EXPECT_FALSE(Choose(11));
    QMessageBox* panel = nullptr;
    // The panel is not returned, so it is found as a visible message box among the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) panel = box;
    ASSERT_NE(panel, nullptr) << "no About panel";
    ASSERT_EQ(deferred.size(), 1u);
    // Exactly one call, 200 ms later; running it by hand and then processing events makes the
    // panel the active window.
    EXPECT_EQ(deferred[0].ms, 200);
    deferred[0].call();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), panel);
    panel->close();
}

TEST_F(SettingsMenuTest, PositionChoicesKeepTheWindowOnItsScreenAndReset) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window->show();
    // The window starts 300 pixels left of the available area, so tag 12 has to pull it back to
    // left + 2 while keeping its height of 60.
    window->SetBounds({static_cast<double>(available.left() - 300), 100, 600, 60});
    EXPECT_FALSE(Choose(12));
    EXPECT_EQ(window->Left(), available.left() + 2);
    EXPECT_EQ(window->Height(), 60);

    // Tag 13 resets to a 38 high strip at the bottom; with an available area of 0,0 1920x1040 that
    // gives width 1918, left 2 and top 1002.
    EXPECT_FALSE(Choose(13));
    EXPECT_EQ(window->Height(), 38);
    EXPECT_EQ(window->Width(), available.width() - 2);
    EXPECT_EQ(window->Left(), available.left() + 2);
    EXPECT_EQ(window->Top(), available.top() + available.height() - 38);
}

TEST_F(SettingsMenuTest, CloseTagClosesTheWindow) {
    window->show();
    // Tag 100 hides the window.
    EXPECT_FALSE(Choose(100));
    EXPECT_FALSE(window->isVisible());
}

// The menu as the user gets it: a right click or the menu key opens it on the text
// area, and choosing a send key there changes the setting.
TEST_F(SettingsMenuTest, RightClickAndMenuKeyOpenItAndAChoiceActs) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        // Reset each round, so the keyboard round also shows a change of its own.
        Preferences::pModifiers = "opt";
        QStringList topLevel;
        // The menu runs while sendEvent is still inside it, so the check runs from a zero timer
        // that fires while the menu is open, finding it as the active popup.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) topLevel << action->text();
            for (QAction* action : menu->actions()) {
                if (action->text() != "入力キー") continue;
                for (QAction* key : action->menu()->actions())
                    if (key->text() == "cmd + return") key->trigger();
            }
            // Closing the menu lets sendEvent return.
            menu->close();
        });
        QContextMenuEvent event(reason, QPoint(20, 40),
                                area->viewport()->mapToGlobal(QPoint(20, 40)));
        QApplication::sendEvent(area->viewport(), &event);
        // 15 top-level actions, separators included, the same as the tree's top level.
        ASSERT_EQ(topLevel.size(), 15) << reason;
        EXPECT_EQ(topLevel.first(), "Sorvane について");
        EXPECT_EQ(Preferences::pModifiers, "cmd") << reason;
    }
}

// Choices live in memory until the window closes; closing writes them to the file.
TEST_F(SettingsMenuTest, ChoicesReachThePreferencesFileWhenTheWindowCloses) {
    window->show();  // opening loads the preferences (none yet: the defaults)
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const fs::path file = xdg.config / "Sorvane" / "Sorvane.pref";
    EXPECT_FALSE(Choose(9));
    EXPECT_FALSE(Choose(4));
    EXPECT_FALSE(Choose(20));
    EXPECT_FALSE(Choose(3));
    // Before the window closes, the file must not yet hold "cmd"; a missing or empty file passes
    // as well.
    EXPECT_FALSE(fs::exists(file) && fs::file_size(file) > 0 &&
                 nlohmann::json::parse(std::ifstream(file))["Modifiers"] == "cmd")
        << "written before closing";

    // Closing writes all four choices: tag 9 gives "cmd", tag 4 turns the old method on, tag 20
    // the size and tag 3 the font name.
    window->close();
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    const nlohmann::json prefs = nlohmann::json::parse(in);
    EXPECT_EQ(prefs["Modifiers"], "cmd");
    EXPECT_EQ(prefs["IsUseOldMethod"], true);
    EXPECT_EQ(prefs["FontSize"], 20);
    EXPECT_EQ(prefs["FontName"], "YuMin-Medium");
}

}  // namespace
