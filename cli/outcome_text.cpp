/*
 * Turns the failure recorded in a document's outcome into one line of text for the user,
 * preferring the detail text where the outcome carries one and falling back to fixed words.
 */
#include "outcome_text.h"

#include "document_pipeline.h"

namespace tessaro {

QString failureReason(const DocumentOutcome &outcome)
{
    using Failure = DocumentOutcome::Failure;
    switch (outcome.failure) {
    case Failure::None:
        return QString();
    case Failure::CannotRead:
        return QStringLiteral("cannot read");
    case Failure::TooLarge:
        return QStringLiteral("file too large to translate as text (over 64 MiB)");
    case Failure::Empty:
        return QStringLiteral("empty text");
    case Failure::Reader:
        return outcome.detail.isEmpty() ? QStringLiteral("cannot read") : outcome.detail;
    case Failure::Stopped:
        return outcome.detail.isEmpty() ? QStringLiteral("Translation stopped") : outcome.detail;
    case Failure::Block:
        if (outcome.reachedLimit) {
            return QStringLiteral("block %1 of %2: the translation reached the answer limit and was cut off")
                .arg(outcome.block)
                .arg(outcome.blocks);
        }
        // All three values go into one arg call, so a "%1" inside the detail text is not taken for
        // a place marker.
        return QStringLiteral("block %1 of %2: %3")
            .arg(QString::number(outcome.block), QString::number(outcome.blocks),
                 outcome.detail.isEmpty() ? QStringLiteral("Translation failed") : outcome.detail);
    case Failure::CannotWrite:
        return QStringLiteral("cannot write translation");
    }
    // Reached only by a value that none of the cases names.
    return QStringLiteral("Translation failed");
}

} // namespace tessaro
