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

} // namespace tessaro
