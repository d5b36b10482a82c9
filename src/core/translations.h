#pragma once

class QCoreApplication;

namespace terral {

// Qt's own texts (dialogs, command-line parser errors) in Brazilian Portuguese, whatever the
// system's language. Installed once for the application's lifetime.
void installPortugueseTranslations(QCoreApplication &app);

} // namespace terral
