/*
 * Builds the economics page: three filter lists, a table of the computed lines whose first three
 * columns stay fixed, one chart tab per chart, buttons that write documents, and the season copy
 * dialog. Any filter change calls refresh, which computes the lines on a QThread with its own
 * database connection. The result is handed over under m_computedLock and taken by takeFigures on
 * the window's thread, which refills the table and the charts. Only one computation runs at a
 * time; a refresh during one sets m_recomputeAfter, so another run follows. Document writing and
 * copying run through BackgroundWork, each reopening the database by its location.
 */
#include "economics/economicspage.h"
#include "store/value.h"
#include "economics/economicsdocuments.h"
#include "economics/economicsprint.h"
#include "documents/filterlists.h"
#include "ui/backgroundwork.h"
#include "ui/errorview.h"
#include "ui/look.h"
#include "ui/tile.h"
#include "economics/seasoncopy.h"
#include "core/services.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/store.h"
#include "core/error.h"
#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QScrollArea>
#include <QFontMetrics>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QToolTip>
#include <QCursor>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QThread>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

namespace terral {

namespace {

// An editable list with no insertion and no completer, so typed text stays exactly as typed and is
// never added to the items.
QComboBox *filterList(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // Typed text is a filter used as typed, as on the report page.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setMinimumWidth(150);
    return c;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void showFilterItems(QComboBox *list, store::Store &store, FilterList which)
{
    // Clearing and refilling emits the list's change signals. enter() sets m_entering around these
    // calls so they do not start a computation each.
    list->clear();
    list->addItems(filterListItems(store, which));
    // The items are listed, but none is chosen and the edit text is empty, so the list starts as
    // no filter.
    list->setCurrentIndex(-1);
    list->clearEditText();
}

// The figures as the table shows them, cell by cell as they are drawn: a season of tens of
// thousands of plantings opens as fast as one of ten.
class FiguresModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the page's vector, not a copy. The vector must outlive the model, and
    // every change to it must be followed by reload().
    FiguresModel(const std::vector<economics::Line> &lines, QObject *parent)
        : QAbstractTableModel(parent), m_lines(lines)
    {
    }
    // After the lines changed.
    void reload()
    {
        // A reset is enough because data() reads m_lines at draw time; nothing is cached per row.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: any valid parent has no rows.
        return parent.isValid() ? 0 : int(m_lines.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // Columns past the three text ones map to figure c - 3 in data().
        return parent.isValid() ? 0 : int(economics::columnHeadings().size());
    }
    // The headings broken into lines that fit `width` pixels in `metrics`, word by word.
    void wrapHeadings(const QFontMetrics &metrics, int width)
    {
        // Greedy wrapping: a word joins the current line while the joined text fits width,
        // otherwise it starts a new line. Example: if "Custo (R$/ha)" is wider than width,
        // "(R$/ha)" goes on a second line. A single word wider than width stays whole on its own
        // line.
        m_wrapped.clear();
        for (const QString &heading : economics::displayHeadings()) {
            QStringList lines;
            for (const QString &word : heading.split(QLatin1Char(' '))) {
                if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
                    lines.last() += QLatin1Char(' ') + word;
                else
                    lines << word;
            }
            m_wrapped << lines.join(QLatin1Char('\n'));
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_wrapped.value(section, economics::displayHeadings().value(section));
        if (orientation == Qt::Horizontal && role == Qt::ToolTipRole)
            return economics::displayHeadings().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the end of the vector, such as a stale index after the lines changed, yield
        // nothing.
        if (!index.isValid() || size_t(index.row()) >= m_lines.size())
            return {};
        const economics::Line &l = m_lines[size_t(index.row())];
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            switch (c) {
            case 0: return l.season;
            case 1: return l.plot;
            case 2: return l.cropColumn();
            default: return economics::displayText(l.figures[size_t(c - 3)]);
            }
        case Qt::TextAlignmentRole:
            return c >= 3 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::FontRole:
            // Subtotal and total rows are bold.
            if (l.kind != economics::Line::Planting) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
            // The same colours as the total and subtotal rows of the HTML page.
            if (l.kind == economics::Line::SeasonTotal)
                return QColor(0xE4, 0xEC, 0xF4);
            if (l.kind == economics::Line::CropSubtotal)
                return QColor(0xF2, 0xF5, 0xF9);
            return {};
        default: return {};
        }
    }

private:
    const std::vector<economics::Line> &m_lines;
    QStringList m_wrapped;
};

// A table whose first columns stay in view while it scrolls sideways: a second view of the same
// model, showing only them, lies over the left of the first.
class FrozenColumnsTable : public QTableView
{
public:
    // The overlay is a child view on the same model and selection model. Only its first m_count
    // columns are visible, and it is kept over the left edge of this view.
    FrozenColumnsTable(int frozenColumns, QWidget *parent) : QTableView(parent), m_count(frozenColumns)
    {
        m_frozen = new QTableView(this);
        m_frozen->setObjectName(QStringLiteral("Tabela_Economia_Fixas"));
        // No focus, so keyboard navigation stays in the main view and goes through moveCursor
        // below.
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        // The overlay has no scroll bars of its own; its vertical position follows the main view
        // through the connections below.
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setStyleSheet(QStringLiteral("QTableView{border:none;border-right:1px solid #8090a8}"));
        m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->horizontalHeader()->setTextElideMode(Qt::ElideNone);
        // The main viewport goes under the overlay, so the overlay is drawn on top of the scrolled
        // cells.
        viewport()->stackUnder(m_frozen);
        setHorizontalScrollMode(ScrollPerPixel);
        setVerticalScrollMode(ScrollPerPixel);
        m_frozen->setVerticalScrollMode(ScrollPerPixel);
        // The overlay's width is the sum of the fixed columns, so resizing one in the main header
        // copies the width and then moves the overlay.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            if (column < m_count) {
                m_frozen->setColumnWidth(column, size);
                placeFrozen();
            }
        });
        connect(verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int row, int, int size) { m_frozen->setRowHeight(row, size); });
        // Vertical scrolling is linked both ways. setValue with an unchanged value emits no
        // valueChanged, so the pair does not loop.
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
    }
    // Both views get the model. The overlay shares this view's selection model, so a selection
    // shows the same in both.
    void setModel(QAbstractItemModel *model) override
    {
        QTableView::setModel(model);
        m_frozen->setModel(model);
        m_frozen->setSelectionModel(selectionModel());
        // A model reset can reset column state, so hiding and widths are applied again after each
        // reset.
        connect(model, &QAbstractItemModel::modelReset, this, &FrozenColumnsTable::showFrozenColumns);
        showFrozenColumns();
    }
    void showFrozenColumns()
    {
        // The overlay hides every column from m_count on and copies the widths of the fixed ones.
        for (int c = 0; c < model()->columnCount(); ++c) {
            m_frozen->setColumnHidden(c, c >= m_count);
            if (c < m_count)
                m_frozen->setColumnWidth(c, columnWidth(c));
        }
        // Copies the default row height so the overlay's rows line up with the main view's.
        m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        placeFrozen();
    }
    QTableView *frozen() const { return m_frozen; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        placeFrozen();
    }
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        placeFrozen();
    }
    // The current cell is never left under the fixed columns.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = QTableView::moveCursor(action, modifiers);
        if (current.column() >= m_count) {
            const int hidden = visualRect(current).left() - frozenWidth();
            if (hidden < 0)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + hidden);
        }
        return current;
    }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        // Cells in the fixed columns are always in view, so scrolling to them would only move the
        // hidden columns sideways; such requests are dropped.
        if (index.column() >= m_count)
            QTableView::scrollTo(index, hint);
    }

private:
    int frozenWidth() const
    {
        int w = 0;
        for (int c = 0; c < m_count; ++c)
            w += columnWidth(c);
        return w;
    }
    void placeFrozen()
    {
        // Does nothing while no overlay exists yet; m_frozen starts null.
        if (!m_frozen)
            return;
        m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
        // Sits right of the vertical header and inside the frame, one pixel wider than the fixed
        // columns, and tall enough to cover both the header and the viewport.
        m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth() + 1,
                              viewport()->height() + horizontalHeader()->height());
    }
    int m_count;
    QTableView *m_frozen = nullptr;
};

// One chart with horizontal bars, a category a row so that every name reads whole; the bar under
// the pointer says its value; plantings a page at a time.
class ChartTab : public QWidget
{
public:
    // Keeps the whole chart data. Each page rebuilds a new QChart from a slice of it.
    ChartTab(economics::ChartData chart, QWidget *parent) : QWidget(parent), m_data(std::move(chart))
    {
        auto *layout = new QVBoxLayout(this);
        // Each bar's row tall enough for its name: a row lower than the text makes the chart cut
        // every name to "...". More rows than the tab holds scroll.
        auto *scroll = new QScrollArea(this);
        // The chart view fills the scroll area's width, and the minimum height set in showPage
        // makes rows beyond the tab's height scroll vertically.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view = new QChartView(scroll);
        m_view->setObjectName(QStringLiteral("Grafico"));
        m_view->setRenderHint(QPainter::Antialiasing);
        // Mouse tracking lets the bars report hovering without a button pressed.
        m_view->setMouseTracking(true);
        scroll->setWidget(m_view);
        layout->addWidget(scroll, 1);
        auto *bottom = new QHBoxLayout;
        m_value = new QLabel(this);
        m_value->setObjectName(QStringLiteral("Valor_Grafico"));
        makeNavy(m_value);
        bottom->addWidget(m_value, 1);
        const int count = int(m_data.categories.size());
        // Page buttons exist only for per-planting charts with more categories than one page
        // holds; every other chart shows all categories at once.
        if (m_data.perPlanting && count > economics::chartPageSize) {
            m_previous = new QPushButton(QStringLiteral("< Anteriores"), this);
            m_previous->setObjectName(QStringLiteral("Grafico_Anterior"));
            m_next = new QPushButton(QStringLiteral("Próximas >"), this);
            m_next->setObjectName(QStringLiteral("Grafico_Proxima"));
            m_page = new QLabel(this);
            m_page->setObjectName(QStringLiteral("Grafico_Pagina"));
            makeNavy(m_page);
            bottom->addWidget(m_page);
            bottom->addWidget(m_previous);
            bottom->addWidget(m_next);
            // The buttons step by a page; showPage clamps the result to the first and last pages.
            connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_first - economics::chartPageSize); });
            connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_first + economics::chartPageSize); });
        }
        layout->addLayout(bottom);
        showPage(0);
    }
    QChartView *view() const { return m_view; }

private:
    void showPage(int first)
    {
        const int count = int(m_data.categories.size());
        // A chart without paging is one page holding every category. The minimum of 1 keeps the
        // division below from dividing by zero on an empty chart.
        const int size = m_data.perPlanting ? economics::chartPageSize : std::max(1, count);
        // Clamps to the start of the last page. Example: 45 categories with pages of 20 gives (44
        // / 20) * 20 = 40, so asking for 60 shows 40 and asking for -20 shows 0.
        m_first = std::clamp(first, 0, std::max(0, count - 1) / size * size);
        const economics::ChartData shown = economics::slice(m_data, m_first, size);
        const int n = int(shown.categories.size());
        auto *chart = new QChart;
        QAbstractBarSeries *series = shown.stacked ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries)
                                                   : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries);
        // Drawn from the bottom up: reversed, the first row of the table is the top bar.
        for (int si = 0; si < shown.series.size(); ++si) {
            const economics::ChartSeries &s = shown.series[si];
            auto *set = new QBarSet(s.name);
            set->setColor(s.color);
            for (int i = n - 1; i >= 0; --i)
                *set << s.values.value(i);
            // The hover index counts from the bottom bar, so n - 1 - index turns it back into the
            // row of the slice. shown is captured by value and lives as long as the bar set's
            // connection.
            connect(set, &QBarSet::hovered, this, [this, shown, si, n](bool on, int index) {
                const QString text = on ? economics::barText(shown, si, n - 1 - index) : QString();
                m_value->setText(text);
                // Hovering fills the label and shows a tooltip at the pointer; leaving clears the
                // label and hides the tooltip.
                if (on)
                    QToolTip::showText(QCursor::pos(), text, m_view);
                else
                    QToolTip::hideText();
            });
            series->append(set);
        }
        chart->addSeries(series);
        auto *categories = new QBarCategoryAxis;
        QStringList names;
        // Category names are reversed like the values, so each name stays beside its bars.
        for (int i = n - 1; i >= 0; --i)
            names << shown.categories[i];
        categories->append(names);
        chart->addAxis(categories, Qt::AlignLeft);
        series->attachAxis(categories);
        auto *values = new QValueAxis;
        chart->addAxis(values, Qt::AlignBottom);
        series->attachAxis(values);
        // Round steps from a round start, labelled as the user writes numbers ("1.500.000").
        const economics::ValueScale scale = economics::valueScale(shown);
        values->setRange(scale.low, scale.high);
        values->setTickType(QValueAxis::TicksDynamic);
        values->setTickAnchor(scale.low);
        values->setTickInterval(scale.step);
        values->setLabelFormat(QStringLiteral("%.%1f").arg(scale.decimals()));
        chart->setLocale(store::valuetext::locale());
        chart->setLocalizeNumbers(true);
        chart->setTitle(shown.title);
        chart->legend()->setAlignment(Qt::AlignBottom);
        QChart *old = m_view->chart();
        m_view->setChart(chart);
        // QChartView does not delete the chart it replaces, so the old one, including the default
        // chart of the first call, is deleted here after the swap.
        delete old;
        // Two label heights per row, plus 160 px for the title, the value axis and the legend.
        // Example: a 15 px font and 20 rows give 20 * 30 + 160 = 760 px. The row count is capped
        // at one page.
        const int rowHeight = QFontMetrics(categories->labelsFont()).height() * 2;
        m_view->setMinimumHeight(std::min(n, economics::chartPageSize) * rowHeight + 160);
        if (m_page) {
            // Example: first 40, 5 bars shown, 45 in all reads "Lavouras 41 a 45 de 45"; Previous
            // is enabled and Next is disabled.
            m_page->setText(QStringLiteral("Lavouras %1 a %2 de %3").arg(m_first + 1).arg(m_first + n).arg(count));
            m_previous->setEnabled(m_first > 0);
            m_next->setEnabled(m_first + n < count);
        }
    }

    const economics::ChartData m_data;
    QChartView *m_view;
    QLabel *m_value;
    QLabel *m_page = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    int m_first = 0;
};

} // namespace

// Lets the user pick a source season and a target season for a copy, with a live preview. Every
// change to the source, the target or the cancelled-inputs box runs updatePreview, which enables
// Copy only when no reason blocks it. Copy and undo run on m_copyWork with a fresh database
// connection opened from the store's location.
SeasonCopyDialog::SeasonCopyDialog(store::Store &store, const QString &proposed, const QString &plot,
                                   const QString &crop, QWidget *parent)
    : QDialog(parent), m_store(store), m_plot(plot), m_crop(crop)
{
    setObjectName(QStringLiteral("CopiarSafra"));
    setWindowTitle(QStringLiteral("Copiar safra"));
    setWindowModality(Qt::WindowModal);
    auto *form = new QFormLayout(this);
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("Copia_Origem"));
    QStringList seasons;
    // If the seasons cannot be read, the error is shown and the list stays empty; the preview then
    // reports that no source is chosen.
    try {
        seasons = seasoncopy::seasons(store.database());
    } catch (const terral::Error &e) {
        showError(e, this);
    }
    m_source->addItems(seasons);
    // The filter's text is a season only when it is one, or when it is part of exactly one.
    int chosen = int(seasons.indexOf(proposed));
    if (chosen < 0 && !proposed.isEmpty()) {
        for (int i = 0; i < seasons.size(); ++i)
            if (seasons[i].contains(proposed, Qt::CaseInsensitive))
                chosen = chosen == -1 ? i : -2;
    }
    // Both -2 (several matches) and -1 (none) come out as -1, meaning no selection.
    m_source->setCurrentIndex(std::max(chosen, -1));
    form->addRow(QStringLiteral("Safra de origem:"), m_source);
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("Copia_Destino"));
    form->addRow(QStringLiteral("Safra de destino:"), m_target);
    m_years = new QSpinBox(this);
    m_years->setObjectName(QStringLiteral("Copia_Anos"));
    // Dates can move forward by 0 to 100 years; the default is 1.
    m_years->setRange(0, 100);
    m_years->setValue(1);
    form->addRow(QStringLiteral("Avançar as datas em (anos):"), m_years);
    m_withCancelled = new QCheckBox(QStringLiteral("Copiar também os insumos \"Cancelado\", como \"Planejado\""), this);
    m_withCancelled->setObjectName(QStringLiteral("Copia_Cancelados"));
    form->addRow(m_withCancelled);
    if (!plot.isEmpty() || !crop.isEmpty()) {
        auto *filters = new QLabel(QStringLiteral("Só as lavouras dos filtros: talhão \"%1\", cultura \"%2\".")
                                       .arg(plot.isEmpty() ? QStringLiteral("todos") : plot,
                                            crop.isEmpty() ? QStringLiteral("todas") : crop),
                                   this);
        filters->setWordWrap(true);
        form->addRow(filters);
    }
    setMinimumWidth(560);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("Copia_Resumo"));
    m_preview->setWordWrap(true);
    form->addRow(m_preview);
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("Copia_Motivo"));
    m_reason->setWordWrap(true);
    m_reason->setStyleSheet(QStringLiteral("color:#a00000"));
    form->addRow(m_reason);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("Copiar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    m_undo = buttons->addButton(QStringLiteral("Desfazer cópia da safra"), QDialogButtonBox::ActionRole);
    m_undo->setObjectName(QStringLiteral("Copia_Desfazer"));
    m_undo->setToolTip(QStringLiteral("Apaga as lavouras e os insumos que uma cópia gravou na safra de destino, "
                                      "se nada mudou desde então"));
    form->addRow(buttons);
    // One job runner serves both copying and undoing, so its running() check keeps them from
    // overlapping.
    m_copyWork = new BackgroundWork(this, QStringLiteral("ProgressoCopia"));
    // accepted leads to the accept override below, which starts the copy rather than closing the
    // dialog at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_undo, &QPushButton::clicked, this, &SeasonCopyDialog::undoCopy);
    connect(m_target, &QLineEdit::textChanged, this, &SeasonCopyDialog::updatePreview);
    connect(m_source, &QComboBox::currentIndexChanged, this, &SeasonCopyDialog::updatePreview);
    connect(m_withCancelled, &QCheckBox::toggled, this, &SeasonCopyDialog::updatePreview);
    updatePreview();
}

seasoncopy::Request SeasonCopyDialog::request() const
{
    return {m_source->currentText(), m_target->text(), m_years->value(), m_plot, m_crop, m_withCancelled->isChecked()};
}

void SeasonCopyDialog::updatePreview()
{
    const seasoncopy::Request r = request();
    QString summary, reason;
    try {
        // With no source chosen, the database is not queried and only the reason is shown.
        if (m_source->currentIndex() < 0) {
            reason = messages::seasonCopyNoSource();
        } else {
            const seasoncopy::Outcome o = seasoncopy::preview(m_store.database(), r);
            summary = QStringLiteral("Safra de origem: \"%1\". Serão copiadas %2 lavoura(s) e %3 insumo(s), com a "
                                     "situação \"Planejado\". Os resultados de colheita não são copiados.")
                          .arg(r.source)
                          .arg(o.plantings)
                          .arg(o.inputs);
            const QString cancelled = messages::seasonCopyCancelled(
                QList<int>(o.cancelled.begin(), o.cancelled.end()), r.withCancelled, false);
            if (!cancelled.isEmpty())
                summary += QLatin1Char(' ') + cancelled;
            if (!o.existing.isEmpty())
                summary += QStringLiteral("\nA safra de destino já tem: ") + o.existing.join(QStringLiteral(", "))
                           + QStringLiteral(". Nada será copiado.");
            const QString target = seasoncopy::checkedTarget(m_store.database(), r.target);
            // Only the first blocking reason applies: the same season first, then nothing to copy,
            // then keys already in the target.
            if (target == r.source)
                reason = messages::seasonCopySameSeason(r.source);
            else if (o.plantings == 0)
                reason = messages::seasonCopyNothing(r.source);
            else if (!o.existing.isEmpty())
                reason = messages::seasonCopyKeysExist(target, o.existing);
        }
    } catch (const terral::Error &e) {
        // Any failure in the preview or in checking the target becomes the reason, so Copy stays
        // disabled.
        reason = e.message();
    }
    m_preview->setText(summary);
    m_preview->setVisible(!summary.isEmpty());
    m_reason->setText(reason.isEmpty() ? QString() : QStringLiteral("Copiar não está disponível: ") + reason);
    m_reason->setVisible(!reason.isEmpty());
    m_ok->setEnabled(reason.isEmpty());
    m_ok->setToolTip(reason);
    // Undo needs only a non-blank target; whether there is anything to undo is found out when it
    // runs.
    m_undo->setEnabled(!m_target->text().trimmed().isEmpty());
    // The summary and the reason wrap over several lines: the dialog grows with them instead of
    // cutting them off.
    adjustSize();
}

bool SeasonCopyDialog::isCopying() const { return m_copyWork->running(); }

void SeasonCopyDialog::accept()
{
    // Every way into accept is ignored while Copy is unavailable or a job is running.
    if (!m_ok->isEnabled() || m_copyWork->running())
        return;
    const seasoncopy::Request r = request();
    const QString target = r.target.trimmed();
    // The worker opens its own connection from this location instead of using the store's
    // connection.
    const store::Location path = m_store.database().location();
    // Handed over once the worker is done, read on the window's thread only after that.
    auto outcome = std::make_shared<seasoncopy::Outcome>();
    // Copy stays disabled until the job ends; updatePreview then sets it from the new state of the
    // database.
    m_ok->setEnabled(false);
    m_copyWork->start(
        messages::seasonCopying(r.source, target),
        [r, path, outcome](BackgroundWork::Progress &progress) {
            const std::unique_ptr<store::Database> db = store::Database::open(path);
            *outcome = seasoncopy::copy(*db, r, [&progress] { return !progress.stopped(); });
            return true;
        },
        [this, r, target, outcome](BackgroundWork::Outcome done, const std::optional<terral::Error> &error) {
            // The preview is refreshed first, whatever the outcome, so it reflects what the job
            // left in the database.
            updatePreview();
            if (error) {
                showError(*error, this);
                return;
            }
            if (done != BackgroundWork::Outcome::Done)
                return; // stopped: nothing was copied, the dialog stays
            const seasoncopy::Outcome &o = *outcome;
            const QString cancelled = messages::seasonCopyCancelled(QList<int>(o.cancelled.begin(), o.cancelled.end()),
                                                                    r.withCancelled, true);
            services().messages->inform(messages::seasonCopyDone(o.plantings, o.inputs, target)
                                        + (cancelled.isEmpty() ? QString() : QLatin1Char(' ') + cancelled));
            // Closes the dialog, then tells the page which target was written.
            QDialog::accept();
            emit copied(target);
        });
}

void SeasonCopyDialog::undoCopy()
{
    const QString target = m_target->text().trimmed();
    // Nothing happens for a blank target, while a job is running, or when the user declines the
    // question.
    if (target.isEmpty() || m_copyWork->running()
        || !services().messages->confirm(messages::seasonUndoQuestion(target), messages::confirmTitle()))
        return;
    const store::Location path = m_store.database().location();
    auto taken = std::make_shared<seasoncopy::Undone>(); // read once the worker is done
    m_ok->setEnabled(false);
    m_undo->setEnabled(false);
    m_copyWork->start(
        messages::seasonUndoing(target),
        [target, path, taken](BackgroundWork::Progress &progress) {
            const std::unique_ptr<store::Database> db = store::Database::open(path);
            *taken = seasoncopy::undo(*db, target, [&progress] { return !progress.stopped(); });
            return true;
        },
        [this, target, taken](BackgroundWork::Outcome done, const std::optional<terral::Error> &error) {
            updatePreview();
            if (error) {
                showError(*error, this);
                return;
            }
            if (done != BackgroundWork::Outcome::Done)
                return; // stopped: nothing was removed, the dialog stays
            services().messages->inform(
                messages::seasonUndoDone(taken->plantings, taken->inputs, target, taken->source));
            // A finished undo closes the dialog as cancelled, then reports the target.
            QDialog::reject();
            emit undone(target);
        });
}

// Lays out the heading, the filters, the margin note, the table and charts tabs, and the buttons.
// The figures model reads m_lines by reference, so the table shows whatever takeFigures last
// stored there.
EconomicsPage::EconomicsPage(store::Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("TabSheetEconomia"));
    setWindowTitle(QStringLiteral("Economia da Safra"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(tahoma(11));

    auto *layout = new QVBoxLayout(this);
    // Room below the buttons for the window's status line.
    layout->setContentsMargins(layout->contentsMargins() + QMargins(0, 0, 0, 22));
    auto *top = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Economia da Safra"), this);
    heading->setObjectName(QStringLiteral("Label_Economia"));
    heading->setFont(tahoma(27));
    makeNavy(heading);
    top->addWidget(heading);
    top->addStretch();
    auto *product = new QLabel(QStringLiteral("TERRAL - Planejamento de Safra"), this);
    product->setFont(tahoma(21));
    makeNavy(product);
    top->addWidget(product);
    layout->addLayout(top);

    auto *filters = new QHBoxLayout;
    m_season = filterList(this, "Combo_Safra_eco");
    m_plot = filterList(this, "Combo_Talhao_eco");
    m_crop = filterList(this, "Combo_Cultura_eco");
    // Caption and list pairs, so that all three filters are built and connected the same way.
    const struct {
        const char *caption;
        QComboBox *list;
    } lists[] = {{"Safra", m_season}, {"Talhão", m_plot}, {"Cultura", m_crop}};
    for (const auto &l : lists) {
        auto *caption = new QLabel(QString::fromUtf8(l.caption), this);
        makeNavy(caption);
        filters->addWidget(caption);
        filters->addWidget(l.list);
        // A single choice can emit both signals. A call to refresh while a computation runs only
        // sets m_recomputeAfter, so a burst of signals costs at most one extra run.
        connect(l.list, &QComboBox::editTextChanged, this, &EconomicsPage::refresh);
        connect(l.list, &QComboBox::currentIndexChanged, this, &EconomicsPage::refresh);
    }
    m_status = new QLabel(QStringLiteral("Calculando…"), this);
    m_status->setObjectName(QStringLiteral("Status_Economia"));
    makeNavy(m_status);
    m_status->hide();
    filters->addWidget(m_status);
    filters->addStretch();
    layout->addLayout(filters);
    auto *note = new QLabel(economics::marginNote(), this);
    note->setObjectName(QStringLiteral("Nota_Economia"));
    note->setWordWrap(true);
    makeNavy(note);
    layout->addWidget(note);

    // The first three columns, Safra, Talhão and Cultura, stay fixed while the figures scroll.
    auto *table = new FrozenColumnsTable(3, this);
    m_table = table;
    m_table->setObjectName(QStringLiteral("Tabela_Economia"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *figures = new FiguresModel(m_lines, this);
    m_figures = figures;
    m_table->verticalHeader()->hide();
    // Fixed row heights and column widths: nothing is measured over every row. Headings wrap at
    // their spaces to the column's width; a column is as wide as its longest word.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setDefaultSectionSize(96);
    m_table->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const QFontMetrics headingMetrics(m_table->horizontalHeader()->font());
    // Headings wrap 12 px inside the 96 px default width, leaving room for the header's padding.
    figures->wrapHeadings(headingMetrics, 96 - 12);
    m_table->setModel(m_figures);
    for (int c = 0; c < m_figures->columnCount(); ++c) {
        int widest = 0;
        for (const QString &line : m_figures->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split(QLatin1Char('\n')))
            widest = std::max(widest, headingMetrics.horizontalAdvance(line));
        // Example: a wrapped heading whose widest line is 110 px gets 124 px. A narrower one gets
        // 96 px, or 130 px for Cultura.
        m_table->setColumnWidth(c, std::max(c == 2 ? 130 : 96, widest + 14));
    }
    // The overlay copied the default widths when the model was set; this applies the widths just
    // chosen.
    table->showFrozenColumns();
    m_charts = new QTabWidget(this);
    m_charts->setObjectName(QStringLiteral("Graficos_Economia"));
    auto *views = new QTabWidget(this);
    views->setObjectName(QStringLiteral("Abas_Economia"));
    views->addTab(m_table, QStringLiteral("Tabela"));
    views->addTab(m_charts, QStringLiteral("Gráficos"));
    layout->addWidget(views, 1);

    auto *bottom = new QHBoxLayout;
    auto *back = new Tile(this);
    back->setObjectName(QStringLiteral("Voltar_Economia"));
    back->setFixedSize(46, 46);
    back->setPicture(QStringLiteral(":/img/voltar.svg"));
    back->setHint(QStringLiteral("Volta ao Fluxo do Processo"));
    connect(back, &Tile::clicked, this, &EconomicsPage::backRequested);
    bottom->addWidget(back);
    bottom->addStretch();
    QPushButton *csv = button(this, "Botao_CSV_Economia", QStringLiteral("Planilha (CSV)"),
                              QStringLiteral("Grava a tabela como REL_ECONOMIA.CSV e abre a planilha"));
    QPushButton *html = button(this, "Botao_HTML_Economia", QStringLiteral("Página web"),
                               QStringLiteral("Grava a tabela como REL_ECONOMIA.HTML e abre no navegador"));
    QPushButton *pdf = button(this, "Botao_PDF_Economia", QStringLiteral("PDF para imprimir"),
                              QStringLiteral("Grava a tabela e os gráficos como REL_ECONOMIA.PDF (A4)"));
    QPushButton *copy = button(this, "Botao_Copiar_Safra", QStringLiteral("Copiar safra..."),
                               QStringLiteral("Planeja outra safra a partir das lavouras da safra escolhida"));
    for (QPushButton *b : {csv, html, pdf, copy})
        bottom->addWidget(b);
    layout->addLayout(bottom);
    // One runner for all three documents, so only one is written at a time.
    m_documentWork = new BackgroundWork(this, QStringLiteral("ProgressoEconomia"));
    connect(csv, &QPushButton::clicked, this, &EconomicsPage::writeCsv);
    connect(html, &QPushButton::clicked, this, &EconomicsPage::writeHtml);
    connect(pdf, &QPushButton::clicked, this, &EconomicsPage::writePdf);
    connect(copy, &QPushButton::clicked, this, &EconomicsPage::copySeason);
}

ReportFilters EconomicsPage::filters() const
{
    return {m_season->currentText(), m_plot->currentText(), m_crop->currentText(), QString()};
}

void EconomicsPage::enter()
{
    // Refilling the lists fires their change signals; m_entering makes refresh ignore them until
    // the single refresh below.
    m_entering = true;
    guarded(
        [this] {
            showFilterItems(m_season, m_store, FilterList::Season);
            showFilterItems(m_plot, m_store, FilterList::Plot);
            showFilterItems(m_crop, m_store, FilterList::Crop);
        },
        this);
    m_entering = false;
    refresh();
}

EconomicsPage::~EconomicsPage()
{
    // The worker uses this page's members, so the page waits for it to end before going away.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void EconomicsPage::refresh()
{
    if (m_entering)
        return;
    startComputing();
}

// Counts as computing while a worker exists or a rerun is pending.
bool EconomicsPage::isComputing() const { return m_worker || m_recomputeAfter; }

void EconomicsPage::startComputing()
{
    // At most one rerun is queued. It reads the filters only when it starts, so it uses the latest
    // ones.
    if (m_worker) {
        m_recomputeAfter = true;
        return;
    }
    m_status->show();
    // The location and the filters are copied into the worker, so it never touches a widget.
    const store::Location where = m_store.database().location();
    const ReportFilters f = filters();
    m_worker = QThread::create([this, where, f] {
        // The worker's own connection, kept for the next computation: one runs at a time.
        Computed done;
        try {
            // The connection is opened on the first run and kept for later ones; only one worker
            // runs at a time, so no two threads use it together.
            if (!m_figuresDatabase)
                m_figuresDatabase = store::Database::open(where);
            done.lines = economics::compose(*m_figuresDatabase, f);
        } catch (const terral::Error &e) {
            // Every failure is turned into an Error in done, so the thread always ends by handing
            // over a result.
            done.error = e;
        } catch (const std::bad_alloc &) {
            done.error = terral::Error(terral::messages::outOfMemory());
        } catch (...) {
            done.error = terral::Error(terral::messages::unexpectedFailure());
        }
        {
            // takeFigures reads m_computed on the window's thread, so both sides hold this lock.
            const std::lock_guard<std::mutex> hold(m_computedLock);
            m_computed = std::move(done);
        }
        // Taken on the window's thread; dropped if the page is gone by then.
        QMetaObject::invokeMethod(this, "takeFigures", Qt::QueuedConnection);
    });
    m_worker->start();
}

void EconomicsPage::takeFigures()
{
    Computed done;
    {
        const std::lock_guard<std::mutex> hold(m_computedLock);
        // The result is moved out under the lock and shown only after the lock is released.
        done = std::move(m_computed);
    }
    showFigures(std::move(done.lines), done.error);
}

void EconomicsPage::showFigures(std::vector<economics::Line> lines, const std::optional<terral::Error> &error)
{
    // Handing over the result is the worker's last step, so the wait ends promptly. The pointer is
    // then cleared so that a new computation can start.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    // The new lines replace the old ones before the model reset, so the view reads only the new
    // vector.
    m_lines = std::move(lines);
    fillTable();
    fillCharts();
    // A pending rerun starts at once with the current filters, and the status label stays shown.
    if (m_recomputeAfter) {
        m_recomputeAfter = false;
        startComputing();
    } else {
        m_status->hide();
    }
    // An error is shown after the table and charts are refilled with whatever lines came back.
    if (error)
        showError(*error, this);
}

void EconomicsPage::waitForFigures()
{
    // Waiting alone is not enough: the queued takeFigures call is delivered here, and it may start
    // another worker for a pending rerun, so the loop runs until none is left.
    while (m_worker) {
        m_worker->wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

// m_figures is held as the base model type, so the cast is needed to reach reload.
void EconomicsPage::fillTable() { static_cast<FiguresModel *>(m_figures)->reload(); }

void EconomicsPage::fillCharts()
{
    // The chosen chart tab is kept and chosen again if the new set of charts still has that many
    // tabs.
    const int current = m_charts->currentIndex();
    while (m_charts->count() > 0) {
        QWidget *w = m_charts->widget(0);
        // removeTab does not delete the page, so it is deleted here.
        m_charts->removeTab(0);
        delete w;
    }
    for (const economics::ChartData &chartData : economics::charts(m_lines))
        m_charts->addTab(new ChartTab(chartData, m_charts), chartData.title.section(QLatin1Char('('), 0, 0).trimmed());
    if (current >= 0 && current < m_charts->count())
        m_charts->setCurrentIndex(current);
}

bool EconomicsPage::isWriting() const { return m_documentWork->running(); }

void EconomicsPage::writeDocument(const char *fileName, DocumentJob job)
{
    // Clicks while a document is being written are ignored.
    if (m_documentWork->running())
        return;
    // Waiting first makes m_lines the figures of the current filters rather than of an unfinished
    // computation.
    waitForFigures();
    const QString name = QString::fromLatin1(fileName);
    const store::Location path = m_store.database().location();
    const ReportFilters f = filters();
    // The figures shown, copied: the page may compute new ones meanwhile.
    m_documentWork->start(
        messages::documentWriting(name),
        [lines = m_lines, f, path, job = std::move(job)](BackgroundWork::Progress &progress) {
            // The job polls the stop request through this callback.
            job(lines, f, path, [&progress] { return !progress.stopped(); });
            return true;
        },
        [this, name](BackgroundWork::Outcome outcome, const std::optional<terral::Error> &error) {
            // The document is opened only when the job finished; a stopped job shows nothing.
            if (error)
                showError(*error, this);
            else if (outcome == BackgroundWork::Outcome::Done)
                document::open(name);
        });
}

namespace {
// The farm's heading read on the worker's own connection.
economics::Heading headingFrom(const store::Location &database, const ReportFilters &filters)
{
    // A store opened on the worker's thread, used only for this query and closed on return.
    const std::unique_ptr<store::Store> store = store::Store::openForQueries(database);
    return economics::readHeading(*store, filters);
}
} // namespace

void EconomicsPage::writeCsv()
{
    // The CSV needs neither the filters nor the database, only the lines.
    writeDocument(economics::csvFile, [](const auto &lines, const auto &, const auto &, const auto &carryOn) {
        economics::writeCsv(lines, carryOn);
    });
}

void EconomicsPage::writeHtml()
{
    writeDocument(economics::htmlFile, [](const auto &lines, const auto &f, const auto &path, const auto &carryOn) {
        // The HTML and PDF documents read the farm heading on the worker's thread before
        // composing.
        economics::writeHtml(lines, headingFrom(path, f), carryOn);
    });
}

void EconomicsPage::writePdf()
{
    writeDocument(economics::pdfFile, [](const auto &lines, const auto &f, const auto &path, const auto &carryOn) {
        economics::writePdf(lines, headingFrom(path, f), carryOn);
    });
}

void EconomicsPage::copySeason()
{
    waitForFigures(); // the copy writes; no reader of ours should be in its way
    auto *dialog = new SeasonCopyDialog(m_store, m_season->currentText(), m_plot->currentText(),
                                        m_crop->currentText(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // After a copy the lists are refilled, since the new season is now in them, and the target is
    // typed into the season filter, which starts a new computation.
    connect(dialog, &SeasonCopyDialog::copied, this, [this](const QString &target) {
        enter();
        m_season->setEditText(target);
    });
    connect(dialog, &SeasonCopyDialog::undone, this, [this] { enter(); });
    dialog->show();
}

// Found by object name; the Tile is created in the constructor as "Voltar_Economia".
QAbstractButton *EconomicsPage::backTile() const { return findChild<QAbstractButton *>(QStringLiteral("Voltar_Economia")); }

} // namespace terral
