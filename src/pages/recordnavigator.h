#pragma once
#include <QList>
#include <QWidget>

class QToolButton;

namespace store { class TableCursor; }

namespace terral {

// A bar of record buttons acting on a table cursor, enabled by the cursor's position and state.
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static QList<Button> allButtons();
    // The property page's four.
    static QList<Button> editButtons();

    RecordNavigator(store::TableCursor &cursor, const QList<Button> &buttons, QWidget *parent = nullptr);
    store::TableCursor &cursor() const { return m_cursor; }
    // The button, or null when this navigator does not show it.
    QToolButton *button(Button b) const;
    static QString buttonName(Button b);
    // What a click on the button does; the delete asks first.
    void click(Button b);

private:
    void updateButtons();

    store::TableCursor &m_cursor;
    QList<QPair<Button, QToolButton *>> m_buttons;
};

} // namespace terral
