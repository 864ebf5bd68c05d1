#include "pdf_pages.h"
#include "block_text.h"
#include "pdf_render_size.h"
#include "reader_errors.h"

#include <QFileInfo>
#include <QPdfSelection>
#include <QRectF>

#include <algorithm>

namespace tessaro {

namespace {

QString loadErrorMessage(QPdfDocument::Error code)
{
    switch (code) {
    case QPdfDocument::Error::FileNotFound:
        return reader::pdfNotFoundText();
    case QPdfDocument::Error::InvalidFileFormat:
        return reader::notAPdfText();
    case QPdfDocument::Error::IncorrectPassword:
        return reader::pdfPasswordText();
    default:
        return reader::cannotOpenPdfText();
    }
}

// A gap between two lines of more than this share of the taller line's height is a paragraph
// break. Lines of one paragraph sit closer (leading is a fraction of the height); a blank line, or
// the space Word puts after a paragraph, is about a line's height or more.
constexpr qreal kParagraphGap = 0.8;

struct PageLine {
    QString text;
    QRectF box;
};

bool startsParagraph(const PageLine &previous, const PageLine &line)
{
    if (previous.box.isEmpty() || line.box.isEmpty())
        return false;
    const qreal gap = line.box.top() - previous.box.bottom();
    const qreal height = std::max(previous.box.height(), line.box.height());
    // A line above the previous one is a new column or a text box: a paragraph of its own.
    return gap > kParagraphGap * height || line.box.bottom() < previous.box.top();
}

} // namespace

bool reportPdfProgress(const PdfReadOptions &options, int index, int total, const QString &stage)
{
    return !options.progress || options.progress(index, total, stage);
}

bool PdfPages::load(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        reader::setError(error, reader::fileMissingText());
        return false;
    }
    return checkLoaded(m_document.load(path), error);
}

bool PdfPages::load(const QByteArray &bytes, QString *error)
{
    m_buffer.setData(bytes);
    if (!m_buffer.open(QIODevice::ReadOnly)) {
        reader::setError(error, reader::cannotOpenPdfText());
        return false;
    }
    // With the whole document at hand the load is over when the call returns, as from a file.
    m_document.load(&m_buffer);
    return checkLoaded(m_document.error(), error);
}

bool PdfPages::checkLoaded(QPdfDocument::Error loadError, QString *error) const
{
    if (loadError != QPdfDocument::Error::None) {
        reader::setError(error, loadErrorMessage(loadError));
        return false;
    }
    if (m_document.pageCount() <= 0) {
        reader::setError(error, reader::noPdfPagesText());
        return false;
    }
    return true;
}

QString PdfPages::pageText(int page) const
{
    const QPdfSelection selection = m_document.getAllText(page);
    return selection.isValid() ? selection.text() : QString();
}

// Qt PDF hands over a page's lines without the empty lines between paragraphs, so the breaks are
// found from where the lines sit: each line's box comes from a selection of its characters (the
// page text's indices are the text page's character indices). pdftotext groups lines alike but
// more coarsely: lines one blank line apart stay in one of its blocks; it separates paragraphs two
// blank lines apart, as does this.
QStringList PdfPages::pageParagraphs(int page) const
{
    const QString text = pageText(page);
    QList<PageLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            continue;
        PageLine line{text.mid(start, i - start), QRectF()};
        if (!line.text.trimmed().isEmpty())
            line.box = m_document.getSelectionAtIndex(page, int(start), int(i - start)).boundingRectangle();
        lines.append(line);
        if (i + 1 < text.size() && text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }

    QStringList paragraphs;
    QStringList current;
    const auto flush = [&] {
        const QString joined = joinWrappedLines(current);
        if (!joined.isEmpty())
            paragraphs.append(joined);
        current.clear();
    };
    const PageLine *previous = nullptr;
    for (const PageLine &line : lines) {
        if (line.text.trimmed().isEmpty()) {
            flush();
            previous = nullptr;
            continue;
        }
        if (previous && startsParagraph(*previous, line))
            flush();
        current.append(line.text);
        previous = &line;
    }
    flush();
    return paragraphs;
}

QString PdfPages::recognisePage(int page, const PdfReadOptions &options) const
{
    const QImage image = m_document.render(page, ocrRenderSize(m_document.pagePointSize(page), options.renderDpi));
    if (image.isNull() || !options.ocr)
        return QString();
    // A page the recogniser fails on contributes nothing; the read goes on with the next page.
    QString pageError;
    return options.ocr(image, &pageError).trimmed();
}

} // namespace tessaro
