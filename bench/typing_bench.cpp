// Typing in a long text: from a key press delivered to the strip's text area to the end
// of the repaint it causes, against a plain QPlainTextEdit in the same process with the
// same text, font, width and wrapping (what bench/programs/MinimalStrip.cpp shows), that
// shows as many lines as the strip. The strip lays its lines out one and a half apart;
// a QPlainTextEdit has no line spacing, so in the strip's height it would show about
// half a line more, and paint more, than the strip: its view is made just tall enough
// for the strip's number of lines instead. Two texts of 1 MiB (UTF-8) with invisible
// characters in them: one paragraph without line breaks, and lines of 100 to 500
// bytes; the caret sits in the middle.
//
// Each round types one key into each, in turns, so that load on the machine falls on
// all alike; the headline is the median of the per-round ratios of the strip to that
// bare view (goal: at most 1.10). The strip is also typed into with its marks taken
// away, and its ratio to that is the second figure: what the marks add. The lines each
// view shows are printed before and after the rounds.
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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/SpecialFolder.h"
#include "platform/qt/TextOverlay.h"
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
    // Run before each key, outside the time measured.
    std::function<void()> setUp;
    PaintCounter counter;

    explicit Typist(QPlainTextEdit* v, std::function<void()> before = {})
        : view(v), setUp(std::move(before)) {
        view->viewport()->installEventFilter(&counter);
    }

    // One key typed and painted; the seconds it took, or a negative number when no paint
    // followed.
    double typeOneKey() {
        if (setUp) {
            setUp();
            QApplication::processEvents();
        }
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

void PlaceCaretInTheMiddle(QPlainTextEdit& view) {
    QTextCursor caret(view.document());
    caret.setPosition(view.document()->characterCount() / 2);
    view.setTextCursor(caret);
    QApplication::processEvents();
}

// How many lines of view's text its viewport shows: each line that reaches into it
// counts with the part of its height that does, so that a view showing two lines and
// the upper half of a third shows 2.5.
double LinesShown(const QPlainTextEdit& view) {
    const QRect visible = view.viewport()->rect();
    QTextCursor line = view.cursorForPosition(QPoint(0, 0));
    // The cursor at the top may stand in a line below one that still reaches in.
    for (QTextCursor above = line; above.movePosition(QTextCursor::Up);) {
        if (view.cursorRect(above).bottom() < visible.top()) break;
        line = above;
    }
    double shown = 0;
    for (QRect rect = view.cursorRect(line); rect.top() <= visible.bottom();
         rect = view.cursorRect(line)) {
        const QRect part = rect & visible;
        if (!part.isEmpty() && rect.height() > 0) shown += double(part.height()) / rect.height();
        if (!line.movePosition(QTextCursor::Down)) break;
    }
    return shown;
}

// Makes view's viewport as tall as it can be while it shows no more than lines lines,
// with the caret's line in sight.
void FitToLines(QPlainTextEdit& view, double lines) {
    while (view.viewport()->height() > 1 && LinesShown(view) > lines) {
        view.resize(view.width(), view.height() - 1);
        view.ensureCursorVisible();
        QApplication::processEvents();
    }
}

// The strip as the program opens it, and beside it the bare view showing as many lines.
// The strip is also typed into with its marks taken away, which shows what the marks
// add to the rest.
struct Scene {
    std::unique_ptr<Window1> strip;
    std::unique_ptr<QPlainTextEdit> bare;
    std::vector<std::unique_ptr<Typist>> typists;  // bare, strip, strip without marks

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
        // The same width of text: the strip's area hides a part of itself above the window.
        bare->resize(bare->size() + area->viewport()->size() - bare->viewport()->size());

        area->SetText(text);
        bare->setPlainText(text);
        PlaceCaretInTheMiddle(*area);
        PlaceCaretInTheMiddle(*bare);
        FitToLines(*bare, LinesShown(*area));
        PrintLinesShown("before the rounds");
        const std::shared_ptr<platform::TextOverlay> marks = area->textOverlay();
        // The strip takes two keys a round, with its marks and without: the bare view
        // gets its second one untimed, so that both texts stay the same.
        QPlainTextEdit* plain = bare.get();
        typists.push_back(std::make_unique<Typist>(
            plain, [plain] { plain->textCursor().insertText(QStringLiteral("a")); }));
        typists.push_back(
            std::make_unique<Typist>(area, [area, marks] { area->setTextOverlay(marks); }));
        typists.push_back(
            std::make_unique<Typist>(area, [area] { area->setTextOverlay(nullptr); }));
    }

    void PrintLinesShown(const char* when) const {
        std::printf("lines shown %s: strip %.2f in %d px, bare view %.2f in %d px\n", when,
                    LinesShown(*strip->TextArea1()), strip->TextArea1()->viewport()->height(),
                    LinesShown(*bare), bare->viewport()->height());
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Per text: the strip against the bare view, and against itself without marks.
std::map<std::string, std::pair<double, double>> medianRatios;

void TypingInTheStrip(benchmark::State& state, const char* name, bool breakLines) {
    Scene scene(SampleText(breakLines));
    std::vector<double> toBare, toNoMarks;
    double total[3] = {};
    for (auto _ : state) {
        // Each round starts with the next of the three, so that none is always first.
        double took[3];
        for (size_t k = 0; k < 3; ++k) {
            const size_t which = (toBare.size() + k) % 3;
            took[which] = scene.typists[which]->typeOneKey();
        }
        if (*std::min_element(std::begin(took), std::end(took)) < 0) {
            state.SkipWithError("a key was not followed by a paint");
            break;
        }
        state.SetIterationTime(took[1]);
        for (size_t k = 0; k < 3; ++k) total[k] += took[k];
        toBare.push_back(took[1] / took[0]);
        toNoMarks.push_back(took[1] / took[2]);
    }
    scene.PrintLinesShown("after the rounds");
    if (qEnvironmentVariableIsSet("SORVANE_SAVE_PICTURES")) {
        scene.strip->grab().save(QString("/tmp/typing-strip-%1.png").arg(breakLines));
        scene.bare->grab().save(QString("/tmp/typing-bare-%1.png").arg(breakLines));
    }
    if (toBare.empty()) return;
    medianRatios[name] = {Median(toBare), Median(toNoMarks)};
    const double rounds = static_cast<double>(toBare.size());
    state.counters["bare_ms"] = total[0] / rounds * 1000;
    state.counters["strip_ms"] = total[1] / rounds * 1000;
    state.counters["no_marks_ms"] = total[2] / rounds * 1000;
    state.counters["ratio"] = medianRatios[name].first;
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
    for (const auto& [name, ratios] : medianRatios) {
        std::printf(
            "%s: strip / bare QPlainTextEdit showing as many lines, median of rounds: %.2f "
            "(goal: at most 1.10)\n",
            name.c_str(), ratios.first);
        std::printf("%s: strip / strip without marks, median of rounds: %.2f\n", name.c_str(),
                    ratios.second);
    }
    benchmark::Shutdown();
    return 0;
}
