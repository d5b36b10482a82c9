#include "pages/boundcontrols.h"
#include "ui/errorview.h"
#include "core/messages.h"
#include "core/services.h"
#include "core/error.h"
#include "pages/recordmodel.h"
#include "store/tablecursor.h"
#include "store/tableimport.h"
#include "store/value.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QTextOption>
#include <QValidator>
#include <QWheelEvent>
#include <algorithm>

namespace terral {

namespace {
// Lists take wheel steps only with the focus; without it the wheel scrolls what holds them.
bool wheelStepsIgnored(QWidget *control, QWheelEvent *event)
{
    if (control->hasFocus())
        return false;
    event->ignore();
    return true;
}
} // namespace

BoundControl::BoundControl(store::TableCursor &cursor, const QString &column)
    : m_cursor(cursor), m_column(cursor.columnIndex(column))
{
    if (m_column < 0)
        throw terral::Error(messages::tableFieldNotFound(cursor.name(), column));
}

QString BoundControl::columnName() const { return QLatin1String(m_cursor.column(m_column).name); }

void BoundControl::bind(QWidget *self)
{
    self->setProperty(boundTableProperty, m_cursor.name());
    self->setProperty(boundColumnProperty, columnName());
    const auto show = [this] {
        if (!m_entering)
            showRecord();
    };
    using C = store::TableCursor;
    QObject::connect(&m_cursor, &C::currentChanged, self, show);
    QObject::connect(&m_cursor, &C::resetDone, self, show);
    // Post and cancel both end in Browse; cancel must drop what was typed.
    QObject::connect(&m_cursor, &C::stateChanged, self, show);
    QObject::connect(&m_cursor, &C::fieldChanged, self, [this, show](int col) {
        if (col == m_column)
            show();
    });
    m_pendingRegistration =
        std::make_unique<store::PendingEditorRegistration>(m_cursor, static_cast<store::PendingEditor &>(*this));
    showRecord();
}

void BoundControl::writePending()
{
    if (m_typed)
        write(shownText());
}

bool BoundControl::userChanged(QWidget *self)
{
    m_typed = true;
    if (m_cursor.state() != store::TableCursor::Browse)
        return true;
    // Entering Edit makes every control show the record again; this one keeps what was typed.
    m_entering = true;
    const bool editing = editOnTyping(m_cursor, self);
    m_entering = false;
    if (!editing)
        showRecord();
    return editing;
}

bool editOnTyping(store::TableCursor &cursor, QWidget *near)
{
    return cursor.state() != store::TableCursor::Browse || guarded([&cursor] { cursor.edit(); }, near);
}

bool BoundControl::writeTyped(QWidget *self)
{
    if (!m_typed)
        return true;
    return guarded([&] { write(shownText()); }, self);
}

void BoundControl::focusLost(QWidget *self, Qt::FocusReason reason)
{
    if (!leaves(reason) || writeTyped(self))
        return;
    // A control on a page being hidden cannot hold the focus.
    if (self->isVisible())
        self->setFocus(Qt::OtherFocusReason);
}

void BoundControl::write(const QString &text)
{
    m_cursor.setText(m_column, text);
    m_typed = false;
}

void BoundControl::writeChoice(QComboBox *self, int index)
{
    if (index < 0)
        return;
    if (!guarded([&] { write(self->itemText(index)); }, self))
        showRecord();
}

bool focusLeaves(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::MenuBarFocusReason;
}

void noteRefusal(store::TableCursor &cursor, const terral::Error &error)
{
    // Only the database's own refusals: a refused text never reached it.
    if (error.statement().isEmpty() || cursor.state() == store::TableCursor::Browse)
        return;
    if (!cursor.property("terralRefusalWatched").toBool()) {
        cursor.setProperty("terralRefusalWatched", true);
        const auto clear = [&cursor] {
            if (cursor.state() == store::TableCursor::Browse)
                cursor.setProperty("terralRefused", false);
        };
        QObject::connect(&cursor, &store::TableCursor::stateChanged, &cursor, clear);
        QObject::connect(&cursor, &store::TableCursor::resetDone, &cursor, clear);
    }
    cursor.setProperty("terralRefused", true);
}

void presentRefusal(store::TableCursor &cursor, const terral::Error &error, QWidget *near, const QString &table)
{
    noteRefusal(cursor, error);
    if (error.code() != terral::Error::Code::RecordChanged || cursor.state() != store::TableCursor::Edit) {
        if (table.isEmpty())
            showError(error, near);
        else
            showError(error, near, table);
        return;
    }
    bool found = false;
    std::vector<store::Value> stored;
    if (!guarded([&] { stored = cursor.storedNow(&found); }, near))
        return;
    if (!found) {
        showError(terral::Error(terral::Error::Code::RecordGone, messages::recordDeletedElsewhere()), near);
        return;
    }
    QStringList differences;
    for (int c = 0; c < cursor.columnCount(); ++c) {
        const QString typed = cursor.text(c);
        const QString now = store::valuetext::format(cursor.column(c).kind, stored[size_t(c)]);
        if (typed != now)
            differences << messages::recordChangedField(
                store::importnames::columnNames(cursor.name(), QLatin1String(cursor.column(c).name)).constFirst(), typed,
                now);
    }
    if (services().messages->confirm(messages::recordChangedChoice(differences), messages::recordChangedTitle()))
        guarded([&] { cursor.rebase(); }, near);
}

bool holdsRefusedRecord(const store::TableCursor &cursor)
{
    return cursor.state() != store::TableCursor::Browse && cursor.property("terralRefused").toBool();
}

// ---------------------------------------------------------------------------------------------

BoundEdit::BoundEdit(store::TableCursor &cursor, const QString &column, QWidget *parent)
    : QLineEdit(parent), BoundControl(cursor, column)
{
    setObjectName(column);
    if (cursor.column(this->column()).kind == store::Kind::Text) {
        const int width = cursor.width(this->column());
        if (width > 0)
            setMaxLength(width);
    }
    connect(this, &QLineEdit::textEdited, this, [this] { userChanged(this); });
    bind(this);
}

void BoundEdit::showRecord()
{
    setText(tableCursor().text(column()));
    setCursorPosition(0);
    m_typed = false;
}

void BoundEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    focusLost(this, event->reason());
}

void BoundEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape takes back what was typed, as the column holds it.
    if (event->key() == Qt::Key_Escape && m_typed) {
        showRecord();
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

BoundMemo::BoundMemo(store::TableCursor &cursor, const QString &column, QWidget *parent)
    : QPlainTextEdit(parent), BoundControl(cursor, column)
{
    setObjectName(column);
    setTabChangesFocus(true);
    // Lines break between words, and a word longer than the line anywhere in it.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A word typed or pasted past the limit. The document tells of a change before it is laid out,
    // but setPlainText() lays out first: showRecord() sets the mode itself.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (wordWrapMode() != QTextOption::WrapAnywhere && longestWord(document()->toPlainText()) > longestWordWrapped)
            setWordWrapMode(QTextOption::WrapAnywhere);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            userChanged(this);
    });
    bind(this);
}

int BoundMemo::longestWord(QStringView text)
{
    int longest = 0, run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Qt, to break a line at a word boundary, looks for the end of the word it is in: across a word
// of n characters that is a walk to its end for each of its n / line length lines, so a 1 MB word
// took half a minute. A text with such a word breaks anywhere, its other words too; every other
// text keeps its breaks between words. Once set, the mode stays until another record is shown:
// an undo may bring the long word back.
QTextOption::WrapMode BoundMemo::wrapModeFor(const QString &text)
{
    return longestWord(text) > longestWordWrapped ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QString BoundMemo::shownText() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void BoundMemo::showRecord()
{
    QString text = tableCursor().text(column());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_showing = true;
    if (toPlainText() != text) {
        const QTextOption::WrapMode mode = wrapModeFor(text);
        if (mode != wordWrapMode()) {
            clear(); // the old text is not laid out again in the new mode
            setWordWrapMode(mode);
        }
        setPlainText(text);
    }
    m_showing = false;
    m_typed = false;
}

void BoundMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    focusLost(this, event->reason());
}

// ---------------------------------------------------------------------------------------------

namespace {
// A list must not measure all its items the first time it is shown (the plot list holds thousands):
// it asks for room for `chars` characters, and the page's layout gives it its width.
void sizeByLength(QComboBox *box, int chars)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(std::clamp(chars, 6, 15));
}

class CapitalsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

FixedItemList::FixedItemList(store::TableCursor &cursor, const QString &column, const QStringList &items,
                             bool capitals, QWidget *parent)
    : QComboBox(parent), BoundControl(cursor, column)
{
    setObjectName(column);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // What is typed is stored as typed: no completion into an item.
    setCompleter(nullptr);
    addItems(items);
    int longest = 0;
    for (const QString &item : items)
        longest = std::max(longest, int(item.size()));
    sizeByLength(this, longest);
    // The wheel must not give a list the focus on its way through the page.
    setFocusPolicy(Qt::StrongFocus);
    if (capitals)
        setValidator(new CapitalsValidator(this));
    if (cursor.column(this->column()).kind == store::Kind::Text && cursor.width(this->column()) > 0)
        lineEdit()->setMaxLength(cursor.width(this->column()));
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { userChanged(this); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { writeChoice(this, index); });
    bind(this);
}

void FixedItemList::showRecord()
{
    const QString text = tableCursor().text(column());
    setCurrentIndex(findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    setEditText(text);
    lineEdit()->setCursorPosition(0);
    m_typed = false;
}

void FixedItemList::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    focusLost(this, event->reason());
}

void FixedItemList::wheelEvent(QWheelEvent *event)
{
    if (!wheelStepsIgnored(this, event))
        QComboBox::wheelEvent(event);
}

// ---------------------------------------------------------------------------------------------

LookupList::LookupList(store::TableCursor &cursor, const QString &column, store::TableCursor &list,
                       QWidget *parent)
    : QComboBox(parent), BoundControl(cursor, column), m_list(list), m_listColumn(list.columnIndex(column))
{
    if (m_listColumn < 0)
        throw terral::Error(messages::tableFieldNotFound(list.name(), column));
    setObjectName(column);
    sizeByLength(this, list.column(m_listColumn).kind == store::Kind::Text ? list.width(m_listColumn) : 0);
    setFocusPolicy(Qt::StrongFocus);
    // The items are the other table's rows, read as the drop-down shows them: every list of the
    // column shares one model, and the drop-down measures one row, not all of them.
    if (auto *items = qobject_cast<QListView *>(view()))
        items->setUniformItemSizes(true);
    setModel(ListColumnModel::shared(list, m_listColumn));
    // The shared model follows the other table first (it was connected first); then the shown
    // item is found again. Showing it again does not move that table.
    using C = store::TableCursor;
    connect(&list, &C::rowInserted, this, &LookupList::select);
    connect(&list, &C::rowRemoved, this, &LookupList::select);
    connect(&list, &C::rowChanged, this, &LookupList::select);
    connect(&list, &C::resetDone, this, &LookupList::select);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { writeChoice(this, index); });
    bind(this);
}

int LookupList::firstRowOf(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    return m_list.findRow({{m_listColumn, text, store::TableCursor::Match::Exact}});
}

void LookupList::select()
{
    int row = -1;
    try {
        row = firstRowOf(tableCursor().text(column()));
    } catch (const terral::Error &) {
        // The file cannot be read now: no item is shown rather than a wrong one.
    }
    setCurrentIndex(row);
}

void LookupList::showRecord()
{
    select();
    m_typed = false;
    if (currentIndex() < 0)
        return;
    const QString value = currentText();
    try {
        // A pending record there that the database refused is the user's to fix where it was
        // reported: this list does not post it again behind the user's back.
        if (holdsRefusedRecord(m_list))
            return;
        // As a locate: the other table's pending record is saved or dropped first, and only then
        // is the value's first row looked up, since that may have moved or gone.
        m_list.checkBrowseMode();
        const int row = firstRowOf(value);
        if (row >= 0)
            m_list.moveTo(row);
    } catch (const terral::Error &e) {
        presentRefusal(m_list, e, this);
    }
}

void LookupList::wheelEvent(QWheelEvent *event)
{
    if (!wheelStepsIgnored(this, event))
        QComboBox::wheelEvent(event);
}

} // namespace terral
