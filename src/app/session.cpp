/*
 * Decides three points of a session against the store: who may enter, what becomes of pending
 * edits at close, and whether an older database file is converted before it is opened. The login
 * check reads the first EMP001 row and compares it with what was typed. The close check gathers
 * every table cursor not in Browse, asks once, then posts or cancels them all. The start check
 * asks, then converts in place while a progress window moves one step per finished table. Each
 * returns a value that the caller uses to go on or to stop.
 */
#include "app/session.h"
#include "app/application.h"
#include "core/services.h"
#include "store/store.h"
#include "core/messages.h"
#include "oldfile/conversion.h"
#include "oldfile/jetfile.h"
#include "store/schema.h"
#include "ui/errorview.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace terral {

Credentials storedCredentials(store::Store &store)
{
    // With no rows there is no stored user, so both fields come back empty; otherwise only row 0
    // counts, its columns looked up by name.
    store::TableCursor &emp = store.table(QStringLiteral("EMP001"));
    if (emp.isEmpty())
        return {};
    return {emp.text(0, emp.columnIndex(QStringLiteral("USUSIS"))),
            emp.text(0, emp.columnIndex(QStringLiteral("SENUSU")))};
}

QString loginRefusal(const Credentials &stored, const QString &typedUser, const QString &typedPassword)
{
    // The user is checked before the password, so when both are wrong the user message wins; with
    // "adm" stored, typing "ADM" is refused here.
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
        // A cursor in Browse holds no edit in progress and is left out of the question.
        if (t->state() == store::TableCursor::Browse)
            continue;
        // Text still in a control reaches the record first. A text the column refuses is a change
        // too: the question comes first, and Sim shows the refusal.
        bool refused = false;
        try {
            t->updateRecord();
        } catch (const std::exception &) {
            refused = true;
        }
        if (refused || t->isModified())
            changed.push_back(t);
    }
    if (changed.empty())
        return true;
    switch (services().messages->ask(QString::fromUtf8(unsavedQuestion))) {
    case Messages::Yes:
        // updateRecord runs again because the first try may have thrown. The first table that
        // fails stops the loop, leaving later tables unposted and the program open.
        for (store::TableCursor *t : changed)
            if (!guarded([t] {
                    t->updateRecord();
                    t->post();
                }))
                return false;
        return true;
    case Messages::No:
        // Cancel makes every control show its record again, dropping what was typed.
        for (store::TableCursor *t : changed)
            t->cancel();
        return true;
    case Messages::Cancel:
        break;
    }
    return false;
}

bool convertOldFileAtStart(const QString &path)
{
    const oldfile::JetKind kind = oldfile::jetKind(path);
    // Not an old-format file: the database opens as it stands.
    if (kind == oldfile::JetKind::None)
        return true;
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (services().messages->ask(messages::oldFileConvertQuestion(shown, oldfile::describe(kind))) != Messages::Yes)
        return false;

    // An empty cancel text leaves the dialog with no cancel button. The bar has one step per
    // schema table, and a zero minimum duration shows it at once.
    QProgressDialog progress(messages::oldFileConverting(), QString(), 0, int(store::schema::tables().size()));
    progress.setWindowTitle(QLatin1String(applicationTitle));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    QString lastTable;
    int tablesDone = 0;
    // A table counts as done only when a different table name arrives, so calls for A, A, then B
    // give 0, 0, 1.
    const oldfile::Progress step = [&](const QString &table, qint64 rows) {
        if (table != lastTable) {
            if (!lastTable.isEmpty())
                ++tablesDone;
            lastTable = table;
        }
        progress.setValue(tablesDone);
        progress.setLabelText(messages::oldFileProgress(table, rows));
        // The dialog keeps painting while clicks and keys are kept from the window during
        // conversion.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    oldfile::ConversionSummary summary;
    if (!guarded([&] { summary = oldfile::convertInPlace(path, step); }))
        return false;
    // No name ever follows the last table, so the bar is filled here.
    progress.setValue(progress.maximum());
    services().messages->inform(summary.lines(path).join(QLatin1Char('\n')));
    return true;
}

} // namespace terral
