/*
 * Holds the run-time type registration that queued connections look up by name.
 */
#include "ocr_result.h"

namespace tessaro {

void registerOcrMetaTypes()
{
    qRegisterMetaType<OcrResult>("tessaro::OcrResult");
}

}  // namespace tessaro
