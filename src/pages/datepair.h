#pragma once
#include <QDateEdit>
#include <QObject>

namespace terral {

class BoundEdit;

// A date picker with a drop-down calendar showing the user's short date. Setting its date from
// the program never counts as the user's pick.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);
    void setDateQuietly(const QDate &date);

signals:
    void picked(const QDate &date);
    // The user is typing a date that is not complete yet.
    void typing();

private:
    bool m_quiet = false;
};

// A date picker kept in step with a hidden bound edit on a date column. Neither change operation
// runs the other: a pick writes the column, the column's new text sets the picker quietly.
class DatePair : public QObject
{
    Q_OBJECT
public:
    DatePair(DatePicker *picker, BoundEdit *hidden, QObject *parent = nullptr);
    DatePicker *picker() const { return m_picker; }
    BoundEdit *hiddenEdit() const { return m_hidden; }
    QString columnName() const;

    // The user picked a date: the table goes into Edit (a new record on an empty table) and the
    // column takes the date as text; nothing is posted. A date being typed counts once it is
    // complete; its first key already puts the table into Edit, and a post or a move takes it.
    void pickerChange();
    // The hidden edit's text changed: the picker shows that date, or today when it is empty.
    void editChange();
    // Page entry from the main menu: today, when the column is empty in the current record.
    void todayWhenEmpty();

private:
    DatePicker *m_picker;
    BoundEdit *m_hidden;
};

} // namespace terral
