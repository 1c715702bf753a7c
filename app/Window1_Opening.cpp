// The strip's opening and closing: the user's settings come in when it opens and go
// back out, with the text, when it closes.
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <cstdio>
#include <ctime>
#include <exception>

#include "app/General.h"
#include "app/Window1.h"
#include "geometry/WindowEx.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/SpecialFolder.h"
#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/Appearance.h"
#include "settings/AutoSave.h"
#include "settings/Preferences.h"
#include "text/Invisible.h"
#include "text/NSFont.h"

namespace {

constexpr const char* kGlyphFontName = "Wispglyph2-R";

// A stored size of 0 or less has no size to show at: the default size stands in.
double OpeningFontSize(int64_t stored) {
    return static_cast<float>(stored >= 1 ? stored : Preferences::kDefaultFontSize);
}

// A size too large for one line in the text view (100000 from a hand-edited file, say)
// would show neither text nor caret: the text shows at the largest size whose line the
// view shows whole, in the strip as it opens, and that is the size closing stores.
void ShowALineOfText(Window1& window) {
    window.PlaceControls();  // the text area's height for the strip's rectangle
    platform::DesktopTextArea& area = *window.TextArea1();
    const double shown = area.FontSizeShowingALine();
    if (shown != area.FontSize()) area.SetFontSize(shown);
}

// Said when the strip stays open because its text could not be kept.
std::string TextNotKeptMessage(const char* why) {
    return std::string(
               "テキストを自動保存できませんでした。"
               "入力中のテキストを守るため、ウインドウは閉じません。") +
           platform::kEndOfLine + why;
}

// The program ends without having kept text in the autosave (why): the text goes to a
// last copy where the user finds it, and stderr says where, or that it is lost. Relies
// on nothing that needs the display or a static that exit() destroys. Returns the
// program's exit status: an empty text has nothing to lose.
int SaveLastCopy(const std::string& text, const char* why) noexcept {
    std::fprintf(stderr, "Sorvane: the text could not be kept: %s\n", why);
    if (text.empty()) return 0;
    try {
        const std::filesystem::path file = AutoSave::SaveLastCopy(
            text, {Preferences::Folder(), platform::SpecialFolder::Home()}, std::time(nullptr));
        std::fprintf(stderr, "Sorvane: the text has been written to %s\n", file.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Sorvane: the text is lost: no copy could be written: %s\n",
                     error.what());
    } catch (...) {
        std::fprintf(stderr, "Sorvane: the text is lost: no copy could be written\n");
    }
    return Window1::kTextNotKept;
}

}  // namespace

void Window1::InstallMainRoadHandlers() {
    textArea1_->Closing = [this](platform::DesktopTextArea& area) {
        // A close that has already kept the text (closeEvent) does not write it twice.
        if (!savedForClose_) TextArea1_Closing(area);
    };
    textArea1_->KeyDown = [this](platform::DesktopTextArea& area, const QString& key,
                                 const platform::Keyboard::Modifiers& held) {
        return TextArea1_KeyDown(area, key, held);
    };
    // The text starts empty, so any change of it shows as a text that is not empty;
    // one the user clears again has still been changed.
    connect(textArea1_->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!textArea1_->document()->isEmpty()) textChanged_ = true;
    });
}

void Window1::Event_Opening() {
    WindowEx::SetFullHeight(*this);
    WindowEx::HideAllButton(*this);
    Preferences::Raed(*this);
    AutoSave::RemoveStaleCopies();
    const std::vector<int64_t> ltwh = Preferences::pWindowLTWH;
    if (ltwh.size() == 4) {
        SetLeft(ltwh[0]);
        SetTop(ltwh[1]);
        SetWidth(ltwh[2]);
        SetHeight(ltwh[3]);
    }
    TextArea1()->SetFontSize(OpeningFontSize(Preferences::pFontSize));
    TextArea1()->SetFontName(Preferences::pFontName);
    BasicInvisible(*TextArea1());
    WindowEx::AdjustWindow(*this);
    ShowALineOfText(*this);
    TextArea1()->setFocus(Qt::OtherFocusReason);
}

void Window1::BasicInvisible(platform::DesktopTextArea& area) {
    // The table and the layout made from it are ready before the strip shows. Writing
    // the table's per-user copy and activating the glyph font (which makes the font
    // database rebuild) wait until the first frame is on screen: the strip opens empty,
    // so no mark is missing until then.
    const bool mappingFileDue =
        Invisible::makeMappingDictionary(Invisible::MappingFileWrite::Later);
    area.replaceLayoutManager(Invisible::makeNewNSLayoutManager());
    area.layoutManager()->setTextColor(platform::SystemPinkColor());
    QPointer<platform::DesktopTextArea> target(&area);
    CallAfterFirstFrame([mappingFileDue, target] {
        if (mappingFileDue) Invisible::saveMappingFile();
        if (target) ShowInvisibleCharacters(*target);
    });
}

void Window1::ShowInvisibleCharacters(platform::DesktopTextArea& area) {
    Invisible::FontActivateLocal(kGlyphFontName);
    const std::shared_ptr<platform::SubstituteGlyphLayout>& lm = area.layoutManager();
    if (!lm) return;
    // At the text's size now: a size chosen since the opening counts.
    lm->setFont(NSFont::getNSFont(kGlyphFontName, area.FontSize()));
    lm->setShowInvisibleCharacters(true);
    // Text typed before the font was ready gets its marks now.
    area.viewport()->update();
}

void Window1::RecordSettings() {
    Preferences::pWindowLTWH = {Left(), Top(), Width(), Height()};
    Preferences::pFontSize = platform::TruncateToInt64(TextArea1()->FontSize());
    Preferences::pFontName = TextArea1()->FontName();
}

void Window1::Event_Closing() {
    SaveSettings();
}

void Window1::SaveSettings() {
    RecordSettings();
    // The closing goes on: the settings are lost, the text is not.
    try {
        Preferences::Save();
    } catch (const platform::IOException& error) {
        platform::MsgBox(std::string("環境設定を保存できませんでした。") + platform::kEndOfLine +
                         error.what());
    }
}

void Window1::TextArea1_Closing(platform::DesktopTextArea& area) {
    // A strip closed without its text ever being changed has nothing to keep, and the
    // previous strip's text stays in the file for the settings menu to load.
    if (!textChanged_) return;
    AutoSave::Save(area.Text().toStdString());
}

bool Window1::SaveForSession() {
    TextArea1()->CommitComposition();
    bool kept = true;
    try {
        TextArea1_Closing(*TextArea1());
    } catch (const platform::IOException& error) {
        platform::MsgBox(TextNotKeptMessage(error.what()));
        kept = false;
    }
    SaveSettings();
    return kept;
}

int Window1::KeepAtSessionEnd() noexcept {
    // A close that has run kept everything already.
    if (savedForClose_) return 0;
    try {
        TextArea1()->CommitComposition();
    } catch (...) {
        // What still shows as being composed is taken as it shows.
    }
    const int status = KeepWithoutDisplay();
    // A close under way (one that shows that the text cannot be kept) keeps nothing more.
    savedForClose_ = true;
    return status;
}

int Window1::KeepWithoutDisplay() noexcept {
    // Nothing here reaches the display: what is being composed is taken as it shows,
    // without asking the input method, and what cannot be kept is said on stderr, not in
    // a message box. Only the document, the window's own state and the settings state
    // are read, and files written with std and POSIX calls: no static that exit() may
    // have destroyed already. A close that has run already kept the text.
    int status = 0;
    if (!savedForClose_ && (textChanged_ || !TextArea1()->Composition().isEmpty())) {
        std::string text;
        try {
            text = TextArea1()->TextWithComposition().toStdString();
            AutoSave::Save(text);
        } catch (const std::exception& error) {
            status = SaveLastCopy(text, error.what());
        } catch (...) {
            status = SaveLastCopy(text, "unknown error");
        }
    }
    try {
        RecordSettings();
        Preferences::Save();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Sorvane: the settings could not be kept: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Sorvane: the settings could not be kept: unknown error\n");
    }
    return status;
}

void Window1::closeEvent(QCloseEvent* event) {
    if (savedForClose_) {
        QtWindow::closeEvent(event);
        return;
    }
    // The text is kept before the window goes, so that a text that cannot be kept
    // keeps its window instead: closing would lose it. After a send the host has it,
    // and the window closes all the same. What is being composed belongs to the text.
    TextArea1()->CommitComposition();
    try {
        TextArea1_Closing(*TextArea1());
    } catch (const platform::IOException& error) {
        if (sent_) {
            platform::MsgBox(std::string("テキストはInDesignに送りましたが、"
                                         "自動保存できませんでした。") +
                             platform::kEndOfLine + error.what());
        } else {
            platform::MsgBox(TextNotKeptMessage(error.what()));
            event->ignore();
            return;
        }
    }
    savedForClose_ = true;
    QtWindow::closeEvent(event);
}

void Window1::Event_Restored() {
    WindowEx::AdjustWindow(*this);
}

void Window1::AddMenuHandlers() {
    menuHandlers_["WindowAdjustPosition"] = [this] { return _WindowAdjustPosition_Action(); };
}

bool Window1::HandleMenuItem(const std::string& name) {
    const auto handler = menuHandlers_.find(name);
    return handler != menuHandlers_.end() && handler->second();
}

bool Window1::_WindowAdjustPosition_Action() {
    WindowEx::AdjustWindow(*this);
    return true;
}

void Window1::ShowAlertBooting() {
    QMessageBox dialog;
    dialog.setIcon(QMessageBox::Warning);
    QPushButton* action = dialog.addButton(QStringLiteral("終了"), QMessageBox::AcceptRole);
    dialog.setDefaultButton(action);
    // No cancel and no alternate button.
    dialog.setText(QStringLiteral("Keyloomの警告"));
    dialog.setInformativeText(
        QStringLiteral("環境設定の作成\uFF0F読込でエラーが発生しました。終了してください。"));
    General::BringFrontmostMe();
    dialog.exec();
}
