// The send key and the send request: the typed text goes into InDesign's selection
// and the strip closes; a check that fails, an insertion InDesign did not make or a
// host that did not answer in time says why and leaves everything as it was.
#include <QCoreApplication>
#include <QScopedValueRollback>

#include "app/Window1.h"
#include "host/InDesign.h"
#include "settings/Preferences.h"

namespace {

const QString kReturn(QChar(13));

// Messages of the checks, in their order.
constexpr const char* kNoHostRunning = "起動しているInDesignがありません";
constexpr const char* kHostNotInFront = "InDesignを最前面にしてください。";
constexpr const char* kNoDocument = "InDesignドキュメントがありません";
constexpr const char* kNoTextSelected = "ドキュメントでテキストが選択されていません";
// A question or the insertion that the host left unanswered until its time limit.
constexpr const char* kNoAnswer = "InDesignから応答がありません";
// The osascript tool, which asks for the document, could not be started at all.
constexpr const char* kToolNotStarted = "osascriptを起動できません";
// The insertion did not run through.
constexpr const char* kNotSent = "テキストはInDesignに届いていません";

// The message for a check's answer: nullptr when it passed; whenNo when the host said
// no; the failure's own message when the host could not say.
const char* Failure(InDesign::Answer answer, const char* whenNo) {
    switch (answer) {
        case InDesign::Answer::Yes:
            return nullptr;
        case InDesign::Answer::No:
            return whenNo;
        case InDesign::Answer::NoAnswer:
            return kNoAnswer;
        case InDesign::Answer::ToolNotStarted:
            return kToolNotStarted;
    }
    return whenNo;
}

// The message for an insertion that was not done; nullptr when it was.
const char* Failure(InDesign::SendResult result) {
    switch (result) {
        case InDesign::SendResult::Done:
            return nullptr;
        case InDesign::SendResult::NotSent:
            return kNotSent;
        case InDesign::SendResult::NoAnswer:
            return kNoAnswer;
    }
    return kNotSent;
}

// The checks in their order, then the insertion: the first failure's message, or
// nullptr when the text went into the host. A later step runs only after the ones
// before it passed.
const char* Request(const std::string& text) {
    if (InDesign::CountBooting() == 0) return kNoHostRunning;
    if (InDesign::frontmostAppPath().empty()) return kHostNotInFront;
    if (const char* failed = Failure(InDesign::ExistsDocument(), kNoDocument)) return failed;
    if (const char* failed = Failure(InDesign::IsSetCursor(), kNoTextSelected)) return failed;
    return Failure(Preferences::pIsUseOldMethod ? InDesign::SetText_OLD(text)
                                                : InDesign::SetText(text));
}

}  // namespace

bool Window1::TextArea1_KeyDown(platform::DesktopTextArea&, const QString& key,
                                const platform::Keyboard::Modifiers& held) {
    // The modifiers recorded with the key's event decide, not those held now: a key
    // that waited while the strip was busy is judged as it was pressed, so a send key
    // pressed during a request stays a send key (Run then ignores it) and never
    // becomes a line break once Option has been let go.
    const bool isReturn = key.size() >= 1 && key.front() == kReturn.front();
    const std::string& modifiers = Preferences::pModifiers;
    bool sends = false;
    if (modifiers == "opt+cmd") {
        sends = held.option && held.command && isReturn;
    } else if (modifiers == "opt") {
        sends = held.option && isReturn;
    } else if (modifiers == "cmd") {
        sends = held.command && isReturn;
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
    // A send key that comes while a request is still under way starts nothing.
    if (sending_) return;
    const std::string text = TextArea1()->Text().toStdString();
    if (text.empty()) {
        close();
        return;
    }
    // The request waits for the host on this thread, each step at most its time limit,
    // and the strip does not answer meanwhile: nothing (a close, a quit, another
    // request) can come between the checks and the insertion, and the strip can never
    // close under a request that is still running. The mark goes however the request
    // ends, an exception included.
    const QScopedValueRollback<bool> underWay(sending_, true);
    const char* failure = Request(text);
    if (!failure) {
        sent_ = true;
        close();
        return;
    }
    MyPopover1().Show(failure, TextArea1()->viewport(), true, 16);
    // What the user did while the strip waited is handled now, with the request still
    // marked as under way: a send key pressed again meanwhile starts no second wait.
    QCoreApplication::processEvents();
}
