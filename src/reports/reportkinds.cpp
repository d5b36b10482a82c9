/*
 * Defines the seven report kind names and the list the report page shows. Each entry carries its
 * description lines and whether it applies the supplier filter. The names act as keys: the page
 * fills its list from them, and findReportKind and composeReport compare them exactly with the
 * chosen text.
 */
#include "reports/reportkinds.h"

namespace terral {

namespace reportkind {
// These texts are both shown and matched. Changing one changes the page's list item and the
// composeReport branch together, since both use these constants.
const QString seasonPlan = QStringLiteral("Planejamento da Safra");
const QString seasonResult = QStringLiteral("Resultado da Safra");
const QString fieldResult = QStringLiteral("Resultado da Lavoura");
const QString seedRequest = QStringLiteral("Solicitação de Sementes");
const QString fertiliserRequest = QStringLiteral("Solicitação de Fertilizantes");
const QString pesticideRequest = QStringLiteral("Solicitação de Defensivo");
const QString dieselRequest = QStringLiteral("Solicitação de Óleo e Outras Despesas");
} // namespace reportkind

const QList<ReportKind> &reportKinds()
{
    // The closing line shared by the three planting reports; the supply requests leave it out.
    static const QString filtersLine = QStringLiteral(
        "Através dos filtros ao lado pode-se selecionar as seções e informações a analisar, a totalização "
        "será feita com base nestes filtros.");
    // Built on the first call. The three planting reports come first with usesSupplier false,
    // followed by the four supply requests with true. The page shows the fourth indicator for
    // true, and reportFoundNoPlanting never reports an empty result for them.
    static const QList<ReportKind> kinds{
        {reportkind::seasonPlan,
         {QStringLiteral("Planejamento da Safra: Lista todas as seções do planejamento, totalizando dos custos "
                         "geral da safra."),
          QStringLiteral("Pode ser utilizado para fornecer uma idéia de custo de safra e quantidade de materiais "
                         "necessários para sua execução."),
          filtersLine},
         false},
        {reportkind::seasonResult,
         {QStringLiteral("Resultado da Safra: Lista todas as seções do planejamento, totalizando dos custos geral "
                         "da safra."),
          QStringLiteral("Será totalizado tambem o resultado da safra e comparado com os custos planejados"),
          QStringLiteral("Pode ser utilizado para fornecer uma idéia de custo de safra bem como o resultado "
                         "atinguido."),
          filtersLine},
         false},
        {reportkind::fieldResult,
         {QStringLiteral("Resultado da Lavoura: Lista os resultados obtidos das lavouras totalizando seus "
                         "resultados."),
          QStringLiteral("Pode ser utilizado para fornecer uma idéia de resultado das lavouras."), filtersLine},
         false},
        {reportkind::seedRequest,
         {QStringLiteral("Lista todo o planejamento de Sementes com situação planejado para ser encaminhado para "
                         "os fornecedores."),
          QStringLiteral("Através do filtro Fornecedor será listado apenas o fornecedor de semente "
                         "selecionado.")},
         true},
        {reportkind::fertiliserRequest,
         {QStringLiteral("Lista todo o planejamento de Fertilizantes com situação planejado para ser encaminhado "
                         "para os fornecedores."),
          QStringLiteral("Através do filtro Fornecedor será listado apenas o fornecedor de fertilizantes "
                         "selecionado.")},
         true},
        {reportkind::pesticideRequest,
         {QStringLiteral("Lista todo o planejamento de Defensivo com situação planejado para ser encaminhado para "
                         "os fornecedores."),
          QStringLiteral("Através do filtro Fornecedor será listado apenas o fornecedor de Defensivo "
                         "selecionado.")},
         true},
        {reportkind::dieselRequest,
         {QStringLiteral("Lista todo o planejamento de Outras Despesas e Óleo Diesel com situação planejado para "
                         "ser encaminhado para os fornecedores."),
          QStringLiteral("Através do filtro Fornecedor será listado apenas o fornecedor de Óleo Diesel ou outra "
                         "despesa selecionado")},
         true},
    };
    return kinds;
}

// Scans the seven kinds in order using QString's case-sensitive equality. The returned pointer
// points into the static list, so it stays valid.
const ReportKind *findReportKind(const QString &text)
{
    for (const ReportKind &k : reportKinds())
        if (k.name == text)
            return &k;
    return nullptr;
}

} // namespace terral
