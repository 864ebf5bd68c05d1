#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace tessaro {

// The folder of this user's own that holds the running instance's socket and its lock, made 0700
// when missing and checked either way: a real folder (no link), owned by this user, with no access
// for anyone else. In a shared folder another user could take the name first and listen there,
// and every start of ours would hand its action to them. Tried in turn: "tessaro" in the runtime
// folder when XDG_RUNTIME_DIR names a 0700 folder of ours; "tessaro-<uid>" in the temporary folder
// (su, ssh and bare X sessions have no runtime folder); "instance" in the program's cache folder,
// for when another user holds that name. Empty, with the reasons in `error`, when none will do.
QString instanceFolder(QString *error = nullptr);

// Makes `path` (its parent must exist) or takes it as it is when it is a real folder of this
// user's, and then takes group and other access away; false, with the reason, for a link, a file,
// or a folder of another user's.
bool ensureOwnPrivateFolder(const QString &path, QString *error = nullptr);

// The user id of the process at the other end of a connected local socket (SO_PEERCRED).
std::optional<uid_t> peerUidOf(int socketDescriptor);

// Which file a name stands for: device, inode and the time of its last change of status, which
// tells a file made later apart even where the file system gives a freed inode number out again.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    long long changedSeconds = 0;
    long changedNanoseconds = 0;
    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

// The file `path` names itself (a link is not followed); none when nothing is there.
std::optional<FileStamp> stampOfPath(const QString &path);
// The file an open descriptor refers to, whatever name it has now, if any.
std::optional<FileStamp> stampOfDescriptor(int descriptor);

} // namespace tessaro
