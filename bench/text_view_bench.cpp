// The strip's text view with its lines one and a half apart against the same view at
// single spacing: painting a text of 10,000 characters, and typing a character at its
// end (the edit, the caret kept in sight, the paint). Prints each spaced case's ratio
// to its single-spaced baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/SampleText.h"
#include "platform/qt/DesktopTextArea.h"

namespace {

struct Scene {
    platform::DesktopTextArea area;
    QImage image;

    Scene() {
        QFont font("DejaVu Sans");
        font.setPointSize(10);
        area.setFont(font);
        area.setCursorWidth(0);
        // Tall enough for every line at one and a half spacing: both cases paint all.
        area.resize(1400, 2400);
        area.SetText(SampleText());
        area.show();
        QApplication::processEvents();
        image = QImage(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Spacing(double spacing) {
        area.SetLineSpacing(spacing);
        QTextCursor end(area.document());
        end.movePosition(QTextCursor::End);
        area.setTextCursor(end);
        paint();
        if (!area.viewport()->rect().contains(area.cursorRect()))
            std::fprintf(stderr, "warning: the text does not fit the view at %.1f\n", spacing);
    }
    void paint() { area.viewport()->render(&image); }
    void type() {
        QTextCursor cursor = area.textCursor();
        cursor.insertText(QStringLiteral("a"));
        area.setTextCursor(cursor);
        paint();
        cursor.deletePreviousChar();
        area.setTextCursor(cursor);
        paint();
    }
};

// Made after the application object and gone before it.
std::unique_ptr<Scene> scene_;

Scene& TheScene() {
    if (!scene_) scene_ = std::make_unique<Scene>();
    return *scene_;
}

void BM_PaintSingle(benchmark::State& state) {
    TheScene().Spacing(1.0);
    for (auto _ : state) TheScene().paint();
}
void BM_PaintSpaced(benchmark::State& state) {
    TheScene().Spacing(1.5);
    for (auto _ : state) TheScene().paint();
}
void BM_TypeSingle(benchmark::State& state) {
    TheScene().Spacing(1.0);
    for (auto _ : state) TheScene().type();
}
void BM_TypeSpaced(benchmark::State& state) {
    TheScene().Spacing(1.5);
    for (auto _ : state) TheScene().type();
}

BENCHMARK(BM_PaintSingle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintSpaced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeSingle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeSpaced)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Five repetitions unless asked otherwise; the ratios use the best of each.
    InitializeWithRepetitions(argc, argv, 5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    scene_.reset();
    for (const auto& [spaced, single] :
         {std::pair{"BM_PaintSpaced", "BM_PaintSingle"}, {"BM_TypeSpaced", "BM_TypeSingle"}}) {
        if (reporter.times[single] > 0)
            std::printf("%s / %s: %.2f\n", spaced, single,
                        reporter.times[spaced] / reporter.times[single]);
    }
    benchmark::Shutdown();
    return 0;
}
