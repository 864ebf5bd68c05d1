#pragma once

#include "document_reader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace tessaro {

class TranslatableDocument;

// Some damaged files make Qt PDF spin for good: a page tree that lists itself among its own kids
// keeps QPdfDocument::load looping, and nothing inside the process can stop it. So a Word or PDF
// file from outside is first read by the probe program ("tessaro-document-probe", installed
// beside the executable) in a short-lived process of its own, from the very bytes that are read
// here afterwards; a probe that does not get through a step of the read in time is killed.
class DocumentProbe {
public:
    // No step of a read (opening the document, one page) may take longer than this.
    static constexpr int kTimeoutSeconds = 15;

    enum class Verdict {
        Passed,      // the read ended, whatever it found: the bytes may be read in this process
        TimedOut,    // a step took longer than the time limit; the probe was killed
        Failed,      // the probe crashed, or could not start or read its input
        Cancelled,   // the stop check or the progress callback asked to stop
        Unavailable, // the probe program is not installed (a warning is logged)
    };

    // The probe program beside the running executable, with the default time limit.
    DocumentProbe();

    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    int timeoutMs() const { return m_timeoutMs; }
    // Asked several times a second while the probe runs; true kills it (Verdict::Cancelled).
    void setStopCheck(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    // Reads `bytes` as a `format` file ("docx" or "pdf") in the probe program, the way
    // readDocumentBytes does with `options`: every page's text layer, and every page rendered when
    // the options would have them recognised. The pages it reports go on to options.progress
    // (text stage). A message for every verdict but Passed in *detail. Blocks the calling thread
    // for the probe's run; any thread.
    Verdict run(const QString &format, const QByteArray &bytes, const PdfReadOptions &options,
                QString *detail = nullptr) const;

    // readDocumentBytes behind the probe: null with the reader's message in *error when the probe
    // did not pass or the read here failed. A missing probe program reads in this process alone.
    std::unique_ptr<TranslatableDocument> read(const QString &format, const QByteArray &bytes,
                                               const PdfReadOptions &options, QString *error) const;

private:
    QString m_program;
    int m_timeoutMs = kTimeoutSeconds * 1000;
    std::function<bool()> m_stopRequested;
};

} // namespace tessaro
