#pragma once
#include <QString>

// Every text that tells a person what went wrong, in one place. Portuguese, except the
// record machinery's own English texts, which stored habits and tests rely on.
// Each group belongs to the layer that raises it; add new texts to the group of their layer.
namespace terral::messages {

// ---- Database file and connection (store)
QString databaseBusy();
QString databaseDamaged(const QString &file);
QString databaseReadOnly(const QString &file);
QString diskFull(const QString &file);
QString ioError(const QString &file);
QString duplicateEntry(const QString &list, const QString &value);
QString recordChangedElsewhere();
QString textTooLong(const QString &field, int width);

// ---- Record machinery (fixed English texts)
QString deleteRecordQuestion();  // "Delete record?"
QString confirmTitle();          // "Confirm"
QString fieldNeedsValue(const QString &field);
QString fieldNotFound(const QString &field);
QString cannotCreateFile(const QString &file, const QString &why);

// ---- Pages

// ---- Documents, search and reports

// ---- Command-line tools

// ---- Help and installation
QString manualMissing(const QString &file);

} // namespace terral::messages
