#pragma once
#include "pages/recordmodel.h"
#include "store/tablecursor.h"
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>

class QLineEdit;

namespace terral {

class CellDelegate;

// A grid over a table cursor: the highlighted row is the current record, cells are edited in
// place. Up, down and the page keys move the current record, down past the last row starts a
// new one, Insert starts one here, Ctrl+Delete deletes after asking, Escape drops the cell's
// typing and then the record's pending values. A new record started here and left untouched is
// dropped when the focus leaves the grid. Tab and Shift+Tab walk the cells row after row and
// leave the grid past its last cell or before its first; Ctrl+Tab and Ctrl+Shift+Tab leave it
// from any cell.
class RecordGrid : public QTableView, private store::PendingEditor
{
    Q_OBJECT
public:
    RecordGrid(store::TableCursor &cursor, const QList<GridColumn> &columns, QWidget *parent = nullptr);
    ~RecordGrid() override;
    RecordModel *recordModel() const { return m_model; }
    store::TableCursor &cursor() const { return m_model->cursor(); }
    // The open cell editor, if any.
    QLineEdit *cellEditor() const;
    // Writes the open cell's text into the record; a refusal is shown once and the cell stays
    // open with its text. False when refused.
    bool writeCellEditor();
    // What to ask before deleting the current record instead of "Delete record?"; an empty text
    // keeps that question.
    void setDeleteQuestion(std::function<QString()> question) { m_deleteQuestion = std::move(question); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followCursor();
    void moveCursorTo(int row);
    void moveUp();
    void moveDown();
    void startNew(bool atEnd);
    void deleteCurrent();
    // Whether Tab (next) or Shift+Tab would go past the grid's last or first cell.
    bool atTabEdge(bool next) const;
    // Gives the focus to the control after (or before) the grid, once the open cell is written.
    void leaveGrid(bool next);
    void focusMoved(QWidget *old, QWidget *now);
    // Writes the open cell editor's text; throws terral::Error when refused.
    void commitCellEditor();
    // The open cell's text is written before every post and move.
    void writePending() override { commitCellEditor(); }
    // Runs a cursor operation, showing a refusal in the error box.
    template <typename F> bool attempt(F &&operation);

    RecordModel *m_model;
    CellDelegate *m_delegate;
    int m_following = 0;
    bool m_newRowHere = false;
    std::function<QString()> m_deleteQuestion;
    std::unique_ptr<store::PendingEditorRegistration> m_pendingRegistration;
};

} // namespace terral
