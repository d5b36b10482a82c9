#pragma once
#include "store/tablecursor.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

namespace terral {

class Error;

// Whether a focus change of this reason means the user left the control (a window switch, a menu
// or a popup such as a list's own drop-down does not).
bool focusLeaves(Qt::FocusReason reason);

// A record that the database refused stays pending: it is marked, so that nothing re-posts it
// behind the user's back, until it is posted or dropped.
void noteRefusal(store::TableCursor &cursor, const terral::Error &error);
bool holdsRefusedRecord(const store::TableCursor &cursor);
// A refused post or move as the person sees it: the record marked (noteRefusal) and the message
// shown near `near` (its column named by `table`'s label). A record someone else changed since the
// edit began is shown beside what was typed, and reloading it is offered: the typed values stay
// over the values stored now, to be posted again.
void presentRefusal(store::TableCursor &cursor, const terral::Error &error, QWidget *near,
                    const QString &table = QString());

// Typing in a field, a date or a grid cell of a table in Browse puts the table into Edit first.
// False, with the refusal shown near `near`, when the table cannot be edited.
bool editOnTyping(store::TableCursor &cursor, QWidget *near);

// What every data-aware control answers: the table and column it shows and the text it shows now.
class BoundControl : private store::PendingEditor
{
public:
    virtual ~BoundControl() = default;
    store::TableCursor &tableCursor() const { return m_cursor; }
    int column() const { return m_column; }
    QString columnName() const;
    // The text shown now, typed text included.
    virtual QString shownText() const = 0;
    // Shows the column of the current record again; typed text is dropped.
    virtual void showRecord() = 0;
    // The user changed the text since it was shown and it is not written yet.
    bool isTyped() const { return m_typed; }

protected:
    BoundControl(store::TableCursor &cursor, const QString &column);
    // Follows the cursor and writes typed text before every post and move. Call once the widget is built.
    void bind(QWidget *self);
    // The user changed the text: the table goes into Edit first (a new record on an empty table),
    // keeping what was typed. False when the table refused.
    bool userChanged(QWidget *self);
    // Writes the typed text; a refusal is shown and the text kept. False when refused.
    bool writeTyped(QWidget *self);
    // The control lost the focus: typed text is written when the user left it; a refused text
    // takes the focus back, so the text can be corrected.
    void focusLost(QWidget *self, Qt::FocusReason reason);
    // Writes `text` into the column; throws terral::Error when refused.
    void write(const QString &text);
    // Writes the item the user chose from the drop-down; a refusal is shown and the record shown
    // again, so the list does not keep a choice that was not stored.
    void writeChoice(QComboBox *self, int index);
    // Whether a focus change of this reason means the user left the control.
    static bool leaves(Qt::FocusReason reason) { return focusLeaves(reason); }

    bool m_typed = false;

private:
    // Typed text is written before every post and move.
    void writePending() override;

    store::TableCursor &m_cursor;
    int m_column;
    bool m_entering = false;
    std::unique_ptr<store::PendingEditorRegistration> m_pendingRegistration;
};

// One line bound to a column. A text column takes no more characters than its width.
class BoundEdit : public QLineEdit, public BoundControl
{
    Q_OBJECT
public:
    BoundEdit(store::TableCursor &cursor, const QString &column, QWidget *parent = nullptr);
    QString shownText() const override { return text(); }
    void showRecord() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Several lines bound to a long text column; line breaks are stored as CR LF.
class BoundMemo : public QPlainTextEdit, public BoundControl
{
    Q_OBJECT
public:
    BoundMemo(store::TableCursor &cursor, const QString &column, QWidget *parent = nullptr);
    QString shownText() const override;
    void showRecord() override;
    // Longer words than this make the memo break its lines anywhere (WrapAnywhere) rather than
    // between words, which would cost the square of the word's length.
    static constexpr int longestWordWrapped = 1000;
    // The longest run of characters without a space (a line break is one).
    static int longestWord(QStringView text);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    static QTextOption::WrapMode wrapModeFor(const QString &text);
    bool m_showing = false;
};

// A drop-down of fixed texts; a text typed that is not among them is stored as typed.
class FixedItemList : public QComboBox, public BoundControl
{
    Q_OBJECT
public:
    FixedItemList(store::TableCursor &cursor, const QString &column, const QStringList &items,
                  bool capitals = false, QWidget *parent = nullptr);
    QString shownText() const override { return currentText(); }
    void showRecord() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// A drop-down of the values of the same-named column of another table, one item per row, in
// stored order. Showing a value moves the other table to it; a value not among the items shows
// as empty text and stays in the record.
class LookupList : public QComboBox, public BoundControl
{
    Q_OBJECT
public:
    LookupList(store::TableCursor &cursor, const QString &column, store::TableCursor &list,
               QWidget *parent = nullptr);
    QString shownText() const override { return currentText(); }
    void showRecord() override;
    store::TableCursor &listTable() const { return m_list; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void select();
    // The first row of the other table that holds this text, pending values included; -1 for none.
    int firstRowOf(const QString &text) const;

    store::TableCursor &m_list;
    int m_listColumn;
};

} // namespace terral
