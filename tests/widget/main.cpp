// Widget tests run on Qt's offscreen platform: real widgets, painting and events,
// no display. The application object is the program's own App, so its exception
// boundary and window watching are what the tests see; message boxes go to stderr
// unless a test records them (tests/fakes/MsgBoxRecorder.h), so nothing waits for a
// click. Resources come from the built bundle; the XDG folders are a temporary folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/App.h"
#include "platform/MessageBox.h"
#include "platform/SpecialFolder.h"
#include "text/Invisible.h"

namespace {

// The program reads its invisible-character table from the bundle once and keeps it
// for the process. All the tests share one process, and many point the program at a
// bundle of their own (an empty one, for instance): each test starts with nothing
// read yet, as the program does, so that it reads from the bundle it is given.
class ProgramStartsAfresh : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { Invisible::ResetForTesting(); }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may reach the real home's folders.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, (home.path() + "/" + name).toUtf8());
    // The temporary folder is the user's alone, as a runtime folder must be.
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    App app(argc, argv);
    platform::SetMsgBoxHandler({});
    platform::SpecialFolder::SetExecutableFileForTesting(SORVANE_BUNDLE_EXECUTABLE);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStartsAfresh);
    return RUN_ALL_TESTS();
}
