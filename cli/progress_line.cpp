#include "progress_line.h"

#include "document_pipeline.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int kBarCells = 16;
constexpr int kShortestName = 8;
const QString kEllipsis = QStringLiteral("...");

int columnsOf(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || c == 0x200B)
        return 0;
    // The East Asian wide and full-width blocks: Hangul Jamo, CJK radicals to Yi, Hangul
    // syllables, compatibility ideographs, vertical and full-width forms, the supplementary
    // ideographs and the emoji pictographs.
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The longest start of `text` that takes at most `columns`, never splitting a surrogate pair.
QString leftColumns(const QString &text, int columns)
{
    int used = 0;
    qsizetype end = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        used += columnsOf(c);
        if (used > columns)
            break;
        end += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return text.left(end);
}

// The longest end of `text` that takes at most `columns`.
QString rightColumns(const QString &text, int columns)
{
    const QList<uint> ucs4 = QStringView(text).toUcs4();
    int used = 0;
    qsizetype length = 0;
    for (auto it = ucs4.crbegin(); it != ucs4.crend(); ++it) {
        used += columnsOf(*it);
        if (used > columns)
            break;
        length += QChar::requiresSurrogates(*it) ? 2 : 1;
    }
    return text.right(length);
}

QString bar(int done, int total)
{
    const int filled = total > 0 ? int(qint64(std::clamp(done, 0, total)) * kBarCells / total) : 0;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(kBarCells - filled, QLatin1Char('-')) +
           QLatin1Char(']');
}

// Keeps the start and the end of a long name (the end holds the suffix), "..." between.
QString shortenedName(const QString &name, int columns)
{
    if (terminalColumns(name) <= columns)
        return name;
    if (columns <= int(kEllipsis.size()))
        return leftColumns(name, std::max(columns, 0));
    const int kept = columns - int(kEllipsis.size());
    const int tail = kept / 2;
    return leftColumns(name, kept - tail) + kEllipsis + rightColumns(name, tail);
}

// Control characters in a file name would move the cursor; they show as '?'.
QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

} // namespace

int terminalColumns(const QString &text)
{
    int columns = 0;
    for (const char32_t c : QStringView(text).toUcs4())
        columns += columnsOf(c);
    return columns;
}

QString formatDuration(qint64 milliseconds)
{
    if (milliseconds < 0)
        return QStringLiteral("--:--");
    const qint64 seconds = (milliseconds + 500) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
}

QString formatProgressLine(const PipelineProgress &progress, int width)
{
    const QString file = QStringLiteral("file %1/%2").arg(progress.file + 1).arg(progress.files);
    QStringList after;
    if (progress.pages > 0) {
        after << bar(progress.page - 1, progress.pages) +
                     QStringLiteral(" page %1/%2%3")
                         .arg(progress.page)
                         .arg(progress.pages)
                         .arg(progress.recognising ? QStringLiteral(" OCR") : QString());
    } else if (progress.blocks > 0) {
        after << bar(progress.block, progress.blocks) +
                     QStringLiteral(" block %1/%2").arg(progress.block).arg(progress.blocks);
    } else {
        after << QStringLiteral("reading");
    }
    after << QStringLiteral("ETA %1").arg(formatDuration(progress.remainingMs));
    if (progress.tokensPerSecond > 0)
        after << QStringLiteral("%1 tok/s").arg(progress.tokensPerSecond, 0, 'f', 1);
    const QString tail = after.join(QStringLiteral("  "));

    // The name gives way first, down to a few columns; then the end of the line is cut.
    const QString name = printable(progress.fileName);
    const int room = width - int(file.size()) - int(tail.size()) - 3;
    const QString shown = shortenedName(name, std::max(room, std::min(terminalColumns(name), kShortestName)));
    const QString line = shown.isEmpty() ? file + QStringLiteral("  ") + tail
                                         : file + QLatin1Char(' ') + shown + QStringLiteral("  ") + tail;
    return leftColumns(line, std::max(width, 0));
}

} // namespace tessaro
