#pragma once

#include <QString>

#include <array>

namespace tessaro {

// The colours of one theme, each written "#RRGGBB" in upper case. colors[0] fills the style-sheet
// template's placeholder %1, colors[23] fills %24.
struct ThemePalette {
    static constexpr int kColorCount = 24;
    std::array<QString, kColorCount> colors;
};

// The two palettes, each built on first use and kept until exit.
const ThemePalette &lightThemePalette();
const ThemePalette &darkThemePalette();

// The application style sheet: the program's template (a resource) with every placeholder %1..%24
// replaced by the palette's colour. Without the template resource the text is empty, which leaves
// the application in Qt's own look.
QString buildStyleSheet(const ThemePalette &palette);

// Restyles the whole application for `AppSettings::instance().theme`: 1 is dark; 2 follows the
// desktop's light or dark preference, read without waiting long and light whenever it cannot be
// read; everything else is light. While the theme is 2, later changes of that preference restyle
// the application again by themselves. Main thread only; does nothing without a QApplication.
void applyTheme();

} // namespace tessaro
