#include "document_probe.h"
#include "reader_errors.h"
#include "translatable_document.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace tessaro {

namespace {

// How often the stop check is asked while the probe gives no sign.
constexpr int kPollMs = 100;
constexpr int kStartMs = 10000;

// One progress line of the probe: "<index> <total> <stage>".
bool parseProgress(const QByteArray &line, int *index, int *total, QString *stage)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 3)
        return false;
    bool indexOk = false;
    bool totalOk = false;
    *index = fields.at(0).toInt(&indexOk);
    *total = fields.at(1).toInt(&totalOk);
    *stage = QString::fromLatin1(fields.at(2));
    return indexOk && totalOk;
}

bool recognises(const PdfReadOptions &options)
{
    return options.ocrFallback && bool(options.ocr);
}

} // namespace

DocumentProbe::DocumentProbe()
    : m_program(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessaro-document-probe")))
{
}

DocumentProbe::Verdict DocumentProbe::run(const QString &format, const QByteArray &bytes, const PdfReadOptions &options,
                                          QString *detail) const
{
    if (!QFileInfo(m_program).isExecutable()) {
        qWarning("Tessaro: the document probe %s is missing; reading the document unchecked", qPrintable(m_program));
        return Verdict::Unavailable;
    }
    QStringList arguments{format};
    if (format == QLatin1String("pdf") && recognises(options))
        arguments << QStringLiteral("--render-dpi") << QString::number(options.renderDpi);

    QProcess probe;
    // Its diagnostics are of no use here, and an unread pipe could fill and stall it.
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(m_program, arguments);
    if (!probe.waitForStarted(kStartMs)) {
        reader::setError(detail, reader::probeNotStartedText(probe.errorString()));
        return Verdict::Failed;
    }
    probe.write(bytes);
    probe.closeWriteChannel();

    auto end = [&probe](Verdict verdict) {
        probe.kill();
        probe.waitForFinished();
        return verdict;
    };
    // The pages it has reported so far; false when the caller asks to stop at one. The clock
    // starts again with each: a long document may take long, a single step may not.
    QElapsedTimer step;
    step.start();
    auto takeReports = [&] {
        while (probe.canReadLine()) {
            int index = 0;
            int total = 0;
            QString stage;
            if (!parseProgress(probe.readLine(), &index, &total, &stage))
                continue;
            step.restart();
            // Rendered pages are recognised afterwards in this process, which reports them then.
            if (stage == kPdfStageText && options.progress && !options.progress(index, total, stage))
                return false;
        }
        return true;
    };
    while (probe.state() != QProcess::NotRunning) {
        if (m_stopRequested && m_stopRequested()) {
            reader::setError(detail, reader::cancelledText());
            return end(Verdict::Cancelled);
        }
        if (step.elapsed() >= m_timeoutMs) {
            reader::setError(detail, reader::didNotOpenText((m_timeoutMs + 999) / 1000));
            return end(Verdict::TimedOut);
        }
        probe.waitForReadyRead(int(qMin<qint64>(kPollMs, m_timeoutMs - step.elapsed() + 1)));
        if (!takeReports()) {
            reader::setError(detail, reader::cancelledText());
            return end(Verdict::Cancelled);
        }
    }
    // What it wrote just before it ended.
    if (!takeReports()) {
        reader::setError(detail, reader::cancelledText());
        return Verdict::Cancelled;
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        reader::setError(detail, reader::probeCrashedText());
        return Verdict::Failed;
    }
    return Verdict::Passed;
}

std::unique_ptr<TranslatableDocument> DocumentProbe::read(const QString &format, const QByteArray &bytes,
                                                          const PdfReadOptions &options, QString *error) const
{
    const Verdict verdict = run(format, bytes, options, error);
    if (verdict == Verdict::Unavailable)
        return readDocumentBytes(format, bytes, options, error);
    if (verdict != Verdict::Passed)
        return nullptr;
    // The probe has shown the text pages; the same pass here only answers a stop.
    PdfReadOptions here = options;
    here.progress = [options, stop = m_stopRequested](int index, int total, const QString &stage) {
        if (stage == kPdfStageText)
            return !(stop && stop());
        return !options.progress || options.progress(index, total, stage);
    };
    return readDocumentBytes(format, bytes, here, error);
}

} // namespace tessaro
