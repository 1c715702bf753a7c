#pragma once
// Fonts for a Qt application: font files are activated through Qt's font database,
// which registers them with fontconfig as well, so that the PostScript-name lookup
// finds them and Qt draws with them.
#include <QFont>

#include "platform/Fonts.h"

namespace platform {

// Installs the Qt font provider. Call once, after the QGuiApplication exists and
// before any font file is activated.
void InstallQtFontProvider();

// The Qt font a descriptor names, at its point size.
QFont ToQFont(const FontDescriptor& descriptor);

}  // namespace platform
