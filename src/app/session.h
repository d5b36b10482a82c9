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

constexpr const char *unsavedQuestion = "Existem alterações não salvas. Deseja salvá-las antes de sair?";

} // namespace terral
