#include "zip_buffer.h"

#include <zip.h>

#include <algorithm>

namespace tessaro {

namespace {

struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct FileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFree>;
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;
using FileHandle = std::unique_ptr<zip_file_t, FileClose>;

struct ZipError {
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    QString text() { return QString::fromUtf8(zip_error_strerror(&error)); }
    zip_error_t error;
};

// An archive over `bytes`; the source stays alive (and owned by *source) past the archive's close.
ArchiveHandle openFromBytes(const QByteArray &bytes, int flags, SourceHandle *source, QString *error)
{
    ZipError zipError;
    source->reset(zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError.error));
    if (!*source) {
        if (error)
            *error = zipError.text();
        return nullptr;
    }
    zip_source_keep(source->get());
    ArchiveHandle archive(zip_open_from_source(source->get(), flags, &zipError.error));
    if (!archive) {
        zip_source_free(source->get()); // the reference the archive would have taken
        if (error)
            *error = zipError.text();
    }
    return archive;
}

constexpr zip_uint64_t kChunk = 1 << 16;

} // namespace

struct ZipBuffer::Archive {
    SourceHandle source;
    ArchiveHandle archive;
};

ZipBuffer::ZipBuffer() = default;
ZipBuffer::~ZipBuffer() = default;

bool ZipBuffer::open(const QByteArray &bytes)
{
    auto opened = std::make_unique<Archive>();
    opened->archive = openFromBytes(bytes, ZIP_RDONLY, &opened->source, nullptr);
    if (!opened->archive)
        return false;
    m_archive = std::move(opened);
    return true;
}

QStringList ZipBuffer::memberNames() const
{
    QStringList names;
    if (!m_archive)
        return names;
    const zip_int64_t count = zip_get_num_entries(m_archive->archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_archive->archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name)
            names.append(QString::fromUtf8(name));
    }
    return names;
}

ZipMemberStatus ZipBuffer::read(const QString &name, qint64 maxBytes, QByteArray *data) const
{
    data->clear();
    if (!m_archive)
        return ZipMemberStatus::NotAnArchive;
    FileHandle file(zip_fopen(m_archive->archive.get(), name.toUtf8().constData(), 0));
    if (!file)
        return ZipMemberStatus::NoSuchMember;
    QByteArray buffer;
    for (;;) {
        const qsizetype at = buffer.size();
        const zip_uint64_t want = std::min<zip_uint64_t>(kChunk, zip_uint64_t(maxBytes - at + 1));
        buffer.resize(at + qsizetype(want));
        const zip_int64_t got = zip_fread(file.get(), buffer.data() + at, want);
        if (got < 0)
            return ZipMemberStatus::ReadFailed;
        buffer.resize(at + qsizetype(got));
        if (got == 0)
            break;
        if (buffer.size() > maxBytes)
            return ZipMemberStatus::TooLarge;
    }
    *data = std::move(buffer);
    return ZipMemberStatus::Ok;
}

bool replaceZipMembers(const QByteArray &archiveBytes, const QHash<QString, QByteArray> &replacements, QByteArray *out,
                       QString *error)
{
    out->clear();
    SourceHandle source;
    ArchiveHandle archive = openFromBytes(archiveBytes, 0, &source, error);
    if (!archive)
        return false;
    for (auto it = replacements.cbegin(); it != replacements.cend(); ++it) {
        const zip_int64_t index = zip_name_locate(archive.get(), it.key().toUtf8().constData(), 0);
        // The replacement's bytes live in `replacements` until zip_close below has written them.
        zip_source_t *data =
            zip_source_buffer(archive.get(), it.value().constData(), zip_uint64_t(it.value().size()), 0);
        if (index < 0 || !data || zip_file_replace(archive.get(), zip_uint64_t(index), data, 0) != 0) {
            if (data)
                zip_source_free(data);
            if (error)
                *error = QString::fromUtf8(zip_strerror(archive.get()));
            return false;
        }
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive.get()) != 0) {
        if (error)
            *error = QString::fromUtf8(zip_strerror(archive.get()));
        return false;
    }
    archive.release();

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(source.get()) != 0) {
        if (error)
            *error = QString::fromUtf8(zip_error_strerror(zip_source_error(source.get())));
        return false;
    }
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(source.get(), bytes.data(), stat.size);
    zip_source_close(source.get());
    if (got != zip_int64_t(stat.size)) {
        if (error)
            *error = QStringLiteral("the rewritten archive cannot be read back");
        return false;
    }
    *out = std::move(bytes);
    return true;
}

} // namespace tessaro
