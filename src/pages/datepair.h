#pragma once
#include "pages/recordmodel.h"
#include "store/tablecursor.h"
#include <QDateEdit>
#include <QObject>
#include <memory>
#include <optional>

namespace terral {

class BoundEdit;

// What a person types into a date picker, read as the picker's sections (day, month and year in
// the locale's order). Typing starts in the section `start`; two digits fill a day or a month and
// move on, so the separator typed right after them does not skip a section. A text that holds a
// whole date is read from the first section wherever it started.
class DateTyping
{
public:
    DateTyping(QString order, int start) : m_order(std::move(order)), m_start(start) {}
    void type(QChar c);
    void backspace();
    bool isEmpty() const { return m_typed.isEmpty(); }
    // The text as it reads now: the sections before the start taken from `shown`.
    QString text(const QDate &shown, QChar separator) const;
    // The date typed, the sections not typed taken from `shown`; none when it is not a date a
    // picker takes.
    std::optional<QDate> date(const QDate &shown) const;

private:
    // The typed sections from the section where they fall, or none when the text overflows.
    std::optional<QStringList> sections(int start) const;
    // From the start section, or from the first when the text does not fit after the start.
    std::pair<int, QStringList> reading() const;

    QString m_order; // "dMy", "yMd" …
    int m_start;
    QString m_typed;
};

// A date picker with a drop-down calendar showing the user's short date. Setting its date from
// the program never counts as the user's pick; a date typed whole counts once it is complete,
// and a date chosen in the calendar counts even when it is the one shown.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);
    void setDateQuietly(const QDate &date);
    // A date being typed becomes the picked date; throws terral::Error when it is not a date, and
    // the picker keeps its date.
    void commitTyping();
    bool isTyping() const { return m_typing.has_value(); }

signals:
    void picked(const QDate &date);
    // The user started typing a date.
    void typing();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showTyping();
    void stopTyping();
    int sectionIndexAtCursor() const;

    bool m_quiet = false;
    std::optional<DateTyping> m_typing;
};

// A date picker kept in step with a hidden bound edit on a date column. Neither change operation
// runs the other: a pick writes the column, the column's new text sets the picker quietly.
class DatePair : public QObject, private store::PendingEditor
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
    // On a hidden page this waits until the page is shown.
    void editChange();
    // The page was shown: a text that changed while it was hidden is shown now.
    void pageShown();
    // Page entry from the main menu: today, when the column is empty in the current record.
    void todayWhenEmpty();

private:
    // A date being typed is taken before every post and move.
    void writePending() override;

    DatePicker *m_picker;
    BoundEdit *m_hidden;
    bool m_stale = false;
    // For as long as the picker lives.
    std::unique_ptr<store::PendingEditorRegistration> m_pendingRegistration;
};

// Whether `w` sits on a page that is hidden now (a page of the page set that is not shown).
bool onHiddenPage(const QWidget *w);

} // namespace terral
