// The strip's program, ended as Qt's xcb platform ends it when the X server goes away:
// exit(1) from inside the event loop, here once the strip is open with a text typed in
// it (the first argument). Statics made since the session-end watch started are
// destroyed before its exit handler runs, as they are then.
#include <QTimer>
#include <cstdlib>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/SpecialFolder.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const QString text = QString::fromUtf8(argv[1]);
    App app(argc, argv);
    platform::SpecialFolder::SetExecutableFileForTesting(SORVANE_BUNDLE_EXECUTABLE);
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        Window1* strip = Window1::Existing();
        if (!strip || !strip->isVisible()) return;
        strip->TextArea1()->insertPlainText(text);
        std::exit(1);
    });
    typing.start(10);
    return app.Run();
}
