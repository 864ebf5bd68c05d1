/*
 * Makes text images together with the text they show, and scores what a recogniser read from them.
 * Sample sentences are joined into lines by measured width, the lines are drawn on a tight image
 * or a whole canvas, and characterErrorRate compares the known text with a reading. Measuring and
 * drawing share one font setup, so a line measured to fit also fits when drawn in the same style.
 * No state is kept between calls.
 */
#include "ocr_image_renderer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace tessaro::test {

namespace {

// The size is set in pixels, so the result does not depend on the screen's DPI. With hinting off,
// glyph shapes are not snapped to the pixel grid.
QFont fontFor(const OcrRenderStyle &style)
{
    QFont font(ocrFontFamily(style.script));
    font.setPixelSize(style.pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A coarse lower bound that also takes in CJK punctuation: the full stop U+3002 and the full-width
// comma U+FF0C count, so spaces beside them are dropped too.
bool isCjk(QChar c)
{
    return c.unicode() >= 0x2e80;
}

}  // namespace

QString ocrFontFamily(OcrScript script)
{
    return script == OcrScript::Chinese ? QStringLiteral("Noto Sans CJK SC") : QStringLiteral("DejaVu Sans");
}

QStringList ocrSampleSentences(OcrScript script)
{
    if (script == OcrScript::Chinese) {
        return {
            QStringLiteral("离线翻译让你的文件始终留在这台电脑上。"),
            QStringLiteral("请选择要识别的屏幕区域，然后松开鼠标。"),
            QStringLiteral("历史记录最多保存两千条，可以随时清除。"),
            QStringLiteral("术语表中的译法会优先用于每一次翻译。"),
            QStringLiteral("批量翻译完成后，结果会保存在原文件旁边。"),
            QStringLiteral("模型正在后台加载，请稍后再试。"),
            QStringLiteral("设置已经保存，重新启动后生效。"),
            QStringLiteral("扫描的文档会先经过文字识别，再进行翻译。"),
            QStringLiteral("快捷键可以在设置对话框中修改。"),
            QStringLiteral("今天下午三点在会议室讨论新版本的发布计划。"),
        };
    }
    return {
        QStringLiteral("Offline translation keeps your documents on this computer."),
        QStringLiteral("Select the screen region to read, then release the mouse button."),
        QStringLiteral("History keeps the newest 2000 entries and can be cleared at any time."),
        QStringLiteral("Glossary terms are preferred in every translation."),
        QStringLiteral("When the batch is done, each result is saved beside its source file."),
        QStringLiteral("The model is loading in the background; please try again shortly."),
        QStringLiteral("Settings were saved and take effect after a restart."),
        QStringLiteral("Scanned documents are recognised first and then translated."),
        QStringLiteral("Hotkeys can be changed in the settings dialog."),
        QStringLiteral("The release meeting starts at 3:30 PM in room 204."),
    };
}

// The sentence index runs on from line to line and wraps round: with ten sentences and
// firstSentence 9, the first line opens with the tenth sentence and goes on with the first.
// firstSentence must not be negative, as it is used as an index. A sentence that alone is wider
// than maxWidth still makes a line.
QStringList ocrLinesToWidth(const OcrRenderStyle &style, int count, int maxWidth, int firstSentence)
{
    const QStringList sentences = ocrSampleSentences(style.script);
    const QFontMetrics metrics(fontFor(style));
    const QString separator = style.script == OcrScript::Chinese ? QString() : QStringLiteral(" ");
    QStringList lines;
    int next = firstSentence;
    for (int i = 0; i < count; ++i) {
        QString line = sentences[next++ % sentences.size()];
        // Sentences go on whole while they fit; at least one per line.
        while (true) {
            const QString longer = line + separator + sentences[next % sentences.size()];
            if (metrics.horizontalAdvance(longer) > maxWidth)
                break;
            line = longer;
            ++next;
        }
        lines.append(line);
    }
    return lines;
}

QImage renderOcrLine(const QString &text, const OcrRenderStyle &style)
{
    const QFont font = fontFor(style);
    const QFontMetrics metrics(font);
    // Half the text size but at least 4 pixels: size 15 gives 7, size 6 gives 4.
    const int margin = std::max(4, style.pixelSize / 2);
    QImage image(metrics.horizontalAdvance(text) + 2 * margin, metrics.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(style.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(style.foreground);
    // drawText takes the baseline, not the top of the text, hence the added ascent.
    painter.drawText(margin, margin + metrics.ascent(), text);
    return image;
}

RenderedText renderOcrScreen(const QStringList &lines, const OcrRenderStyle &style, const QSize &canvas, int margin,
                             double lineSpacing)
{
    RenderedText rendered;
    rendered.image = QImage(canvas, QImage::Format_RGB32);
    rendered.image.fill(style.background);
    const QFont font = fontFor(style);
    const QFontMetrics metrics(font);
    QPainter painter(&rendered.image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(style.foreground);
    // Baseline to baseline, cut to whole pixels: a font height of 18 with spacing 2.0 gives 36.
    const int step = int(metrics.height() * lineSpacing);
    int baseline = margin + metrics.ascent();
    for (const QString &line : lines) {
        // The first line that does not fit ends the drawing, so later lines are left out even if
        // they are shorter. The bottom margin is kept free, while on the right a line may run up
        // to the canvas edge.
        if (baseline + metrics.descent() > canvas.height() - margin ||
            margin + metrics.horizontalAdvance(line) > canvas.width())
            break;
        painter.drawText(margin, baseline, line);
        rendered.lines.append(line);
        baseline += step;
    }
    return rendered;
}

// simplified() has already trimmed the ends and left single spaces, so looking at one neighbour on
// each side is enough.
QString normaliseOcrText(const QString &text, bool ignoreSpaces)
{
    const QString simplified = text.simplified();
    QString out;
    out.reserve(simplified.size());
    for (qsizetype i = 0; i < simplified.size(); ++i) {
        const QChar c = simplified[i];
        if (c == QLatin1Char(' ')) {
            const bool cjkBefore = i > 0 && isCjk(simplified[i - 1]);
            const bool cjkAfter = i + 1 < simplified.size() && isCjk(simplified[i + 1]);
            if (ignoreSpaces || cjkBefore || cjkAfter)
                continue;
        }
        out.append(c);
    }
    return out;
}

double characterErrorRate(const QString &truth, const QString &hypothesis, bool ignoreSpaces)
{
    const QString a = normaliseOcrText(truth, ignoreSpaces);
    const QString b = normaliseOcrText(hypothesis, ignoreSpaces);
    if (a.isEmpty())
        return b.isEmpty() ? 0.0 : 1.0;
    // Levenshtein distance over UTF-16 units; every test character lies in the basic plane.
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(size_t(b.size()) + 1);
    // Row zero: making the first j characters of the reading out of nothing takes j insertions.
    for (size_t j = 0; j <= size_t(b.size()); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[size_t(j) - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The cheapest of dropping a character of the truth, inserting one from the reading,
            // or pairing the two, which is free when they match.
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j) - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // After the last swap the finished row is in previous. "cat" read as "cut" gives 1/3; a
    // reading longer than the truth can exceed 1, as "a" read as "abc" gives 2.0.
    return double(previous[size_t(b.size())]) / double(a.size());
}

}  // namespace tessaro::test
