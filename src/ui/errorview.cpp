#include "ui/errorview.h"
#include "core/messages.h"
#include <new>
#include "core/error.h"
#include "core/services.h"
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace terral {

namespace {

bool boundTo(const QWidget *w, const QString &table, const QString &column)
{
    return w && w->property(boundColumnProperty).toString() == column
           && w->property(boundTableProperty).toString() == table;
}

} // namespace

QString fieldCaption(const QString &table, const QString &column, const QWidget *near)
{
    if (!near)
        return column;
    // Hidden controls too: a column typed through another control (a picker, a chooser) keeps its
    // name on the hidden one.
    const QList<QWidget *> widgets = near->window()->findChildren<QWidget *>();
    for (const QWidget *w : widgets)
        if (const auto *label = qobject_cast<const QLabel *>(w); label && boundTo(label->buddy(), table, column))
            if (!label->text().isEmpty())
                return label->text();
    for (const QWidget *w : widgets)
        if (boundTo(w, table, column) && !w->accessibleName().isEmpty())
            return w->accessibleName();
    return column;
}

void showError(const terral::Error &error, QWidget *near)
{
    const QVariant table = near ? near->property(boundTableProperty) : QVariant();
    showError(error, near, table.toString());
}

void showError(const terral::Error &error, QWidget *near, const QString &table)
{
    QString message = error.message();
    const bool aboutOurColumn = near && !error.field().isEmpty() && !table.isEmpty();
    // A message about a column names it as the page's label does, not by its column name.
    if (aboutOurColumn) {
        const QString quoted = QLatin1Char('"') + error.field() + QLatin1Char('"');
        if (message.contains(quoted))
            message.replace(quoted, QLatin1Char('"') + fieldCaption(table, error.field(), near) + QLatin1Char('"'));
    }
    services().messages->error(message);
    if (!aboutOurColumn)
        return;
    QWidget *window = near->window();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Only a control the person can see: another page's copy of the column is no place to type.
        if (boundTo(w, table, error.field()) && w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(window)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QString errorText(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const terral::Error *>(&error))
        return e->message();
    // A library's own what() is English and technical; the person gets what it means for them.
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return messages::outOfMemory();
    return messages::unexpectedFailure();
}

void showError(const std::exception &error, QWidget *near)
{
    if (const auto *e = dynamic_cast<const terral::Error *>(&error))
        showError(*e, near);
    else
        showError(errorText(error));
}

void showError(const std::exception &error, QWidget *near, const QString &table)
{
    if (const auto *e = dynamic_cast<const terral::Error *>(&error))
        showError(*e, near, table);
    else
        showError(errorText(error));
}

void showError(const QString &text) { services().messages->error(text); }

} // namespace terral
