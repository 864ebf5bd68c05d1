#pragma once

#include "zip_member.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessaro {

// A zip archive read from bytes held in memory, through libzip.
class ZipBuffer {
public:
    ZipBuffer();
    ~ZipBuffer();
    ZipBuffer(const ZipBuffer &) = delete;
    ZipBuffer &operator=(const ZipBuffer &) = delete;

    // Opens the archive in `bytes`, which must stay unchanged while this object lives.
    bool open(const QByteArray &bytes);
    QStringList memberNames() const;
    // Inflates one member whole; past maxBytes the read stops with TooLarge and *data is empty.
    ZipMemberStatus read(const QString &name, qint64 maxBytes, QByteArray *data) const;

private:
    struct Archive;
    std::unique_ptr<Archive> m_archive;
};

// The archive in `archive` rebuilt with the members named in `replacements` holding their new
// contents (deflated) and every other member as it was: libzip copies the compressed data of
// members that did not change without inflating them. False with *error set when libzip fails.
bool replaceZipMembers(const QByteArray &archive, const QHash<QString, QByteArray> &replacements, QByteArray *out,
                       QString *error);

} // namespace tessaro
