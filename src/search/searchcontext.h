#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace terral {

// What one search context decides: the table searched, the grid, the field choices,
// how a picked row is found again and where, and the layout of both exports.
struct SearchContext {
    struct GridColumn {
        QString title;
        int width;
        QString titleAfterSearch; // empty: the same title after a search
    };
    struct FieldChoice {
        QString label;
        QString column; // filtered with " where <column> Like :Param1"
    };
    struct PickKey {
        QString column;   // in the context table
        int position;     // of the picked row
    };

    QString keyword;            // "TTalhoes"
    QString table;              // "TRL080"
    QString page;               // the record page a pick or the back tile shows
    QList<GridColumn> grid;     // by position
    QList<FieldChoice> choices; // "(Todos)" is not among them
    // TTalhoes finds its plot by the beginning of the code, letter case ignored;
    // the others compare every key exactly.
    bool pickByPrefix = false;
    QList<PickKey> pickKeys;
    QStringList csvHeadings;
    QString webTitle;
    QStringList webHeadings;
    // THistorico: the description comes from the history table, not from the result.
    bool historyDescription = false;

    // "(Todos)" followed by the context's own choices.
    QStringList fieldChoiceLabels() const;
    // The choice whose label equals `label` exactly; null when there is none.
    const FieldChoice *choice(const QString &label) const;
};

constexpr const char *allFieldsChoice = "(Todos)";

// The eight contexts, in the order of their record pages.
const QList<SearchContext> &searchContexts();
// The context named exactly `keyword`; null when there is none.
const SearchContext *findSearchContext(const QString &keyword);

} // namespace terral
