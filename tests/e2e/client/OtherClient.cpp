// Another program that types through the input method, for end-to-end tests that give
// it the keyboard while the strip is composing: one plain Qt text window, named so
// that tests find it. It prints its whole text, escaped onto one line, after each
// change, so a test can see whether anything meant for the strip arrived here.
#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPlainTextEdit text;
    text.setWindowTitle(QStringLiteral("Other input-method client"));
    text.resize(400, 120);
    QObject::connect(&text, &QPlainTextEdit::textChanged, [&text] {
        QString line = text.toPlainText();
        line.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        std::printf("text: %s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    text.show();
    return app.exec();
}
