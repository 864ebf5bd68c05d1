#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaro::test {

struct ZipEntry {
    QString name;
    QByteArray data;
};

// Writes a deflated zip archive with the given members, through libzip.
bool writeZip(const QString &path, const QList<ZipEntry> &entries, QString *error = nullptr);

// Writes a zip archive with one member of `size` zero bytes, streamed into the compressor so that
// even a member of hundreds of megabytes (a zip bomb of a few hundred kilobytes) needs no memory.
bool writeZeroFilledZip(const QString &path, const QString &memberName, qint64 size, QString *error = nullptr);

// A WordprocessingML main part whose <w:body> holds `bodyXml` as given.
QByteArray wordDocumentXml(const QByteArray &bodyXml);

// A minimal Word package: content types, package relationships and `documentXml` as
// word/document.xml, the parts any Word reader looks at.
bool writeDocx(const QString &path, const QByteArray &documentXml, QString *error = nullptr);

} // namespace tessaro::test
