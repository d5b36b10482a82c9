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
