// The text area's contextual menu: the program's settings menu. It is built from nothing
// at every opening, so its check marks and enabling show the state of that moment;
// a choice acts at once on the settings state, the text area or the window, and the
// settings reach the preferences file when the window closes.
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/App.h"
#include "app/General.h"
#include "app/Window1.h"
#include "geometry/WindowEx.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/Timer.h"
#include "settings/AutoSave.h"
#include "settings/Preferences.h"
#include "text/CodePoint.h"
#include "text/NSFont.h"

using platform::DesktopMenuItem;

namespace {

// Tags of the items that are not in the submenus' tables, and of the commands that no
// item carries but a chosen item may still name.
constexpr int64_t kTagOldMethod = 4;
constexpr int64_t kTagToFullWidth = 5;
constexpr int64_t kTagToHalfWidth = 6;
constexpr int64_t kTagAbout = 11;
constexpr int64_t kTagAdjustPosition = 12;
constexpr int64_t kTagResetPosition = 13;
constexpr int64_t kTagSmallestSize = 14;
constexpr int64_t kTagClose = 100;
constexpr int64_t kTagLoadAutoSave = 101;
constexpr int64_t kTagShowCodePoints = 102;
constexpr int64_t kTagShowCharacter = 103;

constexpr int kAboutActivationDelay = 200;  // ms

constexpr int64_t kSizes[] = {14, 16, 18, 20, 22, 24};

struct FontChoice {
    const char* caption;
    int64_t tag;
    const char* postScriptName;
};
constexpr FontChoice kFonts[] = {
    {"ヒラギノ角ゴシック W3", 0, "HiraginoSans-W3"},
    {"ヒラギノ明朝 ProN W3", 1, "HiraMinProN-W3"},
    {"游ゴシック体 ミディアム", 2, "YuGo-Medium"},
    {"游明朝体 ミディアム", 3, "YuMin-Medium"},
};

struct SendKeyChoice {
    const char* caption;
    int64_t tag;
    const char* modifiers;
};
// Not in tag order: "return" is listed last but has the lowest tag.
constexpr SendKeyChoice kSendKeys[] = {
    {"opt + return", 8, "opt"},
    {"cmd + return", 9, "cmd"},
    {"opt + cmd + return", 10, "opt+cmd"},
    {"return", 7, "return"},
};

// Appends a new item with caption to menu and hands back the item just added.
DesktopMenuItem& Append(DesktopMenuItem& menu, const std::string& caption) {
    menu.AddMenu(std::make_shared<DesktopMenuItem>(caption));
    return *menu.MenuAt(menu.Count() - 1);
}

void AppendCommand(DesktopMenuItem& menu, const std::string& caption, int64_t tag) {
    Append(menu, caption).SetTag(tag);
}

void AppendCheckable(DesktopMenuItem& menu, const std::string& caption, int64_t tag, bool checked) {
    DesktopMenuItem& item = Append(menu, caption);
    item.SetHasCheckMark(checked);
    item.SetTag(tag);
}

void AppendSubmenu(DesktopMenuItem& menu, std::shared_ptr<DesktopMenuItem> submenu) {
    menu.AddMenu(std::move(submenu));
}

// Whether the autosave file is there to be loaded. Asking for it also creates its
// folder; a folder that cannot be created is reported, and the item stays disabled.
bool AutoSaveFileExists() {
    try {
        const std::filesystem::path file = AutoSave::MakeSaveFileFolderItem();
        std::error_code error;
        return std::filesystem::exists(file, error);
    } catch (const platform::IOException& e) {
        platform::MsgBox(std::string("自動保存のフォルダを用意できませんでした。") +
                         platform::kEndOfLine + e.what());
        return false;
    }
}

// The whole text replaced by text as one undo step of its own, merged neither with
// what was typed before nor with what is typed after.
void ReplaceAllAsOneUndoStep(platform::DesktopTextArea& area, const QString& text) {
    QTextCursor cursor(area.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    area.setTextCursor(cursor);
}

}  // namespace

bool Window1::TextArea1_ConstructContextualMenu(platform::DesktopTextArea&, DesktopMenuItem& base,
                                                int64_t, int64_t) {
    platform::DesktopTextArea& area = *TextArea1();

    AppendCommand(base, "Sorvane について", kTagAbout);
    Append(base, "-");
    AppendCheckable(base, "古い方法を使う", kTagOldMethod, Preferences::pIsUseOldMethod);
    Append(base, "-");

    auto sizes = std::make_shared<DesktopMenuItem>("文字サイズ");
    // The size as the single-precision value the area holds, widened for the compare.
    const double fontSize = static_cast<float>(area.FontSize());
    for (int64_t size : kSizes)
        AppendCheckable(*sizes, std::to_string(size), size, fontSize == static_cast<double>(size));
    AppendSubmenu(base, sizes);

    auto fonts = std::make_shared<DesktopMenuItem>("フォント");
    const std::string fontName = area.FontName();
    for (const FontChoice& font : kFonts)
        AppendCheckable(*fonts, font.caption, font.tag, fontName == font.postScriptName);
    AppendSubmenu(base, fonts);

    auto sendKeys = std::make_shared<DesktopMenuItem>("入力キー");
    for (const SendKeyChoice& key : kSendKeys)
        AppendCheckable(*sendKeys, key.caption, key.tag, Preferences::pModifiers == key.modifiers);
    AppendSubmenu(base, sendKeys);

    auto position = std::make_shared<DesktopMenuItem>("位置");
    AppendCommand(*position, "位置を調整", kTagAdjustPosition);
    AppendCommand(*position, "リセット", kTagResetPosition);
    AppendSubmenu(base, position);

    Append(base, "-");
    DesktopMenuItem& load = Append(base, "自動保存を読み込む");
    load.SetEnabled(AutoSaveFileExists());
    load.SetTag(kTagLoadAutoSave);

    Append(base, "-");
    DesktopMenuItem& toFull = Append(base, "英数字 →全");
    toFull.SetEnabled(!area.SelectedText().isEmpty());
    toFull.SetTag(kTagToFullWidth);
    DesktopMenuItem& toHalf = Append(base, "英数字 →半");
    toHalf.SetEnabled(!area.SelectedText().isEmpty());
    toHalf.SetTag(kTagToHalfWidth);

    Append(base, "-");
    Append(base, "-");
    return false;
}

bool Window1::TextArea1_ContextualMenuItemSelected(platform::DesktopTextArea&,
                                                   DesktopMenuItem* item) {
    if (!item) return false;
    platform::DesktopTextArea& area = *TextArea1();
    QWidget* textView = area.viewport();
    const int64_t tag = item->Tag();

    switch (tag) {
        case kTagShowCodePoints:
        case kTagShowCharacter: {
            const std::string selected = area.SelectedText().toStdString();
            const std::string shown = tag == kTagShowCodePoints ? CodePoint::Encorde(selected)
                                                                : CodePoint::Decode(selected);
            if (area.SelectedText().toStdString() != shown)
                MyPopover1().Show(shown, textView, Canvas1()->rect(), area.FontSize());
            return false;
        }
        case kTagClose:
            close();
            return false;
        case kTagLoadAutoSave: {
            std::string text;
            try {
                text = AutoSave::Read();
            } catch (const platform::IOException& e) {
                platform::MsgBox(std::string("自動保存を読み込めませんでした。") +
                                 platform::kEndOfLine + e.what());
                return false;
            }
            if (text.empty()) {
                MyPopover1().Show("自動保存は空です。", textView, false, 16);
                return true;
            }
            ReplaceAllAsOneUndoStep(area, QString::fromStdString(text));
            return false;
        }
        case 0:
        case 1:
        case 2:
        case 3:
            area.SetFontName(kFonts[tag].postScriptName);
            return false;
        case kTagOldMethod:
            Preferences::pIsUseOldMethod = !Preferences::pIsUseOldMethod;
            return false;
        case kTagToFullWidth:
        case kTagToHalfWidth: {
            const std::string selected = area.SelectedText().toStdString();
            const std::string converted =
                tag == kTagToFullWidth ? RepAll2Zen(selected) : RepAll2Han(selected);
            // Replaces the selection through the ordinary editing path: one undoable edit,
            // the caret after it.
            QTextCursor cursor = area.textCursor();
            cursor.insertText(QString::fromStdString(converted));
            area.setTextCursor(cursor);
            return false;
        }
        case 7:
        case 8:
        case 9:
        case 10:
            for (const SendKeyChoice& key : kSendKeys)
                if (key.tag == tag) Preferences::pModifiers = key.modifiers;
            return false;
        case kTagAbout:
            if (App* app = App::Instance()) app->ShowAbout();
            platform::CallLater(kAboutActivationDelay, [] { General::BringFrontmostMe(); });
            return false;
        case kTagAdjustPosition:
            WindowEx::AdjustWindow(*this);
            return false;
        case kTagResetPosition:
            Reset();
            return false;
        default:
            break;
    }

    if (tag >= kTagSmallestSize) {
        area.SetFontSize(static_cast<float>(tag));
        // The substitute glyphs follow the new size, in whatever font they are drawn in.
        if (const auto& layout = area.layoutManager()) {
            const std::string name = layout->font().postScriptName;
            layout->setFont(NSFont::getNSFont(name, static_cast<double>(tag)));
        }
    }
    return false;
}
