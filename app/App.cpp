#include "app/App.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <exception>

#include "app/General.h"
#include "app/MainMenuBar.h"
#include "app/Window1.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/qt/Menus.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/Translations.h"
#include "settings/AutoSave.h"

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationVersion(QString::fromLatin1(Version));
    // Our own rule decides (SetAllowAutoQuit); Qt's would also end the program when a
    // message box closes while the tool window is the only other window.
    setQuitOnLastWindowClosed(false);
    platform::InstallQtPlatform();
    // Font files activated later (the glyph font) must reach Qt's own font database.
    platform::InstallQtFontProvider();
    // The menu titles are fetched when the bar is built: translations first.
    platform::qt::InstallTranslations();
    SetMenuBar(GetMainMenuBar());
}

App::~App() = default;

App* App::Instance() {
    return qobject_cast<App*>(QCoreApplication::instance());
}

std::shared_ptr<platform::DesktopMenuBar> App::MenuBar() const {
    return platform::ApplicationMenuBar();
}

void App::SetMenuBar(std::shared_ptr<platform::DesktopMenuBar> bar) {
    platform::SetApplicationMenuBar(std::move(bar));
}

void App::SetAllowAutoQuit(bool allow) {
    allowAutoQuit_ = allow;
}

void App::Event_Opening() {
    SetAllowAutoQuit(true);
}

void App::ShowAbout() {
    static QPointer<QMessageBox> box;
    if (!box) {
        box = new QMessageBox(QMessageBox::NoIcon,
                              QStringLiteral("%1 について").arg(applicationName()),
                              QStringLiteral("<b>%1</b><br>バージョン %2<br><br>%3")
                                  .arg(applicationName().toHtmlEscaped(),
                                       QString::fromLatin1(Version), QString::fromUtf8(Copyright)),
                              QMessageBox::Ok);
        box->setTextFormat(Qt::RichText);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIconPixmap(windowIcon().pixmap(64, 64));
    }
    box->show();
    box->raise();
}

int App::Run() {
    int status = 0;
    if (!ClaimInstance(status)) return status;
    QTimer::singleShot(0, this, [this] { Event_Opening(); });
    QTimer::singleShot(0, this, [this] {
        try {
            strip_ = &Window1::Instance();
        } catch (...) {
            // A failed opening still shows the window; closing it must still end the
            // program once the error has been reported.
            strip_ = Window1::Existing();
            if (strip_) WatchWindow(strip_);
            throw;
        }
        WatchWindow(strip_);
    });
    // Logout, shutdown, a closed terminal and the session's end end the program the
    // way Quit does; the session manager's request to save keeps everything and the
    // strip stays. When the display goes away Qt ends the process itself, from the
    // event loop: the text is kept then too, without the display. The handlers reach
    // the strip through this object, which lives on main's stack: exit() destroys the
    // statics made since the watch started before the watch's handler runs.
    platform::SessionEndHandlers handlers;
    handlers.EndRequested = [] { return platform::qt::QuitApplication(); };
    handlers.SaveRequested = [this] { return !strip_ || strip_->SaveForSession(); };
    handlers.EndNow = [this] { return strip_ ? strip_->KeepAtSessionEnd() : 0; };
    handlers.EndingFromInside = [this] {
        if (strip_) strip_->KeepWithoutDisplay();
    };
    sessionEnd_ = platform::WatchSessionEnd(std::move(handlers));
    status = exec();
    sessionEnd_.reset();
    delete strip_.data();
    // Every file of the closing has been written: the next start may have the folder.
    instance_.reset();
    return status;
}

// The claim is made for the folder of the autosave file, the text a second strip would
// overwrite; the preferences are written at the same closing. A first start only takes
// its locks and opens a socket here; it never waits.
bool App::ClaimInstance(int& status) {
    std::filesystem::path folder;
    try {
        folder = AutoSave::MakeSaveFileFolderItem().parent_path();
    } catch (const platform::IOException& error) {
        // The folder could not be made (that is reported when the text is kept); the
        // claim for it can still be made in the runtime folder.
        folder = error.path();
    }
    instance_ = platform::NewSingleInstance();
    using Start = platform::SingleInstance::Start;
    const Start start = instance_->Claim(
        folder, [this] { return ShowOpenWindowsInFront(); }, kInstanceAnswerLimit);
    const std::string problem = instance_->Problem();
    switch (start) {
        case Start::HandedOver:
            status = 0;
            return false;
        case Start::NoAnswer:
            std::fprintf(stderr, "Sorvane: %s\n", problem.c_str());
            platform::MsgBox(kInstanceNotAnswering);
            status = 1;
            return false;
        case Start::Unguarded:
            // The user is told and can still work: the strip opens all the same.
            std::fprintf(stderr, "Sorvane: not guarded against a second start: %s\n",
                         problem.c_str());
            platform::MsgBox(kInstanceUnguarded);
            return true;
        case Start::First:
            // Held, but later starts will find no one to answer them: they say so.
            if (!problem.empty()) std::fprintf(stderr, "Sorvane: %s\n", problem.c_str());
            return true;
    }
    return true;
}

void App::WatchWindow(platform::QtWindow* window) {
    connect(window, &platform::QtWindow::Closed, this,
            [this] { QTimer::singleShot(0, this, [this] { QuitIfNoWindowLeft(); }); });
}

void App::QuitIfNoWindowLeft() {
    if (!allowAutoQuit_) return;
    if (errorQueued_) {
        // Let the user read the message first.
        quitWaitsForError_ = true;
        return;
    }
    if (!HasOpenWindow()) quit();
}

bool App::ShowOpenWindowsInFront() {
    bool shown = false;
    for (QWidget* widget : topLevelWidgets()) {
        auto* window = qobject_cast<platform::QtWindow*>(widget);
        // A visible window counts even while it closes: a message of its closing shows
        // over it. One not visible must have opened and not closed to be shown again.
        if (!window || (!window->isVisible() && (!window->HasOpened() || window->IsClosed())))
            continue;
        // Raising and activating alone leave a minimized window iconic. A window that
        // another program has taken off the screen behind Qt's back still counts as
        // visible: it is hidden first, so that showing it maps it again.
        const bool minimized = window->windowState() & Qt::WindowMinimized;
        const QWindow* native = window->windowHandle();
        if (window->isVisible() && !minimized && native && !native->isExposed()) window->hide();
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        shown = true;
    }
    if (shown) General::BringFrontmostMe();
    return shown;
}

bool App::HasOpenWindow() const {
    for (QWidget* widget : topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<platform::QtWindow*>(widget)) return true;
    }
    return false;
}

std::string App::ExceptionMessage(const std::string& what) {
    return std::string("予期しないエラーが発生しました。テキストは変更されていません。") +
           platform::kEndOfLine + what;
}

bool App::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportException(error.what());
    } catch (...) {
        ReportException("原因のわからないエラーです。");
    }
    return false;
}

void App::ReportException(const std::string& what) {
    const std::string message = ExceptionMessage(what);
    if (errorQueued_) {
        // One box at a time: a handler that fails on every paint must not stack boxes.
        std::fprintf(stderr, "%s\n", message.c_str());
        return;
    }
    errorQueued_ = true;
    // Shown from the event loop, not from inside the failed handler, which may have
    // been a paint or a close in progress.
    QTimer::singleShot(0, this, [this, message] {
        platform::MsgBox(message);
        errorQueued_ = false;
        if (quitWaitsForError_) {
            quitWaitsForError_ = false;
            QuitIfNoWindowLeft();
        }
    });
}
