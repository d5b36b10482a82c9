/*
 * A row of tool buttons that drives a table cursor: each button made runs one cursor operation,
 * and their enabled states follow the cursor's current row, row count and edit state. Button looks
 * come from a static table indexed by the Button value, so the table's order must match the
 * enum's. updateButtons reruns on every cursor signal that can change position, count or state,
 * and after each click. A refusal thrown by a cursor operation is shown through presentRefusal
 * instead of leaving click.
 */
#include "ui/look.h"
#include "ui/errorview.h"
#include "core/messages.h"
#include "pages/recordnavigator.h"
#include "pages/boundcontrols.h"
#include "core/services.h"
#include "core/error.h"
#include "store/tablecursor.h"
#include <QHBoxLayout>
#include <QToolButton>

namespace terral {

namespace {
struct ButtonLook {
    const char *name;
    const char *picture;
    const char *hint;
};

const ButtonLook &look(RecordNavigator::Button b)
{
    // Ten entries, one per Button listed by allButtons, in the same order.
    static const ButtonLook looks[] = {
        {"nbFirst", ":/img/nav_first.svg", "Primeiro registro"},
        {"nbPrior", ":/img/nav_prior.svg", "Registro anterior"},
        {"nbNext", ":/img/nav_next.svg", "Próximo registro"},
        {"nbLast", ":/img/nav_last.svg", "Último registro"},
        {"nbInsert", ":/img/nav_insert.svg", "Inserir registro"},
        {"nbDelete", ":/img/nav_delete.svg", "Excluir registro"},
        {"nbEdit", ":/img/nav_edit.svg", "Editar registro"},
        {"nbPost", ":/img/nav_post.svg", "Gravar registro"},
        {"nbCancel", ":/img/nav_cancel.svg", "Cancelar edição"},
        {"nbRefresh", ":/img/nav_refresh.svg", "Atualizar dados"},
    };
    return looks[b];
}
} // namespace

QList<RecordNavigator::Button> RecordNavigator::allButtons()
{
    // This order fixes the left-to-right layout, whatever order the caller asks for.
    return {First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh};
}

QList<RecordNavigator::Button> RecordNavigator::editButtons() { return {Edit, Post, Cancel, Refresh}; }

QString RecordNavigator::buttonName(Button b) { return QLatin1String(look(b).name); }

RecordNavigator::RecordNavigator(store::TableCursor &cursor, const QList<Button> &buttons, QWidget *parent)
    : QWidget(parent), m_cursor(cursor)
{
    // Tags the widget with the name of the table it is bound to.
    setProperty(boundTableProperty, cursor.name());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Walking allButtons instead of the requested list keeps the fixed order and makes one button
    // each even if a Button is requested twice.
    for (Button b : allButtons()) {
        if (!buttons.contains(b))
            continue;
        auto *button = new QToolButton(this);
        button->setObjectName(buttonName(b));
        button->setIcon(pictureIcon(QLatin1String(look(b).picture)));
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(26, 25);
        button->setToolTip(QString::fromUtf8(look(b).hint));
        button->setAccessibleName(button->toolTip());
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, b] { click(b); });
        // The pairs serve both button() lookups and updateButtons.
        m_buttons.append({b, button});
    }
    using C = store::TableCursor;
    for (auto signal : {&C::currentChanged, &C::stateChanged, &C::resetDone})
        connect(&cursor, signal, this, &RecordNavigator::updateButtons);
    connect(&cursor, &C::rowInserted, this, &RecordNavigator::updateButtons);
    connect(&cursor, &C::rowRemoved, this, &RecordNavigator::updateButtons);
    updateButtons();
}

QToolButton *RecordNavigator::button(Button b) const
{
    for (const auto &p : m_buttons)
        if (p.first == b)
            return p.second;
    // Null for a Button that was not requested.
    return nullptr;
}

void RecordNavigator::updateButtons()
{
    const int row = m_cursor.currentRow();
    const int rows = m_cursor.rowCount();
    const bool browsing = m_cursor.state() == store::TableCursor::Browse;
    for (const auto &[b, button] : m_buttons) {
        bool enabled = true;
        switch (b) {
        case First:
        // Row 0, or -1 with no current row, disables First and Prior.
        case Prior: enabled = row > 0; break;
        case Next:
        // With 5 rows, row 4 gives 4 < 4, false, so Next and Last are disabled on the last row;
        // row -1 disables them too.
        case Last: enabled = row >= 0 && row < rows - 1; break;
        case Insert:
        case Refresh: enabled = true; break;
        case Delete: enabled = rows > 0; break;
        case Edit: enabled = browsing; break;
        case Post:
        // Edit is enabled only while browsing, Post and Cancel only while editing or inserting.
        case Cancel: enabled = !browsing; break;
        }
        button->setEnabled(enabled);
    }
}

void RecordNavigator::click(Button b)
{
    try {
        switch (b) {
        case First: m_cursor.first(); break;
        case Prior: m_cursor.prior(); break;
        case Next: m_cursor.next(); break;
        case Last: m_cursor.last(); break;
        case Insert: m_cursor.insert(); break;
        case Delete:
            // With no rows nothing is asked; a declined question leaves the cursor unchanged.
            if (m_cursor.rowCount() > 0
                && services().messages->confirm(messages::deleteRecordQuestion(), messages::confirmTitle()))
                m_cursor.remove();
            break;
        case Edit: m_cursor.edit(); break;
        case Post: m_cursor.post(); break;
        case Cancel: m_cursor.cancel(); break;
        case Refresh: m_cursor.refresh(); break;
        }
    } catch (const terral::Error &e) {
        presentRefusal(m_cursor, e, this);
    }
    // Runs after success and refusal alike, so the buttons match whatever state the cursor is left
    // in.
    updateButtons();
}

} // namespace terral
