// Batch document translation: the user picks text, Markdown, Word and PDF files, and each one's
// whole text is translated in one synchronous engine call and written beside its source as
// "<name>.translated.txt", with a history row per document and a summary at the end. Everything
// runs on the main thread; the modal progress dialog turns the event loop between files and during
// PDF extraction, which is where Cancel is honoured.
#include "tessaro_window.h"

#include "composite_ocr_engine.h"
#include "document_reader.h"
#include "hy_mt_engine.h"
#include "local_history.h"
#include "message_box.h"
#include "text_checks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStringList>

using namespace tessaro;

namespace {
constexpr int kBatchHistoryKind = 0;
constexpr int kHistoryResultLength = 2000;
constexpr int kListedFailures = 8;
// A text file is read into memory whole and then sent to a model with a 4096-token context; far
// below this size it can no longer fit, so a larger file is refused before it costs the memory.
constexpr qint64 kMaxPlainTextBytes = 64LL * 1024 * 1024;

const QString kOutputSuffix = QStringLiteral(".translated.txt");

enum class PlainTextRead { Ok, CannotOpen, TooLarge };

PlainTextRead readPlainText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return PlainTextRead::CannotOpen;
    if (file.size() > kMaxPlainTextBytes)
        return PlainTextRead::TooLarge;
    // Devices and pipes report no size; the bounded read keeps them under the same cap.
    const QByteArray bytes = file.read(kMaxPlainTextBytes + 1);
    if (bytes.size() > kMaxPlainTextBytes)
        return PlainTextRead::TooLarge;
    *text = QString::fromUtf8(bytes);
    return PlainTextRead::Ok;
}

// Written to a temporary file and renamed over the target only once every byte is on disk, so a
// full disk leaves an earlier translation of the same source as it was.
bool writeTranslation(const QString &path, const QString &translation)
{
    QSaveFile file(path);
    // Unbuffered, because a buffered QFileDevice takes a short write (the disk filled up halfway)
    // for success and would commit a truncated translation; unbuffered, write() returns the short
    // count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = translation.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false; // not committed: the destructor removes the temporary file
    return file.commit();
}

// The history keeps the start of a long translation; the cut never splits a surrogate pair.
QString historyResult(const QString &translation)
{
    int length = qMin(int(translation.size()), kHistoryResultLength);
    if (length < translation.size() && length > 0 && translation.at(length - 1).isHighSurrogate())
        --length;
    return translation.left(length);
}
} // namespace

void Tessaro::onBatchTranslate()
{
    if (!m_engine->isReady()) {
        MessageBox::information(this, tr("Batch Translate"),
                                tr("Please wait for the translation model to finish loading."));
        return;
    }
    const QStringList files =
        MessageBox::openFileNames(this, tr("Select TXT / Markdown / Word / PDF (local translation)"), QString(),
                                  tr("Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;"
                                     "Word (*.docx);;PDF (*.pdf);;All files (*.*)"));
    if (files.isEmpty())
        return;

    QProgressDialog progress(tr("Batch translating…"), tr("Cancel"), 0, int(files.size()), this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    MessageBox::setProgress(progress, 0);

    int succeeded = 0;
    QStringList failures;
    for (int i = 0; i < files.size(); ++i) {
        if (progress.wasCanceled())
            break;
        progress.setLabelText(tr("Translating: %1").arg(QFileInfo(files.at(i)).fileName()));
        MessageBox::setProgress(progress, i);
        QCoreApplication::processEvents();

        QString failure;
        if (translateBatchFile(files.at(i), progress, &failure))
            ++succeeded;
        else
            failures.append(failure);
    }
    MessageBox::setProgress(progress, int(files.size()));

    QString summary = tr("Succeeded %1 / %2 files.\nTranslations written to *.translated.txt next to each source")
                          .arg(succeeded)
                          .arg(files.size());
    if (!failures.isEmpty()) {
        summary += QStringLiteral("\n\n") + tr("Failed:") + QLatin1Char(' ') +
                   failures.mid(0, kListedFailures).join(QLatin1Char('\n'));
    }
    MessageBox::information(this, tr("Batch translation complete"), summary);
}

bool Tessaro::translateBatchFile(const QString &path, QProgressDialog &progress, QString *failure)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString suffix = info.suffix().toLower();

    QString text;
    QString error;
    if (suffix == QLatin1String("docx")) {
        if (!DocumentReader::readDocx(path, &text, &error)) {
            *failure = tr("%1: %2").arg(name, error);
            return false;
        }
    } else if (suffix == QLatin1String("pdf")) {
        PdfReadOptions options;
        // Taken per file: the OCR models may finish loading while the batch runs.
        options.ocrFallback = m_ocr->isReady();
        if (options.ocrFallback) {
            options.ocr = [this](const QImage &page, QString *pageError) {
                const OcrResult result = m_ocr->recognizeBlocking(page);
                if (result.ok)
                    return result.text;
                if (pageError)
                    *pageError = result.error;
                return QString();
            };
        }
        options.progress = [&progress, name](int index, int total, const QString &stage) {
            if (progress.wasCanceled())
                return false;
            const QString stageText = stage == kPdfStageOcr ? tr("OCR") : tr("extracting text");
            // One multi-argument call, so that a "%3" inside a file name stays as it is.
            progress.setLabelText(
                tr("%1 · %2 %3/%4").arg(name, stageText, QString::number(index + 1), QString::number(total)));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        };
        if (!DocumentReader::readPdf(path, &text, &error, options)) {
            *failure = tr("%1: %2").arg(name, error);
            return false;
        }
    } else {
        switch (readPlainText(path, &text)) {
        case PlainTextRead::Ok:
            break;
        case PlainTextRead::CannotOpen:
            *failure = tr("%1: cannot read").arg(name);
            return false;
        case PlainTextRead::TooLarge:
            *failure = tr("%1: file too large to translate as text (over 64 MiB)").arg(name);
            return false;
        }
    }

    if (isBlankText(text)) {
        *failure = tr("%1: empty text").arg(name);
        return false;
    }

    // The whole document in one request: splitting it would lose the context across the pieces.
    const TranslateResult result = m_engine->translateSync(buildRequest(text));
    if (!result.ok) {
        *failure = tr("%1: %2").arg(name, result.error.isEmpty() ? tr("Translation failed") : result.error);
        return false;
    }
    if (!writeTranslation(path + kOutputSuffix, result.text)) {
        *failure = tr("%1: cannot write translation").arg(name);
        return false;
    }
    // A closed history costs the document its row, not its success.
    m_history->add(kBatchHistoryKind, QStringLiteral("[batch] %1").arg(name), historyResult(result.text));
    return true;
}
