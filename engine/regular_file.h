#pragma once

#include <QString>

class QFile;

namespace tessaro {

// Opening a model file must never wait on it: open() of a FIFO blocks until a writer comes (a
// FIFO named like a model would hang the load for good), and a device may never end a read. These
// open the path without waiting (O_NONBLOCK), look at what was opened (fstat), keep it only when
// it is a regular file, and then let reads block as usual. A link to a regular file is followed: a
// model is often linked into the models folder from where it was downloaded.

// The open descriptor (read-only, close-on-exec) of `path`, which the caller closes, or -1.
// `notRegular` is set when something other than a regular file was there (a FIFO, a device, a
// socket, a folder); otherwise, after -1, errno says why the open failed.
int openRegularFileDescriptor(const QString &path, bool *notRegular = nullptr);

// The same into `file`, which then owns the descriptor. False with `error` saying why: the system's
// reason when it cannot be opened, "not a regular file" for anything else that is there.
bool openRegularFile(QFile &file, const QString &path, QString *error = nullptr, bool *notRegular = nullptr);

// The text for a path that is there but not a regular file, for messages about it.
QString notARegularFileText();

} // namespace tessaro
