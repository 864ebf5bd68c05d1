#pragma once

// The desktop's light or dark preference, for the theme. One implementation per platform, chosen
// in CMake; where a platform has no such preference, it reads light and never reports a change.

namespace tessaro {

enum class ColorScheme { Light, Dark };

// The preference now. Light whenever it cannot be told: no desktop service to ask, no answer
// within a short time, an answer of another form. Start-up calls this, so it never waits long.
ColorScheme readSystemColorScheme();

// From the first call on, `onChange` hears every later change of the preference, on the main
// thread, for as long as the application object lives. Later calls change nothing. Needs the
// application object; without one, or where changes cannot be followed, `onChange` is never called.
using ColorSchemeHandler = void (*)(ColorScheme);
void followSystemColorScheme(ColorSchemeHandler onChange);

} // namespace tessaro
