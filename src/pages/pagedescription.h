#pragma once
#include "pages/recordmodel.h"
#include "pages/recordnavigator.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace terral {

enum class FieldKind {
    Edit,       // bound edit
    HiddenEdit, // bound edit never shown, serving the page's own operations
    Memo,       // bound memo
    FixedList,  // fixed-item list
    Lookup,     // lookup list on the same-named column of `listTable`
    DatePair    // date picker `control` with the hidden bound edit `hiddenEdit`
};

struct FieldDescription {
    QString label;   // empty: no label
    QString control; // object name
    FieldKind kind = FieldKind::Edit;
    QString column;
    QStringList items;  // fixed-item list
    QString listTable;  // lookup list
    QString hiddenEdit; // date pair
    QString hint;       // the label's hint
    int row = 0;        // fields of one row sit side by side
    int stretch = 1;
    bool capitals = false;
};

struct GridDescription {
    QString name;
    QString table;
    QList<GridColumn> columns;
};

// One record page as data: what it shows and where its controls are bound.
struct PageDescription {
    QString name;    // TabSheet2 …
    QString caption; // "T02_Propriedade" …
    QString table;
    QString heading;
    QString firstStep;
    QString secondStep;
    int secondStepBeforeRow = -1; // the second step caption above this field row; -1: above the grid
    QList<FieldDescription> fields;
    QList<GridDescription> grids;
    QString navigator;
    QList<RecordNavigator::Button> navigatorButtons;
    QString backTile;
    QString searchTile;
    QString searchHint;
    QString searchContext;
    bool gridFirstInTabOrder = false;

    const FieldDescription *field(const QString &control) const;
};

// The catalog: the ten record pages, TabSheet2 to TabSheet11, in page order.
const QList<PageDescription> &pageDescriptions();
const PageDescription *pageDescription(const QString &name);

constexpr const char *backCaption = "Voltar";
constexpr const char *backHint = "Volta ao Fluxo do Processo";
constexpr const char *gridStep = "2o Passo - Manutenção de Registros";

} // namespace terral
