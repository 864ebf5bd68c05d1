#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// Removes the unscrambled model copies ("tessaro_model_*.gguf") in `folder` (default: the temporary
// folder that unscrambleModelHeader writes to) that an earlier run of this user left behind: files
// owned by this user that no running process holds open or has mapped. A run that ended by a crash
// or a kill never got to remove its copy, and each is as large as the model. Returns the removed
// paths. Linux: the holders are read from /proc; where it cannot tell, a file is kept.
QStringList removeAbandonedModelCopies(const QString &folder = QString());

} // namespace tessaro
