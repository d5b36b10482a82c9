#include "datepair.h"
#include "boundcontrols.h"
#include "services.h"
#include "storeerror.h"
#include "tablecursor.h"
#include "value.h"
#include <QLineEdit>

namespace terral {

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(store::valuetext::dateFormat());
    // A typed date counts once it is complete, not at every digit.
    setKeyboardTracking(false);
    setDateQuietly(QDate(1899, 12, 30));
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (!m_quiet)
            emit picked(date);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, &DatePicker::typing);
}

void DatePicker::setDateQuietly(const QDate &date)
{
    m_quiet = true;
    setDate(date);
    m_quiet = false;
}

DatePair::DatePair(DatePicker *picker, BoundEdit *hidden, QObject *parent)
    : QObject(parent), m_picker(picker), m_hidden(hidden)
{
    connect(picker, &DatePicker::picked, this, &DatePair::pickerChange);
    connect(hidden, &QLineEdit::textChanged, this, &DatePair::editChange);
    store::TableCursor &cursor = hidden->tableCursor();
    // The hidden edit cannot take the focus; a refusal naming the column sends it to the picker.
    picker->setProperty("terralTable", hidden->property("terralTable"));
    picker->setProperty("terralColumn", hidden->property("terralColumn"));
    connect(picker, &DatePicker::typing, this, [this, &cursor] {
        if (cursor.state() != store::TableCursor::Browse)
            return;
        try {
            cursor.edit();
        } catch (const store::Error &e) {
            reportError(e, m_picker);
        }
    });
    cursor.addEditor(picker, [picker] { picker->interpretText(); });
    // The edit showed its text before the pair existed.
    if (!hidden->text().isEmpty())
        editChange();
}

QString DatePair::columnName() const { return m_hidden->columnName(); }

void DatePair::pickerChange()
{
    try {
        m_hidden->tableCursor().setText(m_hidden->column(), store::valuetext::formatDate(m_picker->date()));
    } catch (const store::Error &e) {
        reportError(e, m_picker);
    }
}

void DatePair::editChange()
{
    const QString text = m_hidden->text();
    if (!text.isEmpty()) {
        const auto date = store::valuetext::parseDate(text);
        if (!date) {
            services().messages->error(QStringLiteral("'%1' is not a valid date").arg(text));
            return;
        }
        m_picker->setDateQuietly(*date);
    }
    if (m_hidden->text().isEmpty())
        m_picker->setDateQuietly(services().clock->today());
}

void DatePair::todayWhenEmpty()
{
    if (m_hidden->tableCursor().text(m_hidden->column()).isEmpty())
        m_picker->setDateQuietly(services().clock->today());
}

} // namespace terral
