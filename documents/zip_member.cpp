/*
 * Inflates one member of a zip archive through libzip under a byte limit. streamZipMember does the
 * work and passes each chunk to a callback; readZipMember is a thin layer over it whose callback
 * appends to a local buffer. Unique pointers with libzip deleters release both handles on every
 * return path.
 */
#include "zip_member.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace tessaro {

namespace {

struct ZipArchiveCloser {
    // Read-only: nothing to write back, so the archive is discarded rather than closed.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

constexpr qint64 kChunkSize = 1 << 16;

} // namespace

ZipMemberStatus streamZipMember(const QString &archivePath, const char *memberName, qint64 maxBytes,
                                const ZipChunkConsumer &consume, qint64 *inflatedBytes)
{
    if (inflatedBytes)
        *inflatedBytes = 0;
    int openError = 0;
    ZipArchive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &openError));
    if (!archive)
        return ZipMemberStatus::NotAnArchive;

    // Declared after the archive so that it is destroyed first: the member handle is closed while
    // its archive still exists.
    ZipFile member(zip_fopen(archive.get(), memberName, 0));
    if (!member)
        return ZipMemberStatus::NoSuchMember;

    // The size in the archive's directory is only a claim: the cap is enforced on what actually
    // inflates.
    const auto chunk = std::make_unique<char[]>(size_t(kChunkSize));
    qint64 total = 0;
    for (;;) {
        // The extra byte tells a member of exactly maxBytes from a longer one. With maxBytes
        // 100000 the reads ask for 65536, then 34465: a total of 100001 gives TooLarge, while
        // 100000 leads to a one-byte read that returns 0 and ends in Ok.
        const qint64 want = std::min(kChunkSize, maxBytes - total + 1);
        const zip_int64_t got = zip_fread(member.get(), chunk.get(), zip_uint64_t(want));
        if (got < 0)
            return ZipMemberStatus::ReadFailed;
        if (got == 0)
            break;
        total += got;
        if (total > maxBytes)
            return ZipMemberStatus::TooLarge;
        consume(chunk.get(), qsizetype(got));
        if (inflatedBytes)
            *inflatedBytes = total;
    }
    return ZipMemberStatus::Ok;
}

ZipMemberStatus readZipMember(const QString &archivePath, const char *memberName, qint64 maxBytes, QByteArray *data)
{
    data->clear();
    QByteArray buffer;
    const ZipMemberStatus status =
        streamZipMember(archivePath, memberName, maxBytes,
                        [&buffer](const char *bytes, qsizetype size) { buffer.append(bytes, size); });
    // After a failure midway the partial bytes die with the local buffer and *data stays cleared.
    if (status == ZipMemberStatus::Ok)
        *data = std::move(buffer);
    return status;
}

} // namespace tessaro
