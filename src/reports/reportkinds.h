#pragma once
#include "documents/reportfilters.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace terral {

// One item of the report list: what the page shows for it and which filters it applies.
struct ReportKind {
    QString name;
    QStringList description; // the lines of Memo2
    bool usesSupplier;       // kinds 4 to 7: L_Ind4 shown and Edit2 applied
};

namespace reportkind {
extern const QString seasonPlan;   // "Planejamento da Safra"
extern const QString seasonResult; // "Resultado da Safra"
extern const QString fieldResult;  // "Resultado da Lavoura"
extern const QString seedRequest;
extern const QString fertiliserRequest;
extern const QString pesticideRequest;
extern const QString dieselRequest;
} // namespace reportkind

// The seven kinds in list order.
const QList<ReportKind> &reportKinds();
// The kind whose name equals the text exactly (letter case counts), or null.
const ReportKind *findReportKind(const QString &text);

} // namespace terral
