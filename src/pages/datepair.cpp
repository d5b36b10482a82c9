#include "pages/datepair.h"
#include "ui/errorview.h"
#include "pages/boundcontrols.h"
#include "core/messages.h"
#include "core/services.h"
#include "core/error.h"
#include "store/tablecursor.h"
#include "store/value.h"
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace terral {

namespace {

// The order of day, month and year in the short date format, and its separator.
struct DateOrder {
    QString order;
    QChar separator = QLatin1Char('/');
};

DateOrder dateOrder()
{
    const QString format = store::valuetext::dateFormat();
    DateOrder o;
    bool separatorSeen = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            if (!o.order.contains(c))
                o.order += c;
        } else if (!c.isLetter() && !separatorSeen && !o.order.isEmpty()) {
            o.separator = c;
            separatorSeen = true;
        }
    }
    if (o.order.size() != 3)
        o.order = QStringLiteral("dMy");
    return o;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int sectionValue(const QDate &date, QChar section)
{
    return section == QLatin1Char('d') ? date.day() : section == QLatin1Char('M') ? date.month() : date.year();
}

QString sectionText(const QDate &date, QChar section)
{
    return QStringLiteral("%1").arg(sectionValue(date, section), section == QLatin1Char('y') ? 4 : 2, 10,
                                    QLatin1Char('0'));
}

} // namespace

bool onHiddenPage(const QWidget *w)
{
    for (const QWidget *p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
        if (p->isHidden())
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

void DateTyping::type(QChar c) { m_typed += c; }

void DateTyping::backspace() { m_typed.chop(1); }

std::optional<QStringList> DateTyping::sections(int start) const
{
    QStringList out;
    QString current;
    int section = start;
    bool justFilled = false;
    for (const QChar c : m_typed) {
        if (!isDigit(c)) {
            // The separator after a section that filled itself only confirms the move.
            if (justFilled || current.isEmpty()) {
                justFilled = false;
                continue;
            }
            out << current;
            current.clear();
            ++section;
            continue;
        }
        if (section >= 3)
            return std::nullopt;
        justFilled = false;
        current += c;
        if (current.size() == (m_order.at(section) == QLatin1Char('y') ? 4 : 2)) {
            out << current;
            current.clear();
            ++section;
            justFilled = true;
        }
    }
    if (!current.isEmpty()) {
        if (section >= 3)
            return std::nullopt;
        out << current;
    }
    return out;
}

std::pair<int, QStringList> DateTyping::reading() const
{
    if (const auto fromStart = sections(m_start))
        return {m_start, *fromStart};
    if (m_start != 0)
        if (const auto whole = sections(0))
            return {0, *whole};
    return {-1, {}};
}

QString DateTyping::text(const QDate &shown, QChar separator) const
{
    const auto [start, typed] = reading();
    if (start < 0)
        return m_typed;
    QStringList parts;
    for (int s = 0; s < start; ++s)
        parts << sectionText(shown, m_order.at(s));
    parts += typed;
    QString out = parts.join(separator);
    // A section just ended, by its last digit or a separator: the next one is being typed.
    const int ended = start + int(typed.size());
    if (!m_typed.isEmpty() && ended < 3 && !typed.isEmpty()) {
        const QString &last = typed.constLast();
        const bool full = last.size() == (m_order.at(ended - 1) == QLatin1Char('y') ? 4 : 2);
        if (full || !isDigit(m_typed.back()))
            out += separator;
    }
    return out;
}

std::optional<QDate> DateTyping::date(const QDate &shown) const
{
    const auto [start, typed] = reading();
    if (start < 0 || typed.isEmpty())
        return std::nullopt;
    const QDate base = shown.isValid() ? shown : QDate(2000, 1, 1);
    int values[3] = {sectionValue(base, m_order.at(0)), sectionValue(base, m_order.at(1)),
                     sectionValue(base, m_order.at(2))};
    for (int i = 0; i < typed.size(); ++i)
        values[start + i] = typed.at(i).toInt();
    int d = 0, m = 0, y = 0;
    for (int s = 0; s < 3; ++s)
        (m_order.at(s) == QLatin1Char('d') ? d : m_order.at(s) == QLatin1Char('M') ? m : y) = values[s];
    const QDate date(y, m, d);
    if (!isPickableDate(date))
        return std::nullopt;
    return date;
}

// ---------------------------------------------------------------------------------------------

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(store::valuetext::dateFormat());
    // Never a date before 1900: QDateEdit's own minimum would be stored without a word.
    setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    // Typing is read here, whole; the wheel only steps a picker that has the focus.
    setKeyboardTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    auto *calendar = new QCalendarWidget(this);
    // Connected before the picker connects its own, so the date shown is still the old one:
    // choosing the date already shown is a pick too.
    const auto choose = [this](const QDate &chosen) {
        if (chosen == date() && !m_quiet)
            emit picked(chosen);
    };
    connect(calendar, &QCalendarWidget::clicked, this, choose);
    connect(calendar, &QCalendarWidget::activated, this, choose);
    setCalendarWidget(calendar);
    setDateQuietly(QDate(1900, 1, 1));
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (!m_quiet)
            emit picked(date);
    });
}

void DatePicker::setDateQuietly(const QDate &date)
{
    m_typing.reset();
    m_quiet = true;
    setDate(date);
    m_quiet = false;
    lineEdit()->setText(textFromDateTime(dateTime()));
}

int DatePicker::sectionIndexAtCursor() const
{
    const QLineEdit *edit = lineEdit();
    if (edit->hasSelectedText() && edit->selectedText().size() >= edit->text().size())
        return 0;
    return std::clamp(currentSectionIndex(), 0, 2);
}

void DatePicker::showTyping()
{
    // Half a date is not for the date edit to read: it would correct "31/02" into another date,
    // show that and even take it as its own.
    QLineEdit *edit = lineEdit();
    const QSignalBlocker quiet(edit);
    const QValidator *corrector = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(m_typing->text(date(), dateOrder().separator));
    edit->setValidator(corrector);
}

void DatePicker::stopTyping()
{
    m_typing.reset();
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void DatePicker::commitTyping()
{
    if (!m_typing)
        return;
    const QString typed = m_typing->text(date(), dateOrder().separator);
    const auto typedDate = m_typing->date(date());
    stopTyping();
    if (!typedDate)
        throw terral::Error(messages::pickerDateRefused(typed));
    m_quiet = true;
    setDate(*typedDate);
    m_quiet = false;
    lineEdit()->setText(textFromDateTime(dateTime()));
    emit picked(*typedDate);
}

bool DatePicker::event(QEvent *event)
{
    // Tab is taken before keyPressEvent, and in the day or month section Qt's date editor then
    // moves on by reading the half-typed text itself: end the typing first.
    if (event->type() == QEvent::KeyPress && m_typing) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (!guarded([this] { commitTyping(); }))
                return true;
        }
    }
    return QDateEdit::event(event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    const bool separator = c == dateOrder().separator || c == QLatin1Char('/') || c == QLatin1Char('.')
                           || c == QLatin1Char('-');
    if (!command && (isDigit(c) || separator)) {
        if (!m_typing) {
            m_typing.emplace(dateOrder().order, sectionIndexAtCursor());
            emit typing();
        }
        m_typing->type(c);
        showTyping();
        return event->accept();
    }
    if (m_typing) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            m_typing->backspace();
            showTyping();
            return event->accept();
        case Qt::Key_Escape:
            stopTyping();
            return event->accept();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            guarded([this] { commitTyping(); });
            return event->accept();
        default:
            if (!guarded([this] { commitTyping(); }))
                return event->accept();
            break;
        }
    } else if (!command && (c.isPrint() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        // Half a date is never left in the picker: other characters and erasing do nothing.
        return event->accept();
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    if (m_typing && focusLeaves(event->reason())) {
        guarded([this] { commitTyping(); });
    }
    QDateEdit::focusOutEvent(event);
}

void DatePicker::wheelEvent(QWheelEvent *event)
{
    // Over a picker that does not have the focus the wheel scrolls the page, it picks nothing.
    if (!hasFocus())
        return event->ignore();
    if (!guarded([this] { commitTyping(); }))
        return event->accept();
    QDateEdit::wheelEvent(event);
}

// ---------------------------------------------------------------------------------------------

DatePair::DatePair(DatePicker *picker, BoundEdit *hidden, QObject *parent)
    : QObject(parent), m_picker(picker), m_hidden(hidden)
{
    connect(picker, &DatePicker::picked, this, &DatePair::pickerChange);
    connect(hidden, &QLineEdit::textChanged, this, &DatePair::editChange);
    store::TableCursor &cursor = hidden->tableCursor();
    // The hidden edit cannot take the focus; a refusal naming the column sends it to the picker.
    picker->setProperty(boundTableProperty, hidden->property(boundTableProperty));
    picker->setProperty(boundColumnProperty, hidden->property(boundColumnProperty));
    connect(picker, &DatePicker::typing, this, [this, &cursor] { editOnTyping(cursor, m_picker); });
    m_pendingRegistration =
        std::make_unique<store::PendingEditorRegistration>(cursor, static_cast<store::PendingEditor &>(*this));
    connect(picker, &QObject::destroyed, this, [this] { m_pendingRegistration.reset(); });
    // The edit showed its text before the pair existed.
    if (!hidden->text().isEmpty())
        editChange();
}

QString DatePair::columnName() const { return m_hidden->columnName(); }

void DatePair::writePending() { m_picker->commitTyping(); }

void DatePair::pickerChange()
{
    guarded([this] { m_hidden->tableCursor().setText(m_hidden->column(), store::valuetext::formatDate(m_picker->date())); },
            m_picker);
}

void DatePair::editChange()
{
    // Searches, exports and lookup lists walk the table behind a hidden page: its picker follows
    // once the page is shown, and says nothing before.
    if (onHiddenPage(m_picker)) {
        m_stale = true;
        return;
    }
    m_stale = false;
    const QString text = m_hidden->text();
    if (!text.isEmpty()) {
        const auto date = store::valuetext::parseDate(text);
        if (!date || !isPickableDate(*date)) {
            showError(messages::pickerDateRefused(text));
            return;
        }
        m_picker->setDateQuietly(*date);
    }
    if (m_hidden->text().isEmpty())
        m_picker->setDateQuietly(services().clock->today());
}

void DatePair::pageShown()
{
    if (m_stale)
        editChange();
}

void DatePair::todayWhenEmpty()
{
    if (m_hidden->tableCursor().text(m_hidden->column()).isEmpty())
        m_picker->setDateQuietly(services().clock->today());
}

} // namespace terral
