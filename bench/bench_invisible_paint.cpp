// Painting a text of 10,000 characters, a third of them invisible characters, with the
// substitute glyphs shown against the same paint with them switched off. Prints the
// ratio of the two; the goal is at most 1.5 for the paints that follow the first one
// after a layout.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/SampleText.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/SubstituteGlyphOverlay.h"
#include "tests/fakes/OverlaidTextEdit.h"
#include "tests/fakes/TempBundle.h"
#include "text/Invisible.h"
#include "text/NSFont.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
    TempBundle bundle;
    std::shared_ptr<platform::SubstituteGlyphLayout> layout;
    OverlaidTextEdit edit;
    QImage image;

    Scene() {
        const fs::path built = fs::read_symlink("/proc/self/exe").parent_path().parent_path() /
                               "Sorvane.app/Contents/Resources";
        for (const char* name : {"DefaultInvisibleCharMapping.txt", "Wispglyph2-R.otf"})
            fs::copy_file(built / name, bundle.resources() / name);
        platform::InstallQtFontProvider();
        Invisible::makeMappingDictionary();
        Invisible::FontActivateLocal("Wispglyph2-R");
        layout = Invisible::makeNewNSLayoutManager();
        layout->setFont(NSFont::getNSFont("Wispglyph2-R", 10));
        layout->setTextColor(platform::kSystemPink);

        QFont font("DejaVu Sans");
        font.setPointSize(10);
        edit.setFont(font);
        edit.setCursorWidth(0);
        edit.resize(2000, 1400);
        edit.overlay = std::make_shared<platform::SubstituteGlyphOverlay>(layout);
        edit.setPlainText(SampleText());
        edit.show();
        QApplication::processEvents();
        image = QImage(edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);

        QTextCursor end(edit.document());
        end.movePosition(QTextCursor::End);
        if (!edit.viewport()->rect().contains(edit.cursorRect(end)))
            std::fprintf(stderr,
                         "warning: the text does not fit the view; fewer characters are painted\n");
    }

    void paint() { edit.viewport()->render(&image); }
};

// Made after the application object and gone before it.
std::unique_ptr<Scene> scene_;

Scene& TheScene() {
    if (!scene_) scene_ = std::make_unique<Scene>();
    return *scene_;
}

void BM_PaintShowOff(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.layout->setShowInvisibleCharacters(false);
    for (auto _ : state) scene.paint();
}

void BM_PaintShowOn(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.layout->setShowInvisibleCharacters(true);
    for (auto _ : state) scene.paint();
}

// Right after a change of the glyph layout (its font or colour): the substitutes are
// made anew, the places of the characters are kept.
void BM_PaintShowOnAfterChange(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.layout->setShowInvisibleCharacters(true);
    for (auto _ : state) {
        scene.layout->setTextColor(scene.layout->textColor());
        scene.paint();
    }
}

// The first paint of a new painter, when every place is found anew (as after a new
// text font or width, which also lays the text out anew).
void BM_PaintShowOnFirst(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.layout->setShowInvisibleCharacters(true);
    for (auto _ : state) {
        scene.edit.overlay = std::make_shared<platform::SubstituteGlyphOverlay>(scene.layout);
        scene.paint();
    }
}

BENCHMARK(BM_PaintShowOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintShowOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintShowOnAfterChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintShowOnFirst)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Five repetitions unless asked otherwise; the ratios use the best of each.
    InitializeWithRepetitions(argc, argv, 5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    scene_.reset();
    const auto off = reporter.times.find("BM_PaintShowOff");
    if (off != reporter.times.end() && off->second > 0) {
        // The first paint after a new layout happens once per layout; the goal is for
        // the paints that follow.
        const std::pair<const char*, const char*> ratios[] = {
            {"BM_PaintShowOn", "goal: at most 1.5"},
            {"BM_PaintShowOnAfterChange", "goal: at most 1.5"},
            {"BM_PaintShowOnFirst", "once per layout"}};
        for (const auto& [name, note] : ratios) {
            const auto on = reporter.times.find(name);
            if (on == reporter.times.end()) continue;
            std::printf("%s / BM_PaintShowOff: %.2f (%s)\n", name, on->second / off->second, note);
        }
    }
    benchmark::Shutdown();
    return 0;
}
