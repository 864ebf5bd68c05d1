/*
 * Registers the request and result records under the namespace-qualified spelling that the engine
 * signals use.
 */
#include "translation_types.h"

namespace tessaro {

void registerTranslationMetaTypes()
{
    qRegisterMetaType<TranslateRequest>("tessaro::TranslateRequest");
    qRegisterMetaType<TranslateResult>("tessaro::TranslateResult");
}

}  // namespace tessaro
