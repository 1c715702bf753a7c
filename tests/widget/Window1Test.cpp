// The editor strip as built: its design, resizing, painting in both appearances, the
// picture's looks and the click that closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <QTextLayout>
#include <memory>

#include "app/Pictures.h"
#include "app/Window1.h"
#include "platform/qt/Appearance.h"

namespace {

// Forces the appearance for one test.
class Appearance {
  public:
    // Keeps what SetDarkModeForTesting returns and hands it back in the destructor, so the
    // appearance forced for one test does not outlast it.
    explicit Appearance(bool dark) : previous_(platform::SetDarkModeForTesting(dark)) {}
    ~Appearance() { platform::SetDarkModeForTesting(previous_); }
    // Changes the forced appearance without touching previous_, so the destructor still restores
    // the value from before construction.
    void Set(bool dark) { platform::SetDarkModeForTesting(dark); }

  private:
    std::optional<bool> previous_;
};

// Drops the alpha byte so pixels compare with 0xRRGGBB constants: 0xFFD0D0D0 gives 0xD0D0D0.
QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

class Window1Test : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<Window1>();
        // Several tests compare the canvas's Backdrop with IconSetting; with no icon found, those
        // comparisons would prove nothing.
        ASSERT_NE(IconSetting(), nullptr) << "the bundle's icons were not found";
    }
    void ShowIt() {
        window->show();
        // Tests of the band, painting or clicks call this first; IsBuiltAsDesigned and the first
        // resize in CannotBeMadeSmallerThanItsMinimum check the window before it is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void Activate(bool active) {
        // sendEvent delivers the event directly, so the window's handler has run before Activate
        // returns.
        QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
        QApplication::sendEvent(window.get(), &event);
    }
    // Converted to RGB32 so pixel() gives comparable values whatever format the grab has.
    QImage Grab() { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<Window1> window;
};

TEST_F(Window1Test, IsBuiltAsDesigned) {
    // Before showing, the size is the content alone; once shown, the 30-point band is added (68 =
    // 38 + 30).
    EXPECT_EQ(window->size(), QSize(600, 38));
    EXPECT_EQ(window->minimumSize(), QSize(200, 38));
    EXPECT_EQ(window->maximumSize(), QSize(32000, 32000));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_TRUE(window->Resizeable());

    // In content coordinates the text area starts 30 above the content, in the band; 67 rows run
    // from -30 to 36.
    EXPECT_EQ(window->TextArea1()->geometry(), QRect(28, -30, 572, 67));
    EXPECT_EQ(window->Canvas1()->geometry(), QRect(10, 2, 15, 20));
    ASSERT_NE(window->MyToolbar1(), nullptr);
    EXPECT_TRUE(window->MyToolbar1()->findChildren<QWidget*>().isEmpty());
    // The toolbar exists but has no children and no size, so it takes no room from the content.
    EXPECT_EQ(window->MyToolbar1()->size(), QSize(0, 0));

    EXPECT_EQ(window->TextArea1()->Text(), QString());
    EXPECT_EQ(window->Canvas1()->Backdrop(), IconSetting());
}

TEST_F(Window1Test, OpensWithTheBandAboveTheContentAndTheWholeTextAreaInIt) {
    ShowIt();
    ASSERT_EQ(window->TitleBarBand(), 30);
    EXPECT_EQ(window->Height(), 38);
    EXPECT_EQ(window->height(), 68);
    EXPECT_EQ(window->ContentGeometry().top(), window->geometry().top() + 30);
    // The text area's first 30 points fill the band: it starts at the window's top.
    const int width = int(window->Width()) - 28;
    // Shown, the widget's coordinates start at the band: -30 + 30 = 0, and a 600-wide window gives
    // 600 - 28 = 572.
    EXPECT_EQ(window->TextArea1()->geometry(), QRect(28, 0, width, 67));
    EXPECT_EQ(window->TextArea1()->viewport()->geometry(), QRect(0, 0, width, 67));
    EXPECT_EQ(window->Canvas1()->geometry(), QRect(10, 32, 15, 20));
}

TEST_F(Window1Test, ResizingFollowsAllFourEdgesAndLeavesThePicture) {
    struct Case {
        QSize window;
        QRect textArea;
    };
    // The text area's width is the window's minus 28 and its height the window's plus 29: 800x60
    // gives 772x89, 200x38 gives 172x67.
    const Case cases[] = {
        {{800, 60}, {28, -30, 772, 89}},
        {{200, 38}, {28, -30, 172, 67}},
        {{600, 120}, {28, -30, 572, 149}},
        {{600, 38}, {28, -30, 572, 67}},
    };
    ShowIt();
    for (const Case& c : cases) {
        window->SetWidth(c.window.width());
        window->SetHeight(c.window.height());
        // Expected rects are in content coordinates, as in IsBuiltAsDesigned, and go through
        // ToWidget before comparing with widget geometry.
        EXPECT_EQ(window->TextArea1()->geometry(), window->ToWidget(c.textArea))
            << c.window.width() << "x" << c.window.height();
        // The same canvas rect for every size: the picture stays at the top left.
        EXPECT_EQ(window->Canvas1()->geometry(), window->ToWidget(QRect(10, 2, 15, 20)));
    }
}

TEST_F(Window1Test, CannotBeMadeSmallerThanItsMinimum) {
    // Hidden, a too-small resize is raised to the 200x38 minimum; shown, the band raises the
    // height to 68.
    window->resize(100, 10);
    EXPECT_EQ(window->size(), QSize(200, 38));
    ShowIt();
    window->resize(100, 10);
    EXPECT_EQ(window->size(), QSize(200, 68)) << "the band comes on top of the minimum";
    // SetWidth and SetHeight take content sizes, so they clamp to 200 and 38, not 68.
    window->SetWidth(150);
    window->SetHeight(20);
    EXPECT_EQ(window->Width(), 200);
    EXPECT_EQ(window->Height(), 38);
}

TEST_F(Window1Test, PaintsBothAppearancesAndFollowsAChange) {
    struct Look {
        bool dark;
        QRgb fill, separator, base, text;
    };
    // The third look repeats the first, so a change back from dark must repaint as light.
    const Look looks[] = {
        {false, 0xFFFFFF, 0xD0D0D0, 0xFFFFFF, 0x000000},
        {true, 0x000000, 0x000000, 0x000000, 0xFFFFFF},
        {false, 0xFFFFFF, 0xD0D0D0, 0xFFFFFF, 0x000000},
    };
    Appearance appearance(false);
    ShowIt();
    const QRgb platformBackground = window->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    // The platform background must be neither black nor white, so it cannot be mistaken for either
    // look's fill.
    ASSERT_NE(platformBackground, 0x000000u);
    ASSERT_NE(platformBackground, 0xFFFFFFu);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.dark ? "dark" : "light");
        appearance.Set(look.dark);
        const QImage image = Grab();  // each grab paints anew
        // The paint covers band and content: the separator runs the window's height.
        for (int y : {0, 18, 37, 67}) EXPECT_EQ(Pixel(image, 27, y), look.separator) << "y " << y;
        // Left of the separator the platform's background is left alone.
        EXPECT_EQ(Pixel(image, 26, 30), platformBackground);
        // (2, 5) lies in the band left of the canvas, which starts at x 10, so the band is checked
        // as well as the content.
        EXPECT_EQ(Pixel(image, 2, 5), platformBackground);
        // The text area covers band and content right of the separator.
        EXPECT_EQ(Pixel(image, 400, 2), look.base);
        // The last column and the text area's last row (rows 0 to 66 after showing).
        EXPECT_EQ(Pixel(image, 599, 66), look.base);
        // Under the text area, the fill.
        window->TextArea1()->hide();
        const QImage background = Grab();
        window->TextArea1()->show();
        EXPECT_EQ(Pixel(background, 28, 0), look.fill);
        // Row 67 is below the text area's 67 rows, so the fill also covers the window's bottom
        // row.
        EXPECT_EQ(Pixel(background, 599, 67), look.fill);
        EXPECT_EQ(window->TextArea1()->TextColor().rgb() & 0xFFFFFF, look.text);
        EXPECT_EQ(window->TextArea1()->BackgroundColor().rgb() & 0xFFFFFF, look.base);
    }
}

TEST_F(Window1Test, MarksAreInThePinkOfTheAppearanceAndFollowAChange) {
    // Counted where a mark's pixel is its colour exactly (its fully covered pixels).
    auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += Pixel(image, x, y) == colour;
        return n;
    };
    // The light and dark pinks as RGB without alpha, to compare with Pixel.
    const QRgb lightPink = qRgb(255, 45, 85) & 0xFFFFFF;
    const QRgb darkPink = qRgb(255, 55, 95) & 0xFFFFFF;
    for (bool darkAtOpening : {false, true}) {
        SCOPED_TRACE(darkAtOpening ? "opened dark" : "opened light");
        Appearance appearance(darkAtOpening);
        // A new window in each round, so its layout's text colour is set from the appearance
        // forced at opening.
        window = std::make_unique<Window1>();
        ShowIt();
        const auto& layout = window->TextArea1()->layoutManager();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->textColor(),
                  darkAtOpening ? platform::kSystemPinkDark : platform::kSystemPink);
        // qWaitFor polls until the layout shows invisible characters; no marks are drawn before
        // that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return layout->showInvisibleCharacters(); }));
        // Ideographic spaces and a tab, both given a mapping by removeInvisiblesMappingDefault, so
        // the only pink is the marks.
        window->TextArea1()->SetText(QStringLiteral("\u3000\u3000\t\u3000"));
        // Opening appearance, the other, then back, so each direction of change is checked.
        for (bool dark : {darkAtOpening, !darkAtOpening, darkAtOpening}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            appearance.Set(dark);
            const QImage image = Grab();
            // Antialiased edges blend with the background and are not counted, so more than 5
            // counts only fully covered pixels.
            EXPECT_GT(count(image, dark ? darkPink : lightPink), 5);
            // None of the other pink: nothing of the previous appearance stays after the repaint.
            EXPECT_EQ(count(image, dark ? lightPink : darkPink), 0);
        }
    }
}

TEST_F(Window1Test, PictureFollowsActivationAtOnce) {
    Appearance appearance(false);
    ShowIt();
    // Activation events repaint immediately: no event processing between event and check.
    Activate(true);
    EXPECT_EQ(window->Canvas1()->Backdrop(), IconSetting());
    Activate(false);
    // Inactive, the picture is IconSettingBack in either appearance; only the active one depends
    // on dark mode.
    EXPECT_EQ(window->Canvas1()->Backdrop(), IconSettingBack());
    appearance.Set(true);
    Activate(true);
    EXPECT_EQ(window->Canvas1()->Backdrop(), IconSettingDarkMode());
    Activate(false);
    EXPECT_EQ(window->Canvas1()->Backdrop(), IconSettingBack());
}

TEST_F(Window1Test, ThreeLooksDrawDifferently) {
    // The picture shown is really drawn: the gear's centre ring differs per look.
    Appearance appearance(false);
    ShowIt();
    auto ringPixel = [&] {
        const QImage image =
            window->Canvas1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Half-way between the hole and the teeth.
        return Pixel(image, 7 + 3, 10);
    };
    Activate(true);
    const QRgb light = ringPixel();
    Activate(false);
    const QRgb back = ringPixel();
    appearance.Set(true);
    Activate(true);
    const QRgb dark = ringPixel();
    // Grey levels rise from active light to inactive to active dark, so all three differ.
    EXPECT_LT(qGray(light), qGray(back));
    EXPECT_LT(qGray(back), qGray(dark));
}

TEST_F(Window1Test, AClickAnywhereOnThePictureClosesTheWindow) {
    // The first, middle and last pixels of the 15x20 canvas.
    for (QPoint at : {QPoint(0, 0), QPoint(7, 10), QPoint(14, 19)}) {
        // A new window for each point, because each click closes the one before.
        window = std::make_unique<Window1>();
        ShowIt();
        int areaClosings = 0;
        int closedSignals = 0;
        window->TextArea1()->Closing = [&](platform::DesktopTextArea&) { ++areaClosings; };
        QObject::connect(window.get(), &platform::QtWindow::Closed, [&] { ++closedSignals; });
        QTest::mouseClick(window->Canvas1(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(window->isVisible()) << at.x() << "," << at.y();
        // Exactly one Closing call and one Closed signal: the close through the canvas runs each
        // once.
        EXPECT_EQ(areaClosings, 1);
        EXPECT_EQ(closedSignals, 1);
    }
}

TEST_F(Window1Test, AClickBesideThePictureDoesNotClose) {
    ShowIt();
    // Left of the canvas, which starts at x 10, and of the separator at x 27.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 30));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Window1Test, OpeningLeavesAnEmptyTextWithoutKerningOrLigatures) {
    ShowIt();
    platform::DesktopTextArea& area = *window->TextArea1();
    EXPECT_EQ(area.Text(), QString());
    // The empty text leaves no undo step behind.
    EXPECT_FALSE(area.document()->isUndoAvailable());

    auto glyphs = [](const QFont& font, const QString& text) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int count = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) count += int(run.glyphIndexes().size());
        return count;
    };
    auto advance = [](const QFont& font, const QString& text) {
        return QFontMetricsF(font).horizontalAdvance(text);
    };

    // The same family with Qt's defaults ligates and kerns; the area's font must not.
    QFont shaped = area.font();
    shaped.setKerning(true);
    shaped.setLetterSpacing(QFont::PercentageSpacing, 0);
    // The pixel size is read before the font is rebuilt from its family, so the reference matches
    // the area's size.
    const int pixels = QFontInfo(shaped).pixelSize();
    shaped = QFont(shaped.family());
    shaped.setPixelSize(pixels);
    // Asserted so the test stops on a family with no ligature or kerning pair, where the area's
    // checks would prove nothing.
    ASSERT_EQ(glyphs(shaped, "ffi"), 1) << shaped.family().toStdString() << " has no ffi ligature";
    ASSERT_NE(advance(shaped, "AV"), advance(shaped, "A") + advance(shaped, "V"));

    // Three glyphs for three letters: no ligature was formed.
    EXPECT_EQ(glyphs(area.font(), "ffi"), 3);
    EXPECT_DOUBLE_EQ(advance(area.font(), "AV"),
                     advance(area.font(), "A") + advance(area.font(), "V"));
    // And no letter is spread apart.
    EXPECT_DOUBLE_EQ(advance(area.font(), "W"), advance(shaped, "W"));
}

}  // namespace
