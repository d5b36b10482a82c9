#pragma once
#include <QString>

namespace terral {

// Installs the desktop's own services into services(): the shell's "open", message boxes,
// the system date and the open-file dialog.
void installDesktopServices();

// What the shell is asked to open: a web address as it stands, any other name as a file
// resolved against the current folder at this moment.
QString desktopTarget(const QString &target);

} // namespace terral
