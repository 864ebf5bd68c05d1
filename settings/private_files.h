#pragma once

#include <QString>

class QFileDevice;

namespace tessaro {

// What Tessaro keeps is the user's own: a history of what they translated, their glossary and
// settings, exports and translated documents. These make sure nobody else on the machine can read
// them, whatever the umask.

// Creates `path` with any missing parents and makes it a folder only its owner can enter. The
// parents keep the mode the system gives them (they are the user's, like ~/.config); `path` itself
// is created 0700, or, when it exists and is ours, loses every permission of group and others. A
// folder of another user is left as it is. False with a reason when `path` is not a folder or
// cannot be created.
bool makePrivateFolder(const QString &path, QString *error = nullptr);

// Creates `path` as an empty file that only its owner can read and write, or takes group and
// others' permissions from an existing regular file of ours. Links are followed: a store the user
// keeps elsewhere through a link stays where it is. False with a reason when `path` is not a
// regular file or cannot be created.
bool makePrivateFile(const QString &path, QString *error = nullptr);

// Restricts a file just opened for writing (a QSaveFile's temporary file, renamed over its target
// on commit) to 0600, whatever the umask and whatever mode a file it replaces had.
bool restrictToOwner(QFileDevice &file);

// Makes the settings file 0600 and its folder 0700, creating an empty settings file when there is
// none yet: the settings store replaces its file on every write and keeps the mode of the file it
// replaces, so from then on every write stays private.
void protectSettingsFile();

// When HOME is unset or empty (root in a bare shell, a service), sets it to the account's home from
// the password database, so that the settings and stores go to that user's folders rather than
// to "/.config". Must run before Qt computes any path, first thing in main().
void useAccountHomeWhenUnset();

} // namespace tessaro
