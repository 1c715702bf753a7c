// Typing in a long text: from a key press delivered to the strip's text area to the end
// of the repaint it causes, against a plain QPlainTextEdit in the same process with the
// same text, font, viewport size and wrapping (what bench/programs/MinimalStrip.cpp
// shows). Two texts of 1 MiB (UTF-8) with invisible characters in them: one paragraph
// without line breaks, and lines of 100 to 500 bytes; the caret sits in the middle.
//
// Each round types one key into each of the two, in alternating order, so that load on
// the machine falls on both alike; the ratio printed is the median of the per-round
// ratios (goal: at most 1.10).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/SpecialFolder.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kTextBytes = 1 << 20;

// Japanese prose with Latin words, spaces, ideographic spaces and tabs; with
// breakLines, a line break after every 100 to 500 bytes.
QString SampleText(bool breakLines) {
    const char* const pieces[] = {"組版の", "テキストを", " ",  "InDesign", "\xE3\x80\x80", "段落",
                                  "、",     "ルビと",     "\t", "words",    "約物",         "。"};
    std::string text;
    text.reserve(kTextBytes);
    unsigned seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    size_t lineLength = 0, lineLimit = 100 + next() % 401;
    while (true) {
        const std::string piece = pieces[next() % std::size(pieces)];
        if (text.size() + piece.size() + 1 > kTextBytes) break;
        text += piece;
        lineLength += piece.size();
        if (breakLines && lineLength >= lineLimit) {
            text += '\n';
            lineLength = 0;
            lineLimit = 100 + next() % 401;
        }
    }
    while (text.size() < kTextBytes) text += 'x';
    return QString::fromStdString(text);
}

// Counts the paints of a viewport, so that a round can tell that it measured one.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Typist {
    QPlainTextEdit* view;
    PaintCounter counter;

    explicit Typist(QPlainTextEdit* v) : view(v) { view->viewport()->installEventFilter(&counter); }

    void placeCaretInTheMiddle() {
        QTextCursor caret(view->document());
        caret.setPosition(view->document()->characterCount() / 2);
        view->setTextCursor(caret);
        QApplication::processEvents();
    }

    // One key typed and painted; the seconds it took, or a negative number when no paint
    // followed.
    double typeOneKey() {
        const int before = counter.paints;
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        QApplication::processEvents();
        const std::chrono::duration<double> took = Clock::now() - start;
        return counter.paints > before ? took.count() : -1;
    }
};

// The strip as the program opens it, and beside it the bare view.
struct Scene {
    std::unique_ptr<Window1> strip;
    std::unique_ptr<QPlainTextEdit> bare;
    std::unique_ptr<Typist> inStrip, inBare;

    explicit Scene(const QString& text) {
        strip = std::make_unique<Window1>();
        strip->show();
        QApplication::processEvents();
        platform::DesktopTextArea* area = strip->TextArea1();

        bare = std::make_unique<QPlainTextEdit>();
        bare->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        bare->setFont(area->font());
        bare->setLineWrapMode(area->lineWrapMode());
        bare->setWordWrapMode(area->wordWrapMode());
        bare->setTabStopDistance(area->tabStopDistance());
        bare->setFrameStyle(area->frameStyle());
        bare->setVerticalScrollBarPolicy(area->verticalScrollBarPolicy());
        bare->setHorizontalScrollBarPolicy(area->horizontalScrollBarPolicy());
        bare->setCursorWidth(area->cursorWidth());
        bare->resize(area->size());
        bare->show();
        QApplication::processEvents();
        // The same visible text: the strip's area hides a part of itself above the window.
        bare->resize(bare->size() + area->viewport()->size() - bare->viewport()->size());

        area->SetText(text);
        bare->setPlainText(text);
        inStrip = std::make_unique<Typist>(area);
        inBare = std::make_unique<Typist>(bare.get());
        inStrip->placeCaretInTheMiddle();
        inBare->placeCaretInTheMiddle();
    }
};

std::map<std::string, double> medianRatios;

void TypingInTheStrip(benchmark::State& state, const char* name, bool breakLines) {
    Scene scene(SampleText(breakLines));
    std::vector<double> ratios;
    double stripTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        const bool bareFirst = ratios.size() % 2 == 0;
        const double first = (bareFirst ? scene.inBare : scene.inStrip)->typeOneKey();
        const double second = (bareFirst ? scene.inStrip : scene.inBare)->typeOneKey();
        const double bare = bareFirst ? first : second, strip = bareFirst ? second : first;
        if (bare < 0 || strip < 0) {
            state.SkipWithError("a key was not followed by a paint");
            break;
        }
        state.SetIterationTime(strip);
        stripTotal += strip;
        bareTotal += bare;
        ratios.push_back(strip / bare);
    }
    if (qEnvironmentVariableIsSet("SORVANE_SAVE_PICTURES")) {
        scene.strip->grab().save(QString("/tmp/typing-strip-%1.png").arg(breakLines));
        scene.bare->grab().save(QString("/tmp/typing-bare-%1.png").arg(breakLines));
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    medianRatios[name] = median;
    const double rounds = static_cast<double>(ratios.size());
    state.counters["strip_ms"] = stripTotal / rounds * 1000;
    state.counters["bare_ms"] = bareTotal / rounds * 1000;
    state.counters["ratio"] = median;
}

BENCHMARK_CAPTURE(TypingInTheStrip, OneParagraph, "1 MiB in one paragraph", false)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TypingInTheStrip, ShortLines, "1 MiB in lines of 100-500 bytes", true)
    ->Iterations(201)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const TempXdgFolders folders;  // the strip's settings and autosave go there
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int appArgc = 1;
    App app(appArgc, argv);
    platform::SpecialFolder::SetExecutableFileForTesting(fs::path(SORVANE_BENCH_BUNDLE_MACOS) /
                                                         "Sorvane");
    // No blinking caret: its paints would fall into some rounds and not others.
    QApplication::setCursorFlashTime(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [name, ratio] : medianRatios)
        std::printf(
            "%s: strip / bare QPlainTextEdit, median of rounds: %.2f (goal: at most 1.10)\n",
            name.c_str(), ratio);
    benchmark::Shutdown();
    return 0;
}
