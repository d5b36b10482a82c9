#include "session.h"
#include "application.h"
#include "services.h"
#include "store.h"

namespace terral {

Credentials storedCredentials(store::Store &store)
{
    store::TableCursor &emp = store.table(QStringLiteral("EMP001"));
    if (emp.isEmpty())
        return {};
    return {emp.text(0, emp.columnIndex(QStringLiteral("USUSIS"))),
            emp.text(0, emp.columnIndex(QStringLiteral("SENUSU")))};
}

QString loginRefusal(const Credentials &stored, const QString &typedUser, const QString &typedPassword)
{
    if (typedUser != stored.user)
        return QStringLiteral("Usuário Incorreto! O sistema será finalizado.");
    if (typedPassword != stored.password)
        return QStringLiteral("Senha Incorreta! O sistema será finalizado.");
    return QString();
}

bool settleUnsavedChanges(store::Store &store)
{
    std::vector<store::TableCursor *> changed;
    for (store::TableCursor *t : store.tables()) {
        if (t->state() == store::TableCursor::Browse)
            continue;
        // Text still in a control reaches the record first.
        if (!guarded([t] { t->updateRecord(); }))
            return false;
        if (t->isModified())
            changed.push_back(t);
    }
    if (changed.empty())
        return true;
    switch (services().messages->ask(QString::fromUtf8(unsavedQuestion))) {
    case Messages::Yes:
        for (store::TableCursor *t : changed)
            if (!guarded([t] { t->post(); }))
                return false;
        return true;
    case Messages::No:
        for (store::TableCursor *t : changed)
            t->cancel();
        return true;
    case Messages::Cancel:
        break;
    }
    return false;
}

} // namespace terral
