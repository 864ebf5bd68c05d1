#pragma once

#include <QString>

namespace tessaro {

// Where the product lives on the web; the about box and the Help menu use these, nothing else.
inline QString productWebSite() { return QStringLiteral("https://tessaro.app/"); }
inline QString productUserGuide() { return QStringLiteral("https://tessaro.app/download.html"); }
inline QString productSupportAddress() { return QStringLiteral("support@tessaro.app"); }

}  // namespace tessaro
