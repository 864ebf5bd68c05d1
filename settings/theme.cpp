#include "theme.h"

#include "app_settings.h"
#include "system_color_scheme.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

namespace tessaro {

namespace {

constexpr int kDarkTheme = 1;
constexpr int kFollowSystemTheme = 2;

const QString kTemplatePath = QStringLiteral(":/assets/tessaro.qss");

ThemePalette makePalette(const std::array<const char *, ThemePalette::kColorCount> &colors)
{
    ThemePalette palette;
    for (int i = 0; i < ThemePalette::kColorCount; ++i)
        palette.colors[i] = QString::fromLatin1(colors[i]);
    return palette;
}

const QString &styleSheetTemplate()
{
    static const QString text = [] {
        QFile file(kTemplatePath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

const ThemePalette &paletteFor(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? darkThemePalette() : lightThemePalette();
}

void setApplicationStyleSheet(const ThemePalette &palette)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const QString sheet = buildStyleSheet(palette);
    // A new sheet repolishes every widget, and the window applies the theme again on palette
    // changes: an unchanged sheet is left alone, so that repeating a call costs nothing.
    if (app->styleSheet() != sheet)
        app->setStyleSheet(sheet);
}

// The colour of placeholder %`slot` (1..24).
QColor slotColor(const ThemePalette &palette, int slot)
{
    return QColor(palette.colors[slot - 1]);
}

// What the sheet has no rule for (tables and their headers, spin boxes, progress bars, scroll bars,
// message and about boxes, their links, the shading of the line under the source editor) is drawn
// by the style from the application palette, which is light by default: in dark it is built from
// the same colours as the sheet.
QPalette darkWidgetPalette()
{
    const ThemePalette &colors = darkThemePalette();
    const auto c = [&colors](int slot) { return slotColor(colors, slot); };
    QPalette palette(c(5), c(1));
    palette.setColor(QPalette::WindowText, c(8));
    palette.setColor(QPalette::Base, c(18));
    palette.setColor(QPalette::AlternateBase, c(5));
    palette.setColor(QPalette::Text, c(19));
    palette.setColor(QPalette::Button, c(5));
    palette.setColor(QPalette::ButtonText, c(8));
    palette.setColor(QPalette::BrightText, QColor(Qt::white));
    palette.setColor(QPalette::PlaceholderText, c(9));
    palette.setColor(QPalette::ToolTipBase, c(5));
    palette.setColor(QPalette::ToolTipText, c(8));
    palette.setColor(QPalette::Highlight, c(15));
    palette.setColor(QPalette::HighlightedText, c(19));
    palette.setColor(QPalette::Link, c(7));
    palette.setColor(QPalette::LinkVisited, c(22));
    // The bevel roles: a sunken line or frame is drawn in Dark over Light, both close to the
    // window colour here instead of black over white.
    palette.setColor(QPalette::Light, c(17));
    palette.setColor(QPalette::Midlight, c(16));
    palette.setColor(QPalette::Mid, c(6));
    palette.setColor(QPalette::Dark, c(2));
    palette.setColor(QPalette::Shadow, QColor(Qt::black));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c(10));
    palette.setColor(QPalette::Disabled, QPalette::Base, c(1));
    palette.setColor(QPalette::Disabled, QPalette::Button, c(1));
    return palette;
}

void setApplicationPalette(ColorScheme scheme)
{
    // Set only when it changes: each set sends every widget a palette change, and the window
    // applies the theme again on those.
    static bool darkSet = false;
    if (scheme == ColorScheme::Dark) {
        const QPalette palette = darkWidgetPalette();
        if (!darkSet || QApplication::palette() != palette)
            QApplication::setPalette(palette);
        darkSet = true;
    } else if (darkSet) {
        // An empty palette gives the style's own light one back.
        QApplication::setPalette(QPalette());
        darkSet = false;
    }
}

void applyScheme(ColorScheme scheme)
{
    setApplicationPalette(scheme);
    setApplicationStyleSheet(paletteFor(scheme));
}

void onSystemColorSchemeChanged(ColorScheme scheme)
{
    // The desktop's choice counts only while the user follows it.
    if (AppSettings::instance().theme == kFollowSystemTheme)
        applyScheme(scheme);
}

} // namespace

const ThemePalette &lightThemePalette()
{
    static const ThemePalette palette = makePalette({
        "#F4F6F8", "#EEF1F4", "#E0E5EA", "#F7F9FB", "#FFFFFF", "#D5DEE4", "#0B3D4A", "#15252B",
        "#6B7C85", "#3D4F56", "#3D5A4C", "#EEF5F1", "#C0392B", "#27AE60", "#D9EBEF", "#E4EAEE",
        "#E2E8ED", "#FFFFFF", "#15252B", "#F0F5F6", "#E4EEF0", "#125566", "#FFFFFF", "#E0E5EA",
    });
    return palette;
}

const ThemePalette &darkThemePalette()
{
    static const ThemePalette palette = makePalette({
        "#1E2429", "#181D21", "#2A323A", "#1E2429", "#242C33", "#33404A", "#4FA8B8", "#E6EDF3",
        "#9FB0BA", "#6E7F8A", "#7CC4A8", "#1F2D28", "#E07070", "#4FB880", "#234B55", "#2C363F",
        "#33404A", "#1A2026", "#E6EDF3", "#2C363F", "#33404A", "#5FC0D0", "#242C33", "#33404A",
    });
    return palette;
}

QString buildStyleSheet(const ThemePalette &palette)
{
    QString sheet = styleSheetTemplate();
    // From %24 down: "%1" is also the start of "%10".."%19", which must be filled first.
    for (int slot = ThemePalette::kColorCount; slot >= 1; --slot)
        sheet.replace(QLatin1Char('%') + QString::number(slot), palette.colors[slot - 1]);
    return sheet;
}

void applyTheme()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const int theme = AppSettings::instance().theme;
    ColorScheme scheme = theme == kDarkTheme ? ColorScheme::Dark : ColorScheme::Light;
    if (theme == kFollowSystemTheme) {
        // Following starts before the read, so that a change in between is not lost.
        followSystemColorScheme(&onSystemColorSchemeChanged);
        scheme = readSystemColorScheme();
    }
    applyScheme(scheme);
}

} // namespace tessaro
