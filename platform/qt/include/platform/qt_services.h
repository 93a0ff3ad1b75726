// The platform services over Qt Widgets, for the editor: real message boxes
// (QMessageBox with the old buttons, icons and results), a poll that keeps
// the windows painted and the desktop answered through a busy pause (with
// the wait cursor) while every input and close request waits for the end of
// the command, and a quit request that ends the application's event loop. Only programs with a
// QApplication link this (Vellumcraft::platform_qt); the rest of the program sees only
// platform/platform.h.
#pragma once

#include "platform/platform.h"

namespace platform {

// The real services over Qt. MessageBox answers 0 while there is no
// QApplication, and once the application is quitting.
Services QtServices();

// Each button of a box holds, in this property, the IDxxx that pressing it
// answers: the buttons stand in the old order, whatever the desktop.
inline constexpr char ResultProperty[] = "vellumcraftResult";

// Installs QtServices(); the editor calls it once at start-up, before its
// window exists.
void UseQtServices();

}  // namespace platform
