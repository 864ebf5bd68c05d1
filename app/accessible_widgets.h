#pragma once

namespace tessaro {

// Accessible interfaces that tell a screen reader what Qt's own do not on Linux: a combo box is
// named by its accessible name (Qt names it by its current value there) and keeps its value as
// the value; the window's panes leave their hidden controls out of the tree. Installed once per
// process; later calls do nothing.
void installAccessibleInterfaces();

} // namespace tessaro
