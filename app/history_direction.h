#pragma once

#include "local_history.h"

namespace tessaro {

// The direction of a request whose languages are the combo boxes' codes (0 for Auto-detect and
// Auto, a language table code otherwise), as the history stores it.
HistoryDirection historyDirection(int sourceLanguage, int targetLanguage);

// "English → German", with the combo boxes' names for each side, in the interface language of the
// moment; empty for a row without a direction. A tag this version does not know shows as itself.
QString historyDirectionText(const HistoryDirection &direction);

} // namespace tessaro
