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

// The Qt font a descriptor names, at its point size.
QFont ToQFont(const FontDescriptor& descriptor);

// The installed face nearest to a macOS Japanese font that this system lacks, at size:
// Noto Sans CJK JP for the Gothic faces, Noto Serif CJK JP for the Mincho faces, in a
// medium weight for a medium face when one is installed. nullopt for any other name,
// or when the nearest face is not installed either.
std::optional<QFont> NearestInstalledFace(const std::string& postScriptName, double size);

}  // namespace platform
