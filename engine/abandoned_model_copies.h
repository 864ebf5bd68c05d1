#pragma once

#include "private_folder.h"

#include <QString>
#include <QStringList>

namespace tessaro {

// An unscrambled model copy holds the whole model, so it is kept where only this user can reach
// it: a folder of this user's that nobody else can enter. In a shared folder such as /tmp another
// user could plant a file under a copy's name (a link to one of ours, which the clean-up would
// then delete) or read the model.
//
// The folders a copy may be written to, in order: "tessaro-<uid>" in the temporary folder (the
// platform's temporary-files location; the system's emptied at boot), then "Tessaro/model-copies"
// in the user's cache folder, for when another user has taken the first name.
QStringList modelCopyFolders();

// Opens the first of modelCopyFolders() that is, or can be made, private (openPrivateFolder) and
// sets `path` to it. An invalid descriptor when none is, with every folder's reason in `error`;
// `path` is then the first folder.
FileDescriptor openModelCopyFolder(QString *path, QString *error = nullptr);

// Removes the unscrambled model copies ("tessaro_model_*.gguf") in `folder` that an earlier run of
// this user left behind: regular files owned by this user that no running process holds open or
// has mapped. A run that ended by a crash or a kill never got to remove its copy, and each is as
// large as the model. Entries are looked at and removed relative to the folder, never through a
// link: a link, a FIFO or a folder under a copy's name is left alone, whatever it points to.
// Without a folder: every one of modelCopyFolders() that exists and is private, and the temporary
// folder itself, where earlier versions wrote their copies. Returns the removed paths. Linux: the
// holders are read from /proc; where it cannot tell, a file is kept.
QStringList removeAbandonedModelCopies(const QString &folder = QString());

} // namespace tessaro
