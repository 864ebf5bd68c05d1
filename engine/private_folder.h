#pragma once

#include <QString>

namespace tessaro {

// Makes `path` a folder that only this user can enter: created 0700 when missing, tightened to 0700
// when it is ours and open to others. False with a reason when it is a link, not a folder, or
// another user's: then nothing may be kept in it.
bool ensurePrivateFolder(const QString &path, QString *error = nullptr);

// Creates `path` as an empty file readable and writable by this user only, or tightens an existing
// file of ours to 0600. False when it is a link, not a regular file, or another user's.
bool ensurePrivateFile(const QString &path, QString *error = nullptr);

// An open file descriptor, closed with this object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    bool isValid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Opens `path` as a folder only this user can enter, for files kept by descriptor (openat,
// unlinkat): created 0700 when missing, with its missing parents. An existing one is used only
// when it is a folder, not a link, owned by this user and closed to group and others; unlike
// ensurePrivateFolder nothing is tightened, since a folder that was open to others may hold what
// they put in it. An invalid descriptor with the reason in `error` otherwise.
FileDescriptor openPrivateFolder(const QString &path, QString *error = nullptr);

} // namespace tessaro
