#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tessaro::test {

// Screenshot-like text images for OCR tests and benchmarks, drawn with QPainter in the fonts the
// setup installs, together with the text they show. Needs a QGuiApplication.

enum class OcrScript { English, Chinese };

struct OcrRenderStyle {
    OcrScript script = OcrScript::English;
    int pixelSize = 15;  // screen text is 13-16 px high
    QColor foreground = QColor(0x20, 0x20, 0x20);
    QColor background = QColor(0xfa, 0xfa, 0xfa);
};

struct RenderedText {
    QImage image;
    QStringList lines;  // what the image shows, top to bottom
    QString truth() const { return lines.join(QLatin1Char('\n')); }
};

QString ocrFontFamily(OcrScript script);

// Sample sentences of screen text in each script; every character is one the PP-OCRv4 table knows.
QStringList ocrSampleSentences(OcrScript script);

// Lines built from the sample sentences (starting at sentence `firstSentence`), each as long as fits
// into `maxWidth` pixels in the style's font.
QStringList ocrLinesToWidth(const OcrRenderStyle &style, int count, int maxWidth, int firstSentence = 0);

// One tight line image: the text with a margin of about half the text height around it.
QImage renderOcrLine(const QString &text, const OcrRenderStyle &style);

// A canvas of `canvas` size with the lines left-aligned one below the other from (margin, margin),
// as a document or chat window would show them. Lines that do not fit are left out of the image and
// of the returned lines.
RenderedText renderOcrScreen(const QStringList &lines, const OcrRenderStyle &style, const QSize &canvas,
                             int margin = 40, double lineSpacing = 2.0);

// Character error rate: edit distance between the normalised texts divided by the length of the
// normalised truth. Normalising collapses every run of white space to one space and drops white
// space next to a CJK character (Chinese writes no spaces between words). With `ignoreSpaces` every
// space goes, which separates misread characters from lost word gaps (the PP-OCRv4 recogniser is
// trained on Chinese and often drops the spaces between English words).
double characterErrorRate(const QString &truth, const QString &hypothesis, bool ignoreSpaces = false);
QString normaliseOcrText(const QString &text, bool ignoreSpaces = false);

}  // namespace tessaro::test
