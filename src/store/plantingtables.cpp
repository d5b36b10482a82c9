/*
 * Defines the situation texts the header declares, and lists, for each input table, the five
 * situations its rows pass through, with that table's own used-up situation in fourth place.
 */
#include "store/plantingtables.h"

namespace store::planting::situation {

const QString planned = QStringLiteral("Planejado");
const QString requested = QStringLiteral("Solicitado");
const QString received = QStringLiteral("Recebido");
const QString planted = QStringLiteral("Plantado");
const QString applied = QStringLiteral("Aplicado");
const QString used = QStringLiteral("Utilizado");
const QString cancelled = QStringLiteral("Cancelado");

} // namespace store::planting::situation

namespace store::planting {

QStringList situationsOf(const QString &table)
{
    // Tables are matched by exact name, case included, so an unknown or differently cased name
    // gets the empty list.
    for (const InputTable &input : inputTables)
        if (table == QLatin1String(input.table))
            return {situation::planned, situation::requested, situation::received,
                    QString::fromUtf8(input.doneSituation), situation::cancelled};
    return {};
}

} // namespace store::planting
