#pragma once

#include <QString>

namespace tessaro {

struct PipelineProgress;

// The one line of the progress display, at most `width` terminal columns wide (a line that wrapped
// could not be redrawn in place); a long file name is shortened in its middle first:
//   "file 2/5 report.docx  [######----------] block 12/40  ETA 1:05  14.2 tok/s"
// while a PDF is read "… page 3/10" (with " OCR" while its page is recognised), and "… reading"
// before the blocks are known. The ETA reads "--:--" while there is nothing to go by; the speed
// shows once tokens have been generated.
QString formatProgressLine(const PipelineProgress &progress, int width);

// "0:07", "12:34", "1:02:03"; negative durations read "--:--".
QString formatDuration(qint64 milliseconds);

// The columns a terminal gives `text`: two for East Asian wide characters, none for combining
// marks, one for the rest.
int terminalColumns(const QString &text);

} // namespace tessaro
