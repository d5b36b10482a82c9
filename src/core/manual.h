#pragma once
#include <QString>

namespace terral {

// The manual the help tile opens. The working folder's own copy wins, so a farm can keep the
// edition it was set up with; otherwise the one installed with the program, found from the
// program's folder (<prefix>/bin) so that any installation prefix works. Empty when there is none.
// A copy in the working folder is returned as the relative name, resolved when it is opened.
QString findManual(const QString &fileName, const QString &programFolder);

} // namespace terral
