#pragma once
#include <QString>

namespace store { class Store; }

namespace terral {

// The property's system user and password: the first row of EMP001. An empty user switches the login off.
struct Credentials {
    QString user;
    QString password;
};
Credentials storedCredentials(store::Store &store);

// The message that ends the program for what was typed, or empty when the check passes.
// Exact comparison: letter case and blanks count.
QString loginRefusal(const Credentials &stored, const QString &typedUser, const QString &typedPassword);

// Before the program ends: records changed in Edit or Insert are, on the user's answer, posted
// or dropped. False when the program must stay open (Cancelar, or a refused text or post, shown).
bool settleUnsavedChanges(store::Store &store);

// At start, where the working folder's "TERRAL.mdb" is the earlier version's Access file: asks
// whether to convert it now, keeping the original, and converts with a progress window on Sim.
// True when the program may go on opening the database as usual (nothing to convert, or
// converted); false on Não or a failed conversion (shown), with the original in place.
bool convertOldFileAtStart(const QString &path);

constexpr const char *unsavedQuestion = "Existem alterações não salvas. Deseja salvá-las antes de sair?";

} // namespace terral
