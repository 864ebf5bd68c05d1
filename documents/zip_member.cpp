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

ZipMemberStatus readZipMember(const QString &archivePath, const char *memberName, qint64 maxBytes, QByteArray *data)
{
    data->clear();
    int openError = 0;
    ZipArchive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &openError));
    if (!archive)
        return ZipMemberStatus::NotAnArchive;

    ZipFile member(zip_fopen(archive.get(), memberName, 0));
    if (!member)
        return ZipMemberStatus::NoSuchMember;

    // The size in the archive's directory is only a claim: it sizes the first allocation, while
    // the cap is enforced on what actually inflates.
    QByteArray buffer;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive.get(), memberName, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        buffer.reserve(qsizetype(std::min<zip_uint64_t>(stat.size, zip_uint64_t(maxBytes)) + 1));
    for (;;) {
        const qint64 room = maxBytes - buffer.size();
        const qint64 want = std::min(kChunkSize, room + 1);
        const qsizetype oldSize = buffer.size();
        buffer.resize(oldSize + want);
        const zip_int64_t got = zip_fread(member.get(), buffer.data() + oldSize, zip_uint64_t(want));
        if (got < 0)
            return ZipMemberStatus::ReadFailed;
        buffer.resize(oldSize + got);
        if (got == 0)
            break;
        if (buffer.size() > maxBytes)
            return ZipMemberStatus::TooLarge;
    }
    *data = std::move(buffer);
    return ZipMemberStatus::Ok;
}

} // namespace tessaro
