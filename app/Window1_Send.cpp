// The send key and the send request: the typed text goes into InDesign's selection
// and the strip closes; a check that fails says why and leaves everything as it was.
#include "app/Window1.h"
#include "host/InDesign.h"
#include "platform/Keyboard.h"
#include "settings/Preferences.h"

namespace {

const QString kReturn(QChar(13));

// Messages of the checks, in their order.
constexpr const char* kNoHostRunning = "起動しているInDesignがありません";
constexpr const char* kHostNotInFront = "InDesignを最前面にしてください。";
constexpr const char* kNoDocument = "InDesignドキュメントがありません";
constexpr const char* kNoTextSelected = "ドキュメントでテキストが選択されていません";

}  // namespace

bool Window1::TextArea1_KeyDown(platform::DesktopTextArea&, const QString& key) {
    // The keyboard's state now, not the event's: the modifiers as they are held.
    const bool isReturn = key.size() >= 1 && key.front() == kReturn.front();
    const std::string& modifiers = Preferences::pModifiers;
    bool sends = false;
    if (modifiers == "opt+cmd") {
        sends = platform::Keyboard::AsyncOptionKey() && platform::Keyboard::AsyncCommandKey() &&
                isReturn;
    } else if (modifiers == "opt") {
        sends = platform::Keyboard::AsyncOptionKey() && isReturn;
    } else if (modifiers == "cmd") {
        sends = platform::Keyboard::AsyncCommandKey() && isReturn;
    } else if (modifiers == "return") {
        sends = isReturn;
    } else {
        return false;
    }
    if (!sends) return false;
    Run();
    return true;
}

void Window1::Run() {
    const std::string text = TextArea1()->Text().toStdString();
    if (text.empty()) {
        close();
        return;
    }
    const auto fail = [this](const char* message) {
        MyPopover1().Show(message, TextArea1()->viewport(), true, 16);
    };
    if (InDesign::CountBooting() == 0) return fail(kNoHostRunning);
    if (InDesign::frontmostAppPath().empty()) return fail(kHostNotInFront);
    if (!InDesign::ExistsDocument()) return fail(kNoDocument);
    if (!InDesign::IsSetCursor()) return fail(kNoTextSelected);

    if (Preferences::pIsUseOldMethod)
        InDesign::SetText_OLD(text);
    else
        InDesign::SetText(text);
    sent_ = true;
    close();
}
