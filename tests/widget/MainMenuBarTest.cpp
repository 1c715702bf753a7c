// The menu bar's rows and their titles in the user's language.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <string>
#include <vector>

#include "app/CocoaMenu.h"
#include "app/LocalizedMenu.h"
#include "app/MainMenuBar.h"
#include "platform/Localization.h"
#include "platform/MenuItem.h"
#include "platform/qt/Translations.h"
#include "tests/fakes/ScopedMenuBar.h"
#include "text/RegExCorvel.h"

namespace {

using platform::DesktopMenuItem;

// Checks the main menu bar's rows and titles: each row's name, exact item class, title, shortcut
// and flags against fixed tables, that the accessor hands out one shared bar, and how titles
// follow the user's language or an explicit one. IsKind matches a Kind to one exact dynamic type,
// and ExpectRows walks a menu's children against a Row table in order. Language sets the default
// QLocale and installs the bundle's translations for one scope, then puts both back. Tests that
// want the English defaults use an empty lookup instead.
enum class Kind { Plain, ApplicationItem, Quit, Close, Undo, Redo, SelectAll, Find };

// typeid compares exact dynamic types, so an item of a class derived from DesktopMenuItem never
// counts as Kind::Plain.
bool IsKind(const DesktopMenuItem& item, Kind kind) {
    using namespace CocoaMenu;
    switch (kind) {
        case Kind::Plain:
            return typeid(item) == typeid(DesktopMenuItem);
        case Kind::ApplicationItem:
            return typeid(item) == typeid(platform::DesktopApplicationMenuItem);
        case Kind::Quit:
            return typeid(item) == typeid(platform::DesktopQuitMenuItem);
        case Kind::Close:
            return typeid(item) == typeid(CocoaMenuItemClose);
        case Kind::Undo:
            return typeid(item) == typeid(CocoaMenuItemUndo);
        case Kind::Redo:
            return typeid(item) == typeid(CocoaMenuItemRedo);
        case Kind::SelectAll:
            return typeid(item) == typeid(CocoaMenuItemSelectAll);
        case Kind::Find:
            return typeid(item) == typeid(CocoaMenuItemFind);
    }
    // Reached only for a value outside the enumerators, such as a cast integer.
    return false;
}

struct Row {
    const char* name;
    Kind kind;
    std::string text;
    std::string shortcut;
};

// In the File menu the separator is expected as an application item, while the Edit separators
// below are plain items.
const std::vector<Row> kFileRows{
    {"FileClose", Kind::Close, "Close", "Cmd+W"},
    {"FileSeparator1", Kind::ApplicationItem, "-", ""},
    {"FileQuit", Kind::Quit, "Quit", "Cmd+Q"},
};
// "&Undo", "Redo" and the File menu's "Quit" keep these exact texts in every language tested
// below, ampersand included.
const std::vector<Row> kEditRows{
    {"EditUndo", Kind::Undo, "&Undo", "Cmd+Z"},
    {"EditRedo", Kind::Redo, "Redo", "Cmd+Shift+Z"},
    {"EditSeparator1", Kind::Plain, "-", ""},
    {"EditCut", Kind::Plain, "Cut", "Cmd+X"},
    {"EditCopy", Kind::Plain, "Copy", "Cmd+C"},
    {"EditPaste", Kind::Plain, "Paste", "Cmd+V"},
    {"EditClear", Kind::Plain, "Delete", ""},
    {"EditSelectAll", Kind::SelectAll, "Select All", "Cmd+A"},
    {"UntitledSeparator", Kind::Plain, "-", ""},
    {"EditFind", Kind::Find, "Find...", "Cmd+F"},
};

void ExpectRows(const DesktopMenuItem& menu, const std::vector<Row>& rows) {
    // Asserting the count first stops the loop from indexing past the end of a shorter table.
    ASSERT_EQ(menu.Count(), static_cast<int>(rows.size())) << menu.Name();
    for (int i = 0; i < menu.Count(); ++i) {
        const Row& row = rows[static_cast<std::size_t>(i)];
        SCOPED_TRACE(row.name);
        auto item = menu.MenuAt(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), row.name);
        EXPECT_TRUE(IsKind(*item, row.kind));
        EXPECT_EQ(item->Text(), row.text);
        EXPECT_EQ(item->Shortcut(), row.shortcut);
        // An item counts as a separator exactly when its title is "-".
        EXPECT_EQ(item->IsSeparator(), row.text == "-");
        EXPECT_TRUE(item->AutoEnabled());
        EXPECT_TRUE(item->Visible());
        EXPECT_EQ(item->Count(), 0);
    }
}

// Translations from the built bundle, for one language as the user's current one.
class Language {
  public:
    // saved_ is declared first, so it copies the current default locale before setDefault replaces
    // it.
    explicit Language(const char* code) : saved_(QLocale()), lookup_({}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(code)));
        platform::qt::InstallTranslations(SORVANE_BUNDLE_RESOURCES);
    }
    // The body restores the locale; lookup_ is destroyed after it and restores the lookup that was
    // in place before.
    ~Language() { QLocale::setDefault(saved_); }

  private:
    QLocale saved_;
    fakes::ScopedLocalizationLookup lookup_;  // puts the program's lookup back
};

// Two calls return the same pointer; the counts 3 and 10 match the sizes of kFileRows and
// kEditRows.
TEST(MainMenuBar, TheAccessorBuildsOneBarOnce) {
    auto first = GetMainMenuBar();
    auto second = GetMainMenuBar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(first->Child("FileMenu")->Count(), 3);
    EXPECT_EQ(first->Child("EditMenu")->Count(), 10);
}

TEST(MainMenuBar, RowsInOrderWithNamesClassesTitlesAndShortcuts) {
    // An empty lookup table makes every title fall back to its English default.
    fakes::ScopedLocalizationLookup english({});  // the defaults
    MainMenuBar bar;
    ASSERT_EQ(bar.Count(), 2);
    auto file = bar.MenuAt(0);
    auto edit = bar.MenuAt(1);
    EXPECT_EQ(file->Name(), "FileMenu");
    EXPECT_EQ(file->Text(), "File");
    EXPECT_EQ(file->Shortcut(), "");
    EXPECT_TRUE(IsKind(*file, Kind::Plain));
    EXPECT_EQ(edit->Name(), "EditMenu");
    EXPECT_EQ(edit->Text(), "Edit");
    EXPECT_TRUE(IsKind(*edit, Kind::Plain));
    ExpectRows(*file, kFileRows);
    ExpectRows(*edit, kEditRows);
}

TEST(MainMenuBar, TitlesFollowTheLanguageAndTheFixedOnesStay) {
    struct Case {
        const char* language;
        std::vector<std::string> file;  // menu title, then its items
        std::vector<std::string> edit;
    };
    // The ja case translates the menu titles and most items but leaves "Quit", "&Undo" and "Redo"
    // unchanged.
    const std::vector<Case> cases{
        {"ja",
         {"ファイル", "閉じる", "-", "Quit"},
         {"編集", "&Undo", "Redo", "-", "カット", "コピー", "ペースト", "削除", "すべてを選択", "-",
          "検索..."}},
        // No translation shipped for French: the English defaults.
        {"fr",
         {"File", "Close", "-", "Quit"},
         {"Edit", "&Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "Select All", "-",
          "Find..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Language language(c.language);
        MainMenuBar bar;
        // Collects the menu's own title first, then each child's title in order, to compare with a
        // Case row.
        auto titles = [](const DesktopMenuItem& menu) {
            std::vector<std::string> out{menu.Text()};
            for (int i = 0; i < menu.Count(); ++i) out.push_back(menu.MenuAt(i)->Text());
            return out;
        };
        EXPECT_EQ(titles(*bar.Child("FileMenu")), c.file);
        EXPECT_EQ(titles(*bar.Child("EditMenu")), c.edit);
    }
}

// The user's language is French, yet an explicit "ja" or "ja_JP" still gives Japanese, while "en"
// and "" give the English defaults.
TEST(LocalizedMenu, AnExplicitLanguageIsHonouredWhateverTheUsersLanguage) {
    Language user("fr");
    EXPECT_EQ(LocalizedMenu::kFind("ja"), "検索...");
    EXPECT_EQ(LocalizedMenu::kFile("ja_JP"), "ファイル");
    EXPECT_EQ(LocalizedMenu::kFind("en"), "Find...");
    EXPECT_EQ(LocalizedMenu::kFind(""), "Find...");
    EXPECT_EQ(RegExCorvel::kAlert_Metacharacters("ja"), "メタ文字 ^ $ \\b は単独では使えません。");
    EXPECT_EQ(RegExCorvel::kAlert_Metacharacters("en"),
              "Metacharacters ^ $ \\b cannot be used alone.");
    // A key the table does not hold keeps its default.
    EXPECT_EQ(platform::LocalizedString("LocalizedMenu.kNothing", "Nothing", "ja"), "Nothing");
}

// With an empty lookup, asking for "ja" still returns each English default.
TEST(LocalizedMenu, WithoutTranslationsInstalledEveryTitleIsItsEnglishDefault) {
    fakes::ScopedLocalizationLookup none({});
    const std::vector<std::pair<std::string, std::string>> titles{
        {LocalizedMenu::kFile("ja"), "File"},     {LocalizedMenu::kFileClose("ja"), "Close"},
        {LocalizedMenu::kEdit("ja"), "Edit"},     {LocalizedMenu::kCut("ja"), "Cut"},
        {LocalizedMenu::kCopy("ja"), "Copy"},     {LocalizedMenu::kPaste("ja"), "Paste"},
        {LocalizedMenu::kDelete("ja"), "Delete"}, {LocalizedMenu::kSelectAll("ja"), "Select All"},
        {LocalizedMenu::kFind("ja"), "Find..."},
    };
    for (const auto& [actual, expected] : titles) EXPECT_EQ(actual, expected);
}

TEST(LocalizedMenu, EveryKeyHasAJapaneseTranslation) {
    Language user("ja");
    using Fn = std::string (*)(const std::string&);
    const std::vector<std::pair<Fn, std::string>> english{
        {LocalizedMenu::kFile, "File"},     {LocalizedMenu::kFileClose, "Close"},
        {LocalizedMenu::kEdit, "Edit"},     {LocalizedMenu::kCut, "Cut"},
        {LocalizedMenu::kCopy, "Copy"},     {LocalizedMenu::kPaste, "Paste"},
        {LocalizedMenu::kDelete, "Delete"}, {LocalizedMenu::kSelectAll, "Select All"},
        {LocalizedMenu::kFind, "Find..."},
    };
    for (const auto& [fn, defaultText] : english) {
        // An empty language follows the user's language, here ja, so a key missing from the
        // Japanese table would return its English default and fail the check below.
        const std::string title = fn("");
        EXPECT_FALSE(title.empty());
        EXPECT_NE(title, defaultText);
    }
}

}  // namespace
