// Platforms without a desktop preference this program can read: always light, never a change.
#include "system_color_scheme.h"

namespace tessaro {

ColorScheme readSystemColorScheme()
{
    return ColorScheme::Light;
}

void followSystemColorScheme(ColorSchemeHandler) {}

} // namespace tessaro
