#include "messages.h"

namespace terral::messages {

// ---- Database file and connection

QString databaseBusy()
{
    return QStringLiteral("O banco de dados está ocupado por outro programa. Aguarde um momento e tente de novo; "
                          "o registro continua como estava.");
}

QString databaseDamaged(const QString &file)
{
    return QStringLiteral("O arquivo de banco de dados \"%1\" está danificado. Feche o TERRAL e verifique-o com "
                          "\"terral-db verificar\"; use uma cópia de segurança se ele tiver problemas.")
        .arg(file);
}

QString databaseReadOnly(const QString &file)
{
    return QStringLiteral("O banco de dados \"%1\" está somente para leitura (o arquivo ou a pasta não permite "
                          "gravação). Nada foi gravado; dê permissão de gravação para alterar os registros.")
        .arg(file);
}

QString diskFull(const QString &file)
{
    return QStringLiteral("O disco onde está \"%1\" está cheio. Nada foi gravado; libere espaço e tente de novo.")
        .arg(file);
}

QString ioError(const QString &file)
{
    return QStringLiteral("Erro de leitura ou gravação em \"%1\". Nada foi gravado; verifique o disco e tente de novo.")
        .arg(file);
}

QString duplicateEntry(const QString &list, const QString &value)
{
    return QStringLiteral("\"%1\" já existe na lista de %2. Escolha outro valor ou cancele a alteração.")
        .arg(value, list);
}

QString recordChangedElsewhere()
{
    return QStringLiteral("Este registro foi alterado ou excluído por outro programa depois de lido. "
                          "Cancele a alteração e atualize a lista para ver os dados atuais.");
}

QString textTooLong(const QString &field, int width)
{
    return QStringLiteral("O texto de \"%1\" é longo demais: cabem no máximo %2 caracteres.").arg(field).arg(width);
}

// ---- Record machinery

QString deleteRecordQuestion() { return QStringLiteral("Delete record?"); }
QString confirmTitle() { return QStringLiteral("Confirm"); }
QString fieldNeedsValue(const QString &field) { return QStringLiteral("Field '%1' must have a value").arg(field); }
QString fieldNotFound(const QString &field) { return QStringLiteral("Field '%1' not found").arg(field); }
QString cannotCreateFile(const QString &file, const QString &why)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(file, why);
}

// ---- Help and installation

QString manualMissing(const QString &file)
{
    return QStringLiteral("O manual \"%1\" não foi encontrado na pasta de trabalho nem na instalação do TERRAL. "
                          "Copie o manual para a pasta de trabalho ou reinstale o TERRAL.")
        .arg(file);
}

} // namespace terral::messages
