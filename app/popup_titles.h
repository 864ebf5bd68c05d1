#pragma once

#include "floating_result.h"

#include <QtGlobal>

// The popup's titles, worded again by the popup when the interface language changes.
namespace tessaro::popup_titles {

inline const PopupTitle kTranslateSelection{"Tessaro", QT_TRANSLATE_NOOP("Tessaro", "Tessaro · Translate Selection")};
// A finished selection translation's title is the popup's own text rather than the window's.
inline const PopupTitle kTranslateSelectionResult{
    "tessaro::FloatingResult", QT_TRANSLATE_NOOP("tessaro::FloatingResult", "Tessaro · Translate Selection")};
inline const PopupTitle kScreenshotOcr{"Tessaro", QT_TRANSLATE_NOOP("Tessaro", "Tessaro · Screenshot OCR")};
inline const PopupTitle kScreenshotTranslate{"Tessaro", QT_TRANSLATE_NOOP("Tessaro", "Tessaro · Screenshot Translate")};
inline const PopupTitle kNotice{"Tessaro", QT_TRANSLATE_NOOP("Tessaro", "Tessaro · Notice")};
// This title stays English, as the capturer's reasons do.
inline const PopupTitle kCaptureFailure{nullptr, "Tessaro"};

} // namespace tessaro::popup_titles
