/*
 * Reads zip members from memory and rebuilds an archive with some members replaced, using libzip.
 * Both paths open the input through the same helper, which leaves the caller one reference to the
 * source and the archive another. Handles release archives before the sources beneath them.
 * Rebuilding queues each member on a new archive, lets the close write them all, then reads the
 * result out of the target source.
 */
#include "zip_buffer.h"

#include <zip.h>

#include <algorithm>

namespace tessaro {

namespace {

struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
// Discarding drops an archive without writing, which suits both read-only inputs and an output
// abandoned halfway.
struct ArchiveDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct FileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFree>;
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;
using FileHandle = std::unique_ptr<zip_file_t, FileClose>;

// Pairs the init and fini calls that a zip_error_t needs, so that early returns release what it
// holds.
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
    // The 0 tells libzip not to free the buffer: the bytes still belong to the caller and must
    // outlive the source.
    source->reset(zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError.error));
    if (!*source) {
        if (error)
            *error = zipError.text();
        return nullptr;
    }
    // A successful open takes over one reference. This extra one leaves *source with its own, so
    // closing or discarding the archive does not destroy the source.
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

// Members are destroyed in reverse order, so the archive is discarded before its source is freed.
struct ZipBuffer::Archive {
    SourceHandle source;
    ArchiveHandle archive;
};

ZipBuffer::ZipBuffer() = default;
// Defined here because unique_ptr needs the complete Archive type to delete it.
ZipBuffer::~ZipBuffer() = default;

bool ZipBuffer::open(const QByteArray &bytes)
{
    auto opened = std::make_unique<Archive>();
    opened->archive = openFromBytes(bytes, ZIP_RDONLY, &opened->source, nullptr);
    if (!opened->archive)
        return false;
    // Stored only after a successful open, so a failed call leaves an archive opened earlier in
    // place.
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

// *data is filled only on Ok; the bytes gathered before a failure or an overrun are dropped with
// the local buffer.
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
        // Asks for up to one byte past the limit to tell a full member from an oversized one. With
        // maxBytes 100 the first request is 101: getting 101 means TooLarge, while getting 100
        // leads to a request for 1 that returns 0 and ends with Ok.
        const zip_uint64_t want = std::min<zip_uint64_t>(kChunk, zip_uint64_t(maxBytes - at + 1));
        buffer.resize(at + qsizetype(want));
        const zip_int64_t got = zip_fread(file.get(), buffer.data() + at, want);
        if (got < 0)
            return ZipMemberStatus::ReadFailed;
        // A read may return less than was asked for, so the unused tail is cut before the next one
        // appends.
        buffer.resize(at + qsizetype(got));
        if (got == 0)
            break;
        if (buffer.size() > maxBytes)
            return ZipMemberStatus::TooLarge;
    }
    *data = std::move(buffer);
    return ZipMemberStatus::Ok;
}

// A new archive, made in a buffer of libzip's own, with the members in their order: the changed
// ones deflated from their new bytes, the others as their compressed data (ZIP_FL_COMPRESSED).
// The source archive is never written to: libzip 1.7's buffer source, rewritten in place, shares
// the caller's bytes with its new contents and later frees them.
bool replaceZipMembers(const QByteArray &archiveBytes, const QHash<QString, QByteArray> &replacements,
                       QByteArray *out, QString *error)
{
    out->clear();
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    SourceHandle inputSource;
    // Declared before the output so that it is destroyed after it: copied members are read from
    // this archive until the output is closed or discarded.
    ArchiveHandle input = openFromBytes(archiveBytes, ZIP_RDONLY, &inputSource, error);
    if (!input)
        return false;
    ZipError zipError;
    SourceHandle target(zip_source_buffer_create(nullptr, 0, 0, &zipError.error));
    if (!target)
        return fail(zipError.text());
    // The target must outlive zip_close, since the finished bytes are read from it afterwards.
    zip_source_keep(target.get());
    ArchiveHandle output(zip_open_from_source(target.get(), ZIP_TRUNCATE, &zipError.error));
    if (!output) {
        zip_source_free(target.get()); // the reference the archive would have taken
        return fail(zipError.text());
    }

    const zip_int64_t count = zip_get_num_entries(input.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        const char *name = zip_get_name(input.get(), index, ZIP_FL_ENC_RAW);
        zip_stat_t stat;
        if (!name || zip_stat_index(input.get(), index, 0, &stat) != 0)
            return fail(QString::fromUtf8(zip_strerror(input.get())));
        // Looked up per existing member, so a replacement whose name is not in the archive adds
        // nothing.
        const auto replacement = replacements.constFind(QString::fromUtf8(name));
        const bool replaced = replacement != replacements.cend();
        // A replacement's bytes live in `replacements` until zip_close below has written them.
        zip_source_t *data =
            replaced ? zip_source_buffer(output.get(), replacement->constData(), zip_uint64_t(replacement->size()), 0)
                     : zip_source_zip(output.get(), input.get(), index, ZIP_FL_COMPRESSED, 0, -1);
        const zip_int64_t added = data ? zip_file_add(output.get(), name, data, ZIP_FL_ENC_GUESS) : -1;
        // zip_file_add takes ownership of the data source only when it succeeds; after a failure
        // it must be freed here.
        if (added < 0) {
            if (data)
                zip_source_free(data);
            return fail(QString::fromUtf8(zip_strerror(output.get())));
        }
        // A copied member keeps its method, because a different one would make libzip recompress
        // it instead of passing the data through.
        const zip_int32_t method = replaced ? ZIP_CM_DEFLATE : zip_int32_t(stat.comp_method);
        zip_set_file_compression(output.get(), zip_uint64_t(added), method, 0);
    }
    // The members are read and written here, not when they were added. On failure the archive
    // stays open and its handle discards it.
    if (zip_close(output.get()) != 0)
        return fail(QString::fromUtf8(zip_strerror(output.get())));
    // A successful close has already freed the archive, so the handle must let go or it would be
    // freed twice.
    output.release();

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is needed to allocate the result, and the source must be open before it can be
    // read.
    if (zip_source_stat(target.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(target.get()) != 0)
        return fail(QString::fromUtf8(zip_error_strerror(zip_source_error(target.get()))));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(target.get(), bytes.data(), stat.size);
    zip_source_close(target.get());
    // A short read is an error: the rest of the buffer would be uninitialised bytes.
    if (got != zip_int64_t(stat.size))
        return fail(QStringLiteral("the rewritten archive cannot be read back"));
    *out = std::move(bytes);
    return true;
}

} // namespace tessaro
