#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessaro {

enum class ZipMemberStatus {
    Ok,
    NotAnArchive, // the file cannot be opened as a zip archive
    NoSuchMember, // the archive has no member of that exact name, or it cannot be opened
    ReadFailed,   // the member's data is damaged (inflate or checksum error)
    TooLarge,     // the member inflates to more than the caller's limit
};

// Receives one member's bytes in order, a chunk at a time, as they inflate.
using ZipChunkConsumer = std::function<void(const char *data, qsizetype size)>;

// Inflates one member in-process and hands it to `consume` in chunks of at most 64 KiB, holding no
// more than one chunk. A member that inflates past maxBytes (a zip bomb, whatever its header
// claims) stops with TooLarge; the consumer has then seen the first maxBytes or so. *inflatedBytes
// (when given) receives how many bytes were handed over.
ZipMemberStatus streamZipMember(const QString &archivePath, const char *memberName, qint64 maxBytes,
                                const ZipChunkConsumer &consume, qint64 *inflatedBytes = nullptr);

// Reads one archive member whole into *data, in-process. At most maxBytes are ever held: a member
// that inflates further stops the read with TooLarge. *data is empty unless the status is Ok.
ZipMemberStatus readZipMember(const QString &archivePath, const char *memberName, qint64 maxBytes, QByteArray *data);

} // namespace tessaro
