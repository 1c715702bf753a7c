// Baseline for the start-up and memory measurement: a 600 x 38 tool window holding one
// plain-text strip, nothing else.
#include <QApplication>
#include <QPlainTextEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPlainTextEdit strip;
    strip.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    strip.resize(600, 38);
    strip.show();
    return app.exec();
}
