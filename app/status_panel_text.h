#pragma once

#include <QString>

namespace tessaro {

// A status line as the wrapped status panel shows it: a name joined by hyphens (the model's
// "Hy-MT2-1.8B-Q4_K_M.gguf") stays on one line instead of breaking after "Hy-". Folder paths keep
// their break opportunities; they are long and a break inside them is expected.
QString withUnbrokenNames(const QString &line);

// U+2060 WORD JOINER: no break here, and nothing drawn.
inline constexpr char16_t kWordJoiner = u'\u2060';

} // namespace tessaro
