#pragma once

#include <QByteArray>
#include <QString>

namespace tessaro {

enum class ZipMemberStatus {
    Ok,
    NotAnArchive, // the file cannot be opened as a zip archive
    NoSuchMember, // the archive has no member of that exact name, or it cannot be opened
    ReadFailed,   // the member's data is damaged (inflate or checksum error)
    TooLarge,     // the member inflates to more than the caller's limit
};

// Reads one archive member whole into *data, in-process. At most maxBytes are ever held: a member
// that inflates further (a zip bomb, whatever its header claims) stops the read with TooLarge.
// *data is empty unless the status is Ok.
ZipMemberStatus readZipMember(const QString &archivePath, const char *memberName, qint64 maxBytes, QByteArray *data);

} // namespace tessaro
