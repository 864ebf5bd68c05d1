#pragma once

#include <QString>

namespace tessaro {

struct DocumentOutcome;

// Why a file failed, in the words of the window's batch summary: "cannot read", "empty text",
// "cannot write translation", the reader's or the engine's own message, and for a block the block
// it was ("block 3 of 12: Engine busy"). Empty for a file that succeeded.
QString failureReason(const DocumentOutcome &outcome);

} // namespace tessaro
