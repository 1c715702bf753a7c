#pragma once
// Fonts for a Qt application: font files are activated through Qt's font database,
// which registers them with fontconfig as well, so that the PostScript-name lookup
// finds them and Qt draws with them.
#include <QFont>
#include <optional>
#include <string>

#include "platform/Fonts.h"

namespace platform {

// Installs the Qt font provider. Call once, after the QGuiApplication exists and
// before any font file is activated.
void InstallQtFontProvider();

// Font sizes. The program sizes its fonts as it sizes its windows: one point of a font
// size is one logical pixel (macOS points), so a 16-point line fits a strip laid out
// for it. Qt's own points follow the screen's dpi (16 pt is 21.3 px at 96 dpi), so
// every size goes to a QFont through SetFontPoints, as a pixel size, and is read
// back through FontPoints.
//
// The pixel size a font of size points gets: the nearest whole pixel (QFont takes whole
// pixel sizes; the menu's and the stored sizes are whole numbers anyway), at least 1
// and at most kLargestFontPixels, so that any stored number gives a font Qt can draw.
inline constexpr int kLargestFontPixels = 0xffff;
int FontPixelsForPoints(double size);
// Sets font to size points; a size of 0 or less (or NaN) changes nothing.
void SetFontPoints(QFont& font, double size);
// The size of font in points: its pixel size, or for a font sized in Qt's points, the
// pixel size Qt draws it at.
double FontPoints(const QFont& font);

// The Qt font a descriptor names, at its point size.
QFont ToQFont(const FontDescriptor& descriptor);

// The installed face nearest to a macOS Japanese font that this system lacks, at size:
// Noto Sans CJK JP for the Gothic faces, Noto Serif CJK JP for the Mincho faces, in a
// medium weight for a medium face when one is installed. nullopt for any other name,
// or when the nearest face is not installed either.
std::optional<QFont> NearestInstalledFace(const std::string& postScriptName, double size);

}  // namespace platform
