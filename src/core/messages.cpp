/*
 * Builds every message the program shows a person or prints from its tools, grouped by where they
 * arise. Most are Portuguese; a few English ones serve the record machinery and the date picker.
 * Each function only fills its placeholders and returns a new string, holding no state, so the
 * functions can be called in any order. Placeholders are filled with QString::arg. The
 * several-argument form fills %1, %2 and so on by number, wherever they stand in the text. Each
 * chained .arg() fills the lowest-numbered marker still left, so the order of chained calls
 * decides which value lands where.
 */
#include "core/messages.h"
#include <QDir>
#include <QFileInfo>

namespace terral::messages {

// ---- Any layer

QString unexpectedFailure()
{
    // No placeholder: the text is the same whatever failed, and it tells the person that stored
    // data was left as it was by the stopped operation.
    return QStringLiteral("Ocorreu um erro inesperado e a operação foi interrompida. O que já estava gravado no "
                          "banco de dados não foi alterado por ela.");
}

// Also fixed; it asks the person to close other programs and try again.
QString outOfMemory()
{
    return QStringLiteral("Não há memória suficiente para concluir a operação. Feche outros programas e tente "
                          "novamente.");
}

// ---- Database file and connection

QString databaseBusy()
{
    // Matches the meaning error.h gives Error::Code::Busy: the text says waiting and trying again
    // may work and that the record is unchanged.
    return QStringLiteral("O banco de dados está ocupado por outro programa. Aguarde um momento e tente de novo; "
                          "o registro continua como estava.");
}

// %1 is the file as the caller names it. The text points to the database tool's verify command
// and, if problems show, to a backup.
QString databaseDamaged(const QString &file)
{
    return QStringLiteral("O arquivo de banco de dados \"%1\" está danificado. Feche o TERRAL e verifique-o com "
                          "\"terral-db verificar\"; use uma cópia de segurança se ele tiver problemas.")
        .arg(file);
}

// For a file or folder without write permission. Like the other disk messages, it states that
// nothing was written.
QString databaseReadOnly(const QString &file)
{
    return QStringLiteral("O banco de dados \"%1\" está somente para leitura (o arquivo ou a pasta não permite "
                          "gravação). Nada foi gravado; dê permissão de gravação para alterar os registros.")
        .arg(file);
}

// others counts the names beyond this one, so a file with two hard links gives 1. The text
// explains why such a file is opened only for reading.
QString databaseHasOtherNames(const QString &file, int others)
{
    return QStringLiteral("O banco de dados \"%1\" tem mais %2 nome(s) no disco (links físicos) e por isso está "
                          "aberto só para consulta: uma gravação interrompida deixaria o diário de recuperação ao "
                          "lado de um só dos nomes, e o arquivo aberto pelo outro pareceria danificado. Nada foi "
                          "gravado. Para alterar os registros, faça dele um arquivo próprio (copie-o com outro nome "
                          "e use a cópia).")
        .arg(file)
        .arg(others);
}

QString diskFull(const QString &file)
{
    return QStringLiteral("O disco onde está \"%1\" está cheio. Nada foi gravado; libere espaço e tente de novo.")
        .arg(file);
}

// ioError covers both reads and writes and says nothing was written. readError below is for reads
// alone: it says nothing was changed and adds the network as a possible cause.
QString ioError(const QString &file)
{
    return QStringLiteral("Erro de leitura ou gravação em \"%1\". Nada foi gravado; verifique o disco e tente de novo.")
        .arg(file);
}

QString readError(const QString &file)
{
    return QStringLiteral("Erro de leitura em \"%1\": o disco não entregou os dados pedidos. Nada foi alterado; "
                          "verifique o disco (ou a rede, se o arquivo está em outro computador) e tente de novo.")
        .arg(file);
}

// The value comes first in the text and arg(value, list) keeps that order. list is a plural noun
// phrase of the kind listName returns.
QString duplicateEntry(const QString &list, const QString &value)
{
    return QStringLiteral("\"%1\" já existe na lista de %2. Escolha outro valor ou cancele a alteração.")
        .arg(value, list);
}

// Covers a change or a deletion in one text. recordDeletedElsewhere is the deletion-only text, and
// it adds that the typed values are still on screen.
QString recordChangedElsewhere()
{
    return QStringLiteral("Este registro foi alterado ou excluído por outro programa depois de lido. "
                          "Cancele a alteração e atualize a lista para ver os dados atuais.");
}

QString recordDeletedElsewhere()
{
    return QStringLiteral("Este registro foi excluído por outra pessoa ou outro programa depois de lido. "
                          "Os valores digitados continuam na tela; cancele a alteração para voltar à lista atual.");
}

QString recordChangedTitle() { return QStringLiteral("Registro alterado por outra pessoa"); }

// One line per field: the label, what was typed and what is stored now, each value in quotes.
QString recordChangedField(const QString &label, const QString &typed, const QString &storedNow)
{
    return QStringLiteral("%1: você digitou \"%2\"; gravado agora: \"%3\"").arg(label, typed, storedNow);
}

// fields are joined one per line between blank lines. The text explains both a Yes and a No
// answer, so the dialog that shows it must offer those two buttons.
QString recordChangedChoice(const QStringList &fields)
{
    return QStringLiteral("Este registro foi alterado por outra pessoa depois que você começou a editá-lo. "
                          "Nada do que você digitou foi gravado.\n\n%1\n\n"
                          "Deseja recarregar o registro? Com Sim, os campos que você alterou ficam com o que você "
                          "digitou e os demais mostram o que está gravado agora: confira e grave de novo. "
                          "Com Não, o registro continua como está, com o que você digitou.")
        .arg(fields.join(QLatin1Char('\n')));
}

// width is the column's character limit. The chained args put field in %1 and width in %2.
QString textTooLong(const QString &field, int width)
{
    return QStringLiteral("O texto de \"%1\" é longo demais: cabem no máximo %2 caracteres.").arg(field).arg(width);
}

// Maps four table names to the plural noun of their list. Any other name gives an empty string,
// and so does any difference in letter case.
QString listName(const QString &table)
{
    if (table == QLatin1String("TRL084"))
        return QStringLiteral("ocorrências dos talhões");
    if (table == QLatin1String("TRL090"))
        return QStringLiteral("culturas");
    if (table == QLatin1String("TRL095"))
        return QStringLiteral("tratamentos de defensivos");
    if (table == QLatin1String("TRL100"))
        return QStringLiteral("safras");
    return QString();
}

// detail is appended as given after 'Detalhe técnico:', so it may carry the database's own
// wording.
QString databaseRefused(const QString &detail)
{
    return QStringLiteral("O banco de dados recusou a operação; nada foi gravado. Detalhe técnico: %1").arg(detail);
}

// %1 names the table. %2 is a whole sentence giving the cause, placed after the text's own full
// stop.
QString tableNotReread(const QString &table, const QString &why)
{
    return QStringLiteral("Não foi possível reler a tabela %1; a tela continua mostrando os dados de antes. %2")
        .arg(table, why);
}

QString databaseMissing(const QString &file)
{
    return QStringLiteral("Não foi possível encontrar o arquivo de banco de dados \"%1\".").arg(file);
}

QString databaseNotRegularFile(const QString &file)
{
    // Names folders, pipes and devices as what the path may be instead of a regular file.
    return QStringLiteral("\"%1\" não é um arquivo comum (é uma pasta, um canal ou um dispositivo); "
                          "o banco de dados do TERRAL é sempre um arquivo comum. Nada foi aberto.")
        .arg(file);
}

// why follows a colon, and the text adds no full stop after it.
QString databaseCannotOpen(const QString &file, const QString &why)
{
    return QStringLiteral("Não foi possível abrir o arquivo de banco de dados \"%1\": %2").arg(file, why);
}

QString databaseIsAccess(const QString &file)
{
    // For a file recognised as an older desktop database format; the text asks for it to be
    // converted to SQLite 3 first.
    return QStringLiteral("O arquivo \"%1\" é um banco de dados do Microsoft Access (Jet). "
                          "Converta-o para o formato SQLite 3 antes de usá-lo no TERRAL.")
        .arg(file);
}

QString databaseNotSqlite(const QString &file)
{
    return QStringLiteral("O arquivo \"%1\" não é um banco de dados SQLite 3.").arg(file);
}

QString databaseTablesDiffer(const QString &file, const QStringList &problems)
{
    // Only the first problem is spelled out. With three problems the first is shown and ' Há mais
    // 2 diferença(s)' follows. An empty list shows an empty first problem, because value(0)
    // returns an empty string.
    QString text = QStringLiteral("O banco de dados \"%1\" não foi aberto: as tabelas não são as do TERRAL. %2")
                       .arg(file, problems.value(0));
    if (problems.size() > 1)
        text += QStringLiteral(" Há mais %1 diferença(s); \"terral-db verificar\" lista todas.").arg(problems.size() - 1);
    return text + QStringLiteral(" Nada foi alterado no arquivo.");
}

QString foreignSchemaObjects(const QString &file, const QStringList &objects)
{
    // objects are joined with ', '. The phrases from schemaTrigger, schemaView, schemaRule and
    // schemaPolicy each carry their own article, so they read correctly in place of %2.
    return QStringLiteral("O banco de dados \"%1\" não foi aberto: ele traz %2, que não fazem parte do TERRAL e "
                          "executariam comandos próprios ao gravar. Nada foi alterado no arquivo.")
        .arg(file, objects.join(QStringLiteral(", ")));
}

QString schemaTrigger(const QString &name) { return QStringLiteral("o gatilho (trigger) \"%1\"").arg(name); }

QString schemaView(const QString &name) { return QStringLiteral("a visão (view) \"%1\"").arg(name); }

QString strayWriteAheadLog(const QString &file, const QString &log)
{
    // %2 appears twice in the text, and arg fills both places with log.
    return QStringLiteral("Ao lado do banco de dados \"%1\" está o arquivo \"%2\", que não pertence a ele (o banco "
                          "de dados não usa esse tipo de registro). O TERRAL não o aplica: mova \"%2\" para outra "
                          "pasta e abra de novo. Nada foi alterado.")
        .arg(file, log);
}

QString strayJournal(const QString &file, const QString &journal)
{
    // For a journal that cannot be tied to this database. The text tells the person to keep both
    // files together when its origin is unknown.
    return QStringLiteral("Ao lado do banco de dados \"%1\" está o diário \"%2\", que não pertence a ele ou não "
                          "se pode confirmar que pertença (pode ter vindo de outra cópia). O TERRAL não o aplica e "
                          "nada foi alterado. Se ele veio de outra cópia, mova-o para outra pasta e abra de novo; se "
                          "não souber de onde veio, guarde os dois arquivos juntos e peça ajuda antes de apagá-lo.")
        .arg(file, journal);
}

QString recoveryNeedsWriting(const QString &file, const QString &journal)
{
    // For an interrupted write that must be rolled back but cannot be, because the file or folder
    // is read-only; nothing changes until write permission is given.
    return QStringLiteral("O banco de dados \"%1\" tem uma gravação interrompida (\"%2\") que precisa ser desfeita, "
                          "mas o arquivo ou a pasta não permite gravação. Dê permissão de gravação e abra de novo; "
                          "nada foi alterado.")
        .arg(file, journal);
}

QString databaseExists(const QString &file)
{
    return QStringLiteral("O arquivo \"%1\" já existe; nada foi alterado.").arg(file);
}

QString serverUnreachable(const QString &host, const QString &database)
{
    // Server messages take the host first and the database second. Texts that name the database
    // before the host still use arg(host, database), because %1 and %2 keep their meaning wherever
    // they stand.
    return QStringLiteral("Não foi possível conectar ao servidor %1 para abrir o banco de dados \"%2\": o servidor "
                          "não respondeu. Confira se ele está ligado e na rede e se o endereço está certo, e tente de novo.")
        .arg(host, database);
}

QString serverDatabaseMissing(const QString &host, const QString &database)
{
    // %2 comes first in this text, yet arg(host, database) still puts the host in %1.
    return QStringLiteral("O banco de dados \"%2\" não existe no servidor %1. Corrija o nome na conexão ou peça a "
                          "quem administra o servidor para criá-lo (createdb).")
        .arg(host, database);
}

QString serverLoginRefused(const QString &host, const QString &database)
{
    // Points to the user given in the connection and to the password file ~/.pgpass that the
    // PostgreSQL client reads.
    return QStringLiteral("O servidor %1 recusou o usuário ou a senha para o banco de dados \"%2\". Confira o usuário "
                          "na conexão e a senha no arquivo de senhas do PostgreSQL (~/.pgpass).")
        .arg(host, database);
}

QString serverRefused(const QString &host, const QString &database, const QString &detail)
{
    // detail lands in parentheses after the database name.
    return QStringLiteral("O servidor %1 recusou a conexão com o banco de dados \"%2\" (%3). Peça ajuda a quem "
                          "administra o servidor.")
        .arg(host, database, detail);
}

QString serverNoPermission(const QString &host, const QString &database)
{
    return QStringLiteral("O usuário não tem permissão para alterar o banco de dados \"%2\" no servidor %1. Nada foi "
                          "gravado; peça a quem administra o servidor a permissão de gravação.")
        .arg(host, database);
}

QString serverReaderOnly(const QString &host, const QString &database, const QString &user)
{
    // user is the third argument and fills %3, which the text names first.
    return QStringLiteral("O usuário \"%3\" só pode consultar o banco de dados \"%2\" no servidor %1 (papel leitor). "
                          "Nada foi gravado; para alterar os registros, peça a quem administra o servidor o papel "
                          "editor.")
        .arg(host, database, user);
}

QString serverReplica(const QString &host, const QString &database)
{
    return QStringLiteral("O banco de dados \"%2\" no servidor %1 é uma réplica, somente para leitura. Nada foi "
                          "gravado; para alterar os registros, conecte-se ao servidor principal.")
        .arg(host, database);
}

QString serverReadOnlySetting(const QString &host, const QString &database)
{
    // default_transaction_read_only is the server setting that makes each new transaction
    // read-only; the text names it so an administrator can find it.
    return QStringLiteral("O servidor %1 abre o banco de dados \"%2\" somente para leitura "
                          "(default_transaction_read_only). Nada foi gravado; peça a quem administra o servidor "
                          "para liberar a gravação.")
        .arg(host, database);
}

// These three short notes go inside the parentheses of serverTitleReadOnly, one for each read-only
// cause that the messages above describe.
QString serverReaderNote() { return QStringLiteral("somente leitura: papel leitor"); }

QString serverReplicaNote() { return QStringLiteral("somente leitura: réplica"); }

QString serverReadOnlySettingNote() { return QStringLiteral("somente leitura: servidor"); }

QString serverTitleReadOnly(const QString &database, const QString &note)
{
    // database and note are filled in one arg call: a database named 'fazenda' with
    // serverReplicaNote becomes 'fazenda (somente leitura: réplica)'.
    return QStringLiteral("%1 (%2)").arg(database, note);
}

QString serverTypedLoginRefused(const QString &host, const QString &database)
{
    // The variant for a user and password typed by the person: it sends them to the server's
    // administrator rather than to the password file.
    return QStringLiteral("O servidor %1 recusou o usuário ou a senha digitados para o banco de dados \"%2\". "
                          "Confira-os com quem administra o servidor.")
        .arg(host, database);
}

QString serverNotResponding(const QString &host, const QString &database)
{
    // For a server that stops answering during work. The text says that what was typed stays on
    // screen and that the program connects again by itself.
    return QStringLiteral("O servidor %1 (banco de dados \"%2\") não responde. O que você digitou continua na tela; "
                          "confira a rede e o servidor e tente de novo: o programa se conecta outra vez sozinho.")
        .arg(host, database);
}

QString serverDiskFull(const QString &host, const QString &database)
{
    return QStringLiteral("O disco do servidor %1 está cheio (banco de dados \"%2\"). Nada foi gravado; peça a quem "
                          "administra o servidor para liberar espaço.")
        .arg(host, database);
}

QString serverNeedsTls(const QString &host, const QString &database)
{
    // sslmode=disable is the PostgreSQL connection keyword that turns TLS off; the text offers it
    // only for a trusted network.
    return QStringLiteral("A conexão com o servidor %1 (banco de dados \"%2\") não é criptografada, e o TERRAL não "
                          "manda os dados pela rede sem TLS. Ative o TLS no servidor ou, numa rede de confiança, "
                          "acrescente sslmode=disable à conexão.")
        .arg(host, database);
}

QString serverPasswordInConnection()
{
    // Takes no argument, so the connection text is not repeated in the message.
    return QStringLiteral("A senha não pode ir na conexão (linha de comando ou TERRAL.ini). Guarde-a no arquivo de "
                          "senhas do PostgreSQL (~/.pgpass) ou digite-a quando o TERRAL pedir.");
}

QString serverConnectionInvalid(const QString &detail)
{
    // The two examples are the keyword/value form and the URI form of a PostgreSQL connection
    // string.
    return QStringLiteral("A conexão com o servidor não foi entendida (%1). Escreva-a como \"host=servidor "
                          "dbname=terral user=nome\" ou \"postgresql://nome@servidor/terral\".")
        .arg(detail);
}

QString serverNotOurs(const QString &host, const QString &database, const QStringList &problems)
{
    // Like databaseTablesDiffer, it gives the first problem in full and a count of the rest, here
    // naming the verify command with --banco. Unlike it, no closing sentence is added.
    QString text = QStringLiteral("O banco de dados \"%2\" no servidor %1 não foi aberto: as tabelas não são as do "
                                  "TERRAL. %3")
                       .arg(host, database, problems.value(0));
    if (problems.size() > 1)
        text += QStringLiteral(" Há mais %1 diferença(s); \"terral-db verificar --banco\" lista todas.").arg(problems.size() - 1);
    return text;
}

QString serverForeignObjects(const QString &host, const QString &database, const QStringList &objects)
{
    // Same wording as foreignSchemaObjects, for a database on a server; objects are joined with ',
    // '.
    return QStringLiteral("O banco de dados \"%2\" no servidor %1 não foi aberto: ele traz %3, que não fazem parte "
                          "do TERRAL e executariam comandos próprios ao gravar. Nada foi alterado.")
        .arg(host, database, objects.join(QStringLiteral(", ")));
}

QString serverHasTables(const QString &host, const QString &database)
{
    // Tables are created only in an empty database; this refuses one that already has tables.
    return QStringLiteral("O banco de dados \"%2\" no servidor %1 já tem tabelas; o TERRAL só cria as suas num banco "
                          "de dados vazio. Nada foi alterado.")
        .arg(host, database);
}

QString serverEncoding(const QString &host, const QString &database, const QString &encoding)
{
    // encoding is the server database's own encoding name. The text asks for a database created
    // with ENCODING 'UTF8'.
    return QStringLiteral("O banco de dados \"%2\" no servidor %1 usa a codificação %3; o TERRAL precisa de UTF8. "
                          "Crie o banco de dados com ENCODING 'UTF8'.")
        .arg(host, database, encoding);
}

QString serverVersion(const QString &host, const QString &version)
{
    // version is the server's version text as the caller gives it; the lowest version accepted is
    // written into the text itself.
    return QStringLiteral("O servidor %1 tem o PostgreSQL %2; o TERRAL precisa da versão 12 ou mais nova.").arg(host, version);
}

QString serverColumnType(const QString &table, const QString &column, const QString &found, const QString &wanted)
{
    // Four args filled in one pass: table in %1, column in %2, the type found in %3 and the type
    // wanted in %4.
    return QStringLiteral("A coluna %2 da tabela %1 é %3 e deveria ser %4.").arg(table, column, found, wanted);
}

QString serverKeyMissing(const QString &table)
{
    // For a table that lacks terral_id, the column used as the row key.
    return QStringLiteral("A tabela %1 não tem a coluna terral_id, a chave das linhas.").arg(table);
}

// Another phrase, with its article, for foreignSchemaObjects and serverForeignObjects.
QString schemaRule(const QString &name) { return QStringLiteral("a regra (rule) \"%1\"").arg(name); }

QString migrationCountsDiffer(const QString &destination)
{
    // After a copy between databases, row counts are compared per table; migrationContentsDiffer
    // below covers the record contents. Both texts say nothing was written.
    return QStringLiteral("A cópia para \"%1\" não tem o mesmo número de linhas da origem em todas as tabelas; "
                          "nada foi gravado.")
        .arg(destination);
}

QString migrationContentsDiffer(const QString &destination)
{
    return QStringLiteral("Os registros copiados para \"%1\" não aparecem iguais aos da origem; nada foi gravado.")
        .arg(destination);
}

QString migrationDone(const QString &source, const QString &destination)
{
    // Ends in a colon, so the per-table lines that follow it read as its list.
    return QStringLiteral("Dados de \"%1\" copiados para \"%2\", numa única transação; as linhas de cada tabela "
                          "e os registros conferem:")
        .arg(source, destination);
}

QString serverCreated(const QString &database)
{
    return QStringLiteral("Tabelas do TERRAL criadas no banco de dados \"%1\".").arg(database);
}

QString usersNeedCreateRole(const QString &host, const QString &user)
{
    // Creating or changing users needs the CREATEROLE attribute or the server's administrator;
    // user fills %2.
    return QStringLiteral("O usuário \"%2\" não pode criar nem alterar usuários no servidor %1. Use um usuário com "
                          "CREATEROLE ou o administrador do servidor (postgres).")
        .arg(host, user);
}

QString usersUnknown(const QString &host, const QString &name)
{
    return QStringLiteral("O usuário \"%2\" não existe no servidor %1.").arg(host, name);
}

QString usersNotOurs(const QString &host, const QString &name)
{
    // Only users holding the editor or reader role are changed by the tool; the text refuses any
    // other.
    return QStringLiteral("O usuário \"%2\" do servidor %1 não é editor nem leitor do TERRAL; o terral-db não o "
                          "altera. Nada foi alterado.")
        .arg(host, name);
}

QString usersExists(const QString &host, const QString &name)
{
    // Points to the 'usuario papel' subcommand for changing a role, instead of creating the user a
    // second time.
    return QStringLiteral("O usuário \"%2\" já existe no servidor %1. Para mudar o papel, use \"terral-db usuario "
                          "papel\". Nada foi alterado.")
        .arg(host, name);
}

QString usersOwnsObjects(const QString &host, const QString &name)
{
    // REASSIGN OWNED is the SQL command that hands a role's objects to another role, which must
    // happen before the role can be dropped.
    return QStringLiteral("O usuário \"%2\" não foi removido do servidor %1: ele é dono de bancos de dados, tabelas "
                          "ou permissões. Passe-os a outro usuário (REASSIGN OWNED) e tente de novo.")
        .arg(host, name);
}

QString usersCreated(const QString &name, const QString &role, const QString &host)
{
    // name fills %1, role %2 and host %3 in argument order, though the text names the host last.
    return QStringLiteral("Usuário \"%1\" criado no servidor %3, com o papel %2.").arg(name, role, host);
}

QString usersRoleSet(const QString &name, const QString &role)
{
    return QStringLiteral("O usuário \"%1\" agora tem o papel %2.").arg(name, role);
}

QString usersRemoved(const QString &name, const QString &host)
{
    return QStringLiteral("Usuário \"%1\" removido do servidor %2.").arg(name, host);
}

QString usersGroupsMissing(const QString &host, const QString &groups)
{
    // groups arrives as one string, with the list of group names already formatted by the caller.
    return QStringLiteral("Os grupos %2 não existem no servidor %1 e este usuário não pode criá-los: os usuários do "
                          "TERRAL ainda não têm acesso às tabelas. Rode \"terral-db criar --banco\" como o "
                          "administrador do servidor (postgres) ou um usuário com CREATEROLE.")
        .arg(host, groups);
}

// One of two fixed refusals for a password typed twice; both say nothing was changed.
QString passwordsDiffer() { return QStringLiteral("As duas senhas digitadas não são iguais. Nada foi alterado."); }

QString passwordEmpty() { return QStringLiteral("A senha não pode ser vazia. Nada foi alterado."); }

QString serverSound(const QString &database)
{
    // Lists what the server check covered: the encoding, all tables and columns with their
    // terral_id key, and no objects from outside.
    return QStringLiteral("O banco de dados \"%1\" está em ordem: o servidor, a codificação (UTF8), todas as tabelas "
                          "e colunas do TERRAL, com a chave terral_id, e nada que não seja do TERRAL.")
        .arg(database);
}

QString schemaPolicy(const QString &name) { return QStringLiteral("a política (policy) \"%1\"").arg(name); }

QString databaseCannotCreate(const QString &file, const QString &why)
{
    // why follows a colon at the end of the text.
    return QStringLiteral("Não foi possível criar \"%1\": %2").arg(file, why);
}

// ---- Record machinery

QString deleteRecordQuestion() { return QStringLiteral("Delete record?"); }
QString confirmTitle() { return QStringLiteral("Confirm"); }
// These English texts put the typed value and the field name in single quotes.
QString fieldNeedsValue(const QString &field) { return QStringLiteral("Field '%1' must have a value").arg(field); }
QString fieldNotFound(const QString &field) { return QStringLiteral("Field '%1' not found").arg(field); }
QString tableFieldNotFound(const QString &table, const QString &field)
{
    // Prefixes the table name: table X and field Y give "X: Field 'Y' not found".
    return table + QStringLiteral(": ") + fieldNotFound(field);
}
QString cannotCreateFile(const QString &file, const QString &why)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(file, why);
}
QString notAValidDate(const QString &text) { return QStringLiteral("'%1' is not a valid date and time").arg(text); }
QString notAValidNumber(const QString &text, const QString &field)
{
    // text is what was typed and field is the column, filled in one arg call.
    return QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(text, field);
}
QString notAValidInteger(const QString &text, const QString &field)
{
    return QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, field);
}

// ---- Help and installation

QString manualMissing(const QString &file)
{
    // Names both places searched, the working folder and the installation, and offers a fix for
    // each.
    return QStringLiteral("O manual \"%1\" não foi encontrado na pasta de trabalho nem na instalação do TERRAL. "
                          "Copie o manual para a pasta de trabalho ou reinstale o TERRAL.")
        .arg(file);
}

// ---- Farms: working folders, each with its database

QString farmWithoutDatabase(const QString &folder)
{
    // A folder without the database file named in the text is not a farm; the text asks whether to
    // create a new one there.
    return QStringLiteral("A pasta \"%1\" não tem o banco de dados \"TERRAL.mdb\": não é uma fazenda do TERRAL. "
                          "Deseja criar uma fazenda nova nesta pasta?")
        .arg(folder);
}

QString farmStartWithDemo(const QString &folder)
{
    // The text explains the answers: Yes starts the new farm from the demonstration farm, No
    // starts it empty.
    return QStringLiteral("Criar a fazenda nova em \"%1\" com a fazenda de demonstração (Fazenda Boa Esperança), "
                          "para conhecer o programa? Com Não, ela começa vazia.")
        .arg(folder);
}

QString farmAlreadyThere(const QString &folder)
{
    // For a folder that already holds a farm: that farm was opened and nothing was replaced.
    return QStringLiteral("A pasta \"%1\" já tem uma fazenda (\"TERRAL.mdb\"); ela foi aberta, nada foi "
                          "substituído.")
        .arg(folder);
}

QString farmFolderNotMade(const QString &folder)
{
    return QStringLiteral("Não foi possível criar a pasta \"%1\": escolha uma pasta em que você possa gravar.")
        .arg(folder);
}

QString farmOpenElsewhere(const QString &folder)
{
    // The text says the other window, which already has this farm open, was brought to the front.
    return QStringLiteral("A fazenda \"%1\" já está aberta em outra janela do TERRAL, que foi trazida para a "
                          "frente.")
        .arg(folder);
}

QString serverBackupIsAdministrators(const QString &database)
{
    // For data held on a server. Its backups belong to the server's administrator and pg_dump, and
    // the tool's copy command with --banco carries data to the field.
    return QStringLiteral("Os dados estão no servidor da cooperativa (\"%1\"): as cópias de segurança do servidor "
                          "são feitas pelo seu administrador (pg_dump), não por esta janela. Para levar os dados "
                          "a campo, use \"terral-db copia --banco\".").arg(database);
}

QString backupDone(const QString &copy) { return QStringLiteral("Cópia de segurança gravada em \"%1\".").arg(copy); }

QString backupDueQuestion(const QString &lastBackup)
{
    // lastBackup arrives already formatted by the caller. The text states the seven-day threshold
    // and that the data changed since then.
    return QStringLiteral("A última cópia de segurança desta fazenda é de %1, há mais de 7 dias, e os dados "
                          "mudaram desde então. Deseja fazer uma cópia de segurança agora?")
        .arg(lastBackup);
}

QString restoreQuestion(const QString &copy, const QString &kept)
{
    // The question names both files: copy replaces the current data, and the current data is kept
    // under the name kept.
    return QStringLiteral("Restaurar a cópia \"%1\"? Os dados atuais da fazenda serão substituídos por ela e "
                          "guardados em \"%2\".")
        .arg(copy, kept);
}

QString restoreRefused(const QString &copy, const QStringList &problems)
{
    // Each problem goes on its own line, after a newline and '  - '. An empty list leaves only the
    // heading sentence.
    QString text = QStringLiteral("A cópia \"%1\" não foi restaurada; nada mudou. Ela tem problemas:").arg(copy);
    for (const QString &p : problems)
        text += QStringLiteral("\n  - ") + p;
    return text;
}

QString restoreSameFile(const QString &copy)
{
    // For a chosen file that is the farm's own database rather than a copy; nothing is restored.
    return QStringLiteral("\"%1\" é o próprio banco de dados desta fazenda, não uma cópia; nada foi restaurado.")
        .arg(copy);
}

QString restoreJournalBeside(const QString &database)
{
    // Restoring waits while an interrupted write is pending recovery; the text asks the person to
    // close and reopen the program.
    return QStringLiteral("\"%1\" tem uma gravação interrompida para recuperar; nada foi restaurado. Feche e "
                          "abra o TERRAL e tente de novo.")
        .arg(database);
}

QString restoreFailed(const QString &copy, const QString &why)
{
    // why follows a colon at the end, after the assurance that the farm's data stayed as it was.
    return QStringLiteral("A cópia \"%1\" não foi restaurada; os dados da fazenda ficaram como estavam: %2")
        .arg(copy, why);
}

QString restoreDone(const QString &copy, const QString &kept)
{
    return QStringLiteral("Cópia \"%1\" restaurada. Os dados de antes foram guardados em \"%2\".").arg(copy, kept);
}

// ---- Documents, search and reports

QString namedLink(const QString &target)
{
    // toNativeSeparators shows the link target with the platform's separators, which are
    // backslashes on Windows.
    return QStringLiteral("um link simbólico para \"%1\"").arg(QDir::toNativeSeparators(target));
}
// This and the next two are phrases with their article, used in place of the %2 of
// documentNameTaken.
QString namedFifo() { return QStringLiteral("um canal (FIFO)"); }
QString namedSocket() { return QStringLiteral("um soquete"); }
QString namedDevice() { return QStringLiteral("um dispositivo"); }
QString documentNameTaken(const QString &file, const QString &what)
{
    // %1 appears twice. what is one of the named… phrases above, such as namedLink for a symbolic
    // link.
    return QStringLiteral("O documento não foi gravado: \"%1\" é %2, não um arquivo comum, e o TERRAL não grava "
                          "através dele. Remova ou renomeie \"%1\" e gere o documento de novo.")
        .arg(file, what);
}

QString unknownSearchField(const QString &choice)
{
    // choice is shown as given, in quotes.
    return QStringLiteral("O campo \"%1\" não faz parte desta pesquisa. Escolha um dos campos da lista.").arg(choice);
}

QString resultChangedElsewhere(int rows)
{
    // Exactly 1 takes the singular text; 0 and every other count take the plural one.
    if (rows == 1)
        return QStringLiteral("1 registro foi alterado ou excluído por outro programa desde a pesquisa; pesquise de novo");
    return QStringLiteral("%1 registros foram alterados ou excluídos por outro programa desde a pesquisa; pesquise de novo")
        .arg(rows);
}

// The function takes table before column but passes column before table to arg, which matches %2
// (column) and %3 (table) in the text.
QString reportValueNotANumber(const QString &text, const QString &table, const QString &column,
                              const QString &season, const QString &plot, const QString &crop)
{
    return QStringLiteral("O relatório parou: o valor '%1' da coluna %2 da tabela %3 não é um número "
                          "(safra %4, talhão %5, cultura %6). Corrija o registro e gere o relatório de novo.")
        .arg(text, column, table, season, plot, crop);
}

QString pdfComposing() { return QStringLiteral("Gerando o PDF…"); }

QString pdfPageOf(int page, int pages)
{
    // Page 3 of 10 gives 'página 3 de 10'.
    return QStringLiteral("Gerando o PDF… página %1 de %2").arg(page).arg(pages);
}

QString documentWriting(const QString &file) { return QStringLiteral("Gravando \"%1\"…").arg(file); }

QString documentRowsWriting(const QString &file, int done, int total)
{
    // A total above zero shows progress as 'done de total'. Zero or less, meaning the total is
    // unknown, shows only the count done.
    if (total > 0)
        return QStringLiteral("Gravando \"%1\": %2 de %3 registros…").arg(file).arg(done).arg(total);
    return QStringLiteral("Gravando \"%1\": %2 registros…").arg(file).arg(done);
}

QString documentWrittenAt(const QString &path) { return QStringLiteral("Gravado em \"%1\".").arg(path); }

QString nothingOpens(const QString &target)
{
    // target is shown as given. The text asks for a browser to be installed, because the manual
    // and the website need one.
    return QStringLiteral("Nenhum programa deste computador abriu \"%1\": instale um navegador (por exemplo, o Firefox) "
                          "para ver o manual e o site do TERRAL.")
        .arg(target);
}

QString noProgramOpens(const QString &path)
{
    // QFileInfo splits the path. 'docs/a.pdf' gives the name 'a.pdf' and a folder resolved against
    // the current folder, shown with native separators.
    const QFileInfo file(path);
    return QStringLiteral("Nenhum programa deste computador abriu \"%1\". O arquivo foi gravado na pasta \"%2\": "
                          "abra-o por lá ou instale um programa que abra esse tipo de arquivo.")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

QString folderNotOpened(const QString &folder)
{
    return QStringLiteral("Nenhum programa deste computador abriu a pasta \"%1\".").arg(folder);
}

QString seasonCopyTargetMissing() { return QStringLiteral("Informe a safra de destino."); }

QString seasonCopySameSeason(const QString &season)
{
    // season is shown once, as both the source and the target.
    return QStringLiteral("A safra de destino \"%1\" é a própria safra de origem. Nada foi copiado.").arg(season);
}

QString seasonCopyKeysExist(const QString &target, const QStringList &keys)
{
    // Each key goes on its own line, indented two spaces after the text's newline.
    return QStringLiteral("A safra \"%1\" já tem estas lavouras (talhão / cultura), que não serão substituídas. "
                          "Nada foi copiado.\n  %2")
        .arg(target, keys.join(QStringLiteral("\n  ")));
}

QString seasonCopyNothing(const QString &source)
{
    return QStringLiteral("A safra \"%1\" não tem lavouras que atendam aos filtros. Nada foi copiado.").arg(source);
}

QString seasonCopyYears(const QString &text)
{
    // text is the refused input as typed; the range 0 to 100 exists only in the wording.
    return QStringLiteral("Número de anos inválido: \"%1\". Use um número inteiro de 0 a 100.").arg(text);
}

QString seasonCopying(const QString &source, const QString &target)
{
    return QStringLiteral("Copiando a safra \"%1\" para \"%2\"…").arg(source, target);
}

QString seasonUndoing(const QString &target)
{
    return QStringLiteral("Desfazendo a cópia da safra \"%1\"…").arg(target);
}

QString seasonCopyDone(int plantings, int inputs, const QString &target)
{
    // plantings fills %1, inputs %2 and target %3, through three chained args in that order.
    return QStringLiteral("%1 lavoura(s) e %2 insumo(s) copiados para a safra \"%3\", com a situação \"Planejado\".")
        .arg(plantings)
        .arg(inputs)
        .arg(target);
}

QString seasonCopyCancelled(const QList<int> &perKind, bool copied, bool done)
{
    // Four kinds in this order. perKind gives one count per kind, and entries past the fourth are
    // ignored.
    static const char *const kinds[] = {"de sementes", "de fertilizantes", "de defensivos", "de óleo diesel"};
    int total = 0;
    QStringList parts;
    for (int k = 0; k < perKind.size() && k < 4; ++k) {
        // Every count adds to the total, but only positive counts are named.
        total += perKind[k];
        // fromUtf8 is needed because one kind name holds a non-ASCII letter ('óleo').
        if (perKind[k] > 0)
            parts << QStringLiteral("%1 %2").arg(perKind[k]).arg(QString::fromUtf8(kinds[k]));
    }
    // Nothing cancelled gives an empty string, which a caller can take as no message.
    if (total == 0)
        return QString();
    // copied means the cancelled inputs go along as planned ones, and done picks the past tense
    // over the future. perKind {2, 0, 1} with both true gives 'Incluídos 3 insumo(s) "Cancelado"
    // (2 de sementes, 1 de defensivos), como "Planejado".'
    if (copied)
        return QStringLiteral("%1 %2 insumo(s) \"Cancelado\" (%3), como \"Planejado\".")
            .arg(done ? QStringLiteral("Incluídos") : QStringLiteral("Serão incluídos"))
            .arg(total)
            .arg(parts.join(QStringLiteral(", ")));
    // Otherwise the cancelled inputs stay out of the copy, again in past or future tense.
    return QStringLiteral("%1 de fora %2 insumo(s) \"Cancelado\" (%3).")
        .arg(done ? QStringLiteral("Ficaram") : QStringLiteral("Ficam"))
        .arg(total)
        .arg(parts.join(QStringLiteral(", ")));
}

QString seasonCopyTargetShape(const QString &target, const QStringList &examples)
{
    QStringList quoted;
    // Each example is wrapped in quotes and the list is joined with ' ou ', so {"A", "B"} gives
    // '"A" ou "B"'.
    for (const QString &e : examples)
        quoted << QLatin1Char('"') + e + QLatin1Char('"');
    return QStringLiteral("A safra de destino \"%1\" não é como as safras da fazenda. Informe um ano ou dois anos "
                          "separados por \"/\", escritos como na lista de safras: %2. Nada foi copiado.")
        .arg(target, quoted.join(QStringLiteral(" ou ")));
}

QString seasonCopyNoSource() { return QStringLiteral("Escolha a safra de origem na lista."); }

QString seasonUndoQuestion(const QString &target)
{
    // The question says everything the copy wrote into target will be deleted.
    return QStringLiteral("Desfazer a cópia da safra \"%1\"? As lavouras e os insumos que a cópia gravou nessa safra "
                          "serão apagados.")
        .arg(target);
}

QString seasonUndoNothing(const QString &target)
{
    return QStringLiteral("A safra \"%1\" não tem lavouras. Nada foi apagado.").arg(target);
}

QString seasonUndoNoSource(const QString &target)
{
    // A season is treated as a copy only when some other season holds all its plot and crop pairs;
    // this text covers the case where none does.
    return QStringLiteral("A safra \"%1\" não é uma cópia: nenhuma outra safra tem todas as suas lavouras "
                          "(talhão / cultura). Nada foi apagado.")
        .arg(target);
}

// The parameters arrive as target, source, row, but arg(source, target, row) puts the source in
// %1, which the text reads as where the copy came from, and the target in %2.
QString seasonUndoChanged(const QString &target, const QString &source, const QString &row)
{
    return QStringLiteral("A cópia da safra \"%1\" para \"%2\" não pode ser desfeita: a linha %3 não está como a "
                          "cópia a gravou (foi alterada ou incluída depois, ou a safra de origem mudou). Nada foi "
                          "apagado.")
        .arg(source, target, row);
}

// Same argument order as seasonUndoChanged; here %2 appears twice.
QString seasonUndoMissing(const QString &target, const QString &source, const QString &row)
{
    return QStringLiteral("A cópia da safra \"%1\" para \"%2\" não pode ser desfeita: a cópia da linha %3 não está "
                          "mais na safra \"%2\". Nada foi apagado.")
        .arg(source, target, row);
}

// Same argument order, for a row that was entered after the copy.
QString seasonUndoHarvest(const QString &target, const QString &source, const QString &row)
{
    return QStringLiteral("A cópia da safra \"%1\" para \"%2\" não pode ser desfeita: a linha %3 foi lançada "
                          "depois da cópia. Nada foi apagado.")
        .arg(source, target, row);
}

QString orderIndexesAdded(int added, const QString &where)
{
    // Zero added means every search index was already there. where is a phrase naming the
    // database.
    if (added == 0)
        return QStringLiteral("%1 já tem os índices das pesquisas; nada foi alterado.").arg(where);
    return QStringLiteral("%1 índice(s) criado(s) em %2: as pesquisas mostram a primeira página sem ler e ordenar "
                          "todas as linhas. Nenhum registro foi alterado.")
        .arg(added)
        .arg(where);
}

// Two chained int args fill %1 and %2; then arg(source, target) fills %3 and %4, and the text
// repeats %4.
QString seasonUndoDone(int plantings, int inputs, const QString &target, const QString &source)
{
    return QStringLiteral("Cópia desfeita: %1 lavoura(s) e %2 insumo(s) copiados de \"%3\" foram apagados da safra "
                          "\"%4\". A safra \"%4\" continua na lista de safras.")
        .arg(plantings)
        .arg(inputs)
        .arg(source, target);
}

// %5 is the sum of the three counts: 2 plantings, 5 inputs and 1 harvest give 8 rows that stay
// stored if the season is deleted.
QString seasonDeleteQuestion(const QString &season, int plantings, int inputs, int harvests)
{
    return QStringLiteral("A safra \"%1\" ainda tem %2 lavoura(s), %3 insumo(s) e %4 colheita(s). Se ela for apagada "
                          "da lista de safras, essas %5 linha(s) continuam gravadas. Apagar a safra mesmo assim?")
        .arg(season)
        .arg(plantings)
        .arg(inputs)
        .arg(harvests)
        .arg(plantings + inputs + harvests);
}

// ---- Spreadsheets imported into a table

QString importFileMissing(const QString &file)
{
    // Import messages end with 'nada foi importado', because each of them refuses the whole file.
    return QStringLiteral("O arquivo \"%1\" não existe. Nada foi importado.").arg(file);
}

QString importFileIsFolder(const QString &file)
{
    return QStringLiteral("\"%1\" é uma pasta, não uma planilha. Escolha o arquivo CSV. Nada foi importado.").arg(file);
}

QString importFileNotPlain(const QString &file)
{
    // Names devices, pipes and sockets as what the path may be instead of a regular file.
    return QStringLiteral("\"%1\" não é um arquivo comum (é um dispositivo, um canal ou um soquete). Nada foi "
                          "importado.")
        .arg(file);
}

QString importFileUnreadable(const QString &file, const QString &why)
{
    // why is the reason text that follows the colon.
    return QStringLiteral("Não foi possível ler o arquivo \"%1\": %2. Nada foi importado.").arg(file, why);
}

// bytes is rounded up and limit down, both to whole mebibytes. 104857601 bytes gives 101, and the
// 100 MiB limit of csv::Reader gives 100, so a file just over the limit never shows the limit's
// own number.
QString importFileTooBig(const QString &file, qint64 bytes, qint64 limit)
{
    return QStringLiteral("O arquivo \"%1\" tem %2 MB; uma planilha para importar pode ter até %3 MB. Divida-a em "
                          "partes menores. Nada foi importado.")
        .arg(file)
        .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(limit / (1024 * 1024));
}

QString importFileNotText(const QString &file)
{
    // The text tells the person to use the spreadsheet program's Save As and choose CSV.
    return QStringLiteral("O arquivo \"%1\" não é uma planilha em texto CSV (parece uma pasta de trabalho do Excel "
                          "ou outro arquivo binário). No Excel ou no LibreOffice, use \"Salvar como\" e escolha CSV. "
                          "Nada foi importado.")
        .arg(file);
}

QString importFileEmpty(const QString &file)
{
    // An empty file lacks the heading line that must name the columns.
    return QStringLiteral("O arquivo \"%1\" está vazio: a primeira linha deve dar os nomes das colunas. Nada foi "
                          "importado.")
        .arg(file);
}

QString importQuoteNotClosed(int line)
{
    // line is shown as the caller gives it.
    return QStringLiteral("A linha %1 abre aspas (\") que não se fecham. Corrija a planilha e importe de novo; nada "
                          "foi importado.")
        .arg(line);
}

QString importLineTooLong(int line, qint64 limit)
{
    // limit is printed as given, for example 1048576 for Reader::maxRecordChars.
    return QStringLiteral("A linha %1 passa de %2 caracteres: não é uma linha de planilha. Nada foi importado.")
        .arg(line)
        .arg(limit);
}

QString importFileFormat(QChar separator, const QString &encoding)
{
    // Any separator other than ';' or ',' is named as tab; csv::Reader finds only those three.
    // encoding is whatever name the caller passes.
    const QString name = separator == QLatin1Char(';')   ? QStringLiteral("ponto e vírgula (;)")
                         : separator == QLatin1Char(',') ? QStringLiteral("vírgula (,)")
                                                         : QStringLiteral("tabulação");
    return QStringLiteral("Separador: %1. Codificação: %2.").arg(name, encoding);
}

QString importNothingMatched(const QString &table)
{
    return QStringLiteral("Nenhuma coluna do arquivo corresponde a um campo de %1. A primeira linha deve dar os "
                          "nomes das colunas, como a página os mostra. Nada foi importado.")
        .arg(table);
}

QString importRequiredUnmatched(const QStringList &columns)
{
    // columns are joined with ', ' into the single placeholder.
    return QStringLiteral("Falta no arquivo a coluna obrigatória %1. Indique qual coluna do arquivo a preenche. "
                          "Nada foi importado.")
        .arg(columns.join(QStringLiteral(", ")));
}

QString importNotANumber(const QString &heading, const QString &text)
{
    // This per-line reason and the next ones start with the column heading and a colon, and carry
    // no full stop.
    return QStringLiteral("%1: \"%2\" não é um número").arg(heading, text);
}

QString importNotAWholeNumber(const QString &heading, const QString &text)
{
    return QStringLiteral("%1: \"%2\" não é um número inteiro").arg(heading, text);
}

QString importNotADate(const QString &heading, const QString &text)
{
    return QStringLiteral("%1: \"%2\" não é uma data (use dd/mm/aaaa)").arg(heading, text);
}

// The chained args put length in %2 and width in %3, the reverse of the parameter order: width 40
// and length 52 give 'o texto tem 52 caracteres; cabem 40'.
QString importTooLong(const QString &heading, int width, int length)
{
    return QStringLiteral("%1: o texto tem %2 caracteres; cabem %3").arg(heading).arg(length).arg(width);
}

QString importRequiredEmpty(const QString &heading) { return QStringLiteral("%1: campo obrigatório vazio").arg(heading); }

QString importKeyExists(const QStringList &key)
{
    // The key parts are joined with ' / '.
    return QStringLiteral("já existe um registro %1").arg(key.join(QStringLiteral(" / ")));
}

QString importKeyRepeats(const QStringList &key, int line)
{
    // line is the earlier line of the file that holds the same key.
    return QStringLiteral("o registro %1 já está na linha %2 do arquivo").arg(key.join(QStringLiteral(" / "))).arg(line);
}

QString importTooManyFields(int fields, int headings)
{
    // The text suggests an unquoted ';' inside a value as the cause of the extra fields.
    return QStringLiteral("a linha tem %1 campos e o cabeçalho %2 (um \";\" dentro de um valor sem aspas?)")
        .arg(fields)
        .arg(headings);
}

QString importRowRefused(const QString &why) { return QStringLiteral("o banco de dados recusou a linha: %1").arg(why); }

// Marked 'aviso:' (warning), the kind counted separately in the 'com aviso' figure of
// importChecked.
QString importUnknownReference(const QString &heading, const QString &value, const QString &list)
{
    return QStringLiteral("aviso: %1 \"%2\" não está na lista de %3").arg(heading, value, list);
}

QString importLineFine() { return QStringLiteral("ok"); }

QString importReasonHeading() { return QStringLiteral("Motivo"); }

QString importStored(int stored, const QString &table)
{
    // Two chained args: stored fills %1 and table %2.
    return QStringLiteral("%1 linha(s) gravada(s) em %2.").arg(stored).arg(table);
}

QString importNothingStored(int refused)
{
    return QStringLiteral("%1 linha(s) recusada(s); nada foi gravado. Corrija-as ou importe só as linhas válidas.")
        .arg(refused);
}

QString importRefusedSaved(int refused, const QString &file)
{
    // The text says each refused line carries its reason in the last column of the saved file.
    return QStringLiteral("%1 linha(s) recusada(s), com o motivo na última coluna, em \"%2\": corrija-as e importe "
                          "esse arquivo.")
        .arg(refused)
        .arg(file);
}

QString importChecked(int lines, int fine, int refused, int warned)
{
    // lines, fine, refused and warned fill %1 to %4 in that order.
    return QStringLiteral("%1 linha(s): %2 válida(s), %3 recusada(s), %4 com aviso.")
        .arg(lines)
        .arg(fine)
        .arg(refused)
        .arg(warned);
}

QString importCancelled() { return QStringLiteral("Importação cancelada; nada foi gravado."); }

// ---- Command-line tools: terral-cli

QString unknownCommand(const QString &command) { return QStringLiteral("Comando desconhecido: %1.").arg(command); }

QString unexpectedArgument(const QString &argument)
{
    return QStringLiteral("Argumento inesperado: %1 (veja --help).").arg(argument);
}

// The parser's own error text comes first, followed by a pointer to --help.
QString wrongUsage(const QString &parserError) { return QStringLiteral("%1 Veja --help.").arg(parserError); }

QString searchContextMissing(const QStringList &contexts)
{
    // The available contexts are listed inside the parentheses, separated by ', '.
    return QStringLiteral("Informe o contexto com --contexto (%1).").arg(contexts.join(QStringLiteral(", ")));
}

QString unknownSearchContext(const QString &context, const QStringList &contexts)
{
    return QStringLiteral("Contexto desconhecido: %1. Use um destes: %2.")
        .arg(context, contexts.join(QStringLiteral(", ")));
}

QString searchFieldsOffered(const QStringList &fields)
{
    return QStringLiteral("Campos: %1.").arg(fields.join(QStringLiteral(", ")));
}

QString searchFormatMissing() { return QStringLiteral("Informe o formato com --formato csv ou --formato html."); }

QString searchTextWithoutField() { return QStringLiteral("--texto só vale junto com --campo."); }

QString reportKindMissing() { return QStringLiteral("Informe o tipo do relatório com --tipo (veja --help)."); }

QString unknownReportKind(const QString &kind, const QStringList &kinds)
{
    // Each kind goes on its own line, indented two spaces, and the text warns that letter case
    // must match exactly.
    return QStringLiteral("Tipo de relatório desconhecido: \"%1\". Nenhum arquivo foi gravado. Use um destes, "
                          "escrito exatamente assim (com as mesmas maiúsculas e minúsculas):\n  %2")
        .arg(kind, kinds.join(QStringLiteral("\n  ")));
}

// Economics documents take csv, html or pdf; other reports take only html or pdf, as
// unknownReportFormat says.
QString economicsFormatMissing() { return QStringLiteral("Informe o formato com --formato: csv, html ou pdf."); }

QString unknownEconomicsFormat(const QString &format)
{
    return QStringLiteral("Formato desconhecido: \"%1\". Use csv, html ou pdf.").arg(format);
}

QString unknownReportFormat(const QString &format)
{
    return QStringLiteral("Formato desconhecido: \"%1\". Use html ou pdf.").arg(format);
}

QString outputMissing() { return QStringLiteral("Informe o arquivo a gravar: --saida ARQUIVO."); }

QString outputIsFolder(const QString &path)
{
    return QStringLiteral("\"%1\" é uma pasta; informe em --saida o nome do arquivo a gravar.").arg(path);
}

QString searchNothingFound()
{
    // This and the next two report an empty result but still say the document was written.
    return QStringLiteral("Nenhum registro atende à pesquisa; o documento foi gravado sem registros.");
}

QString reportNothingFound()
{
    return QStringLiteral("Nenhuma lavoura atende aos filtros; o relatório foi gravado sem lavouras.");
}

QString economicsNothingFound()
{
    return QStringLiteral("Nenhuma lavoura com data de início atende aos filtros; o documento foi gravado sem lavouras.");
}

// ---- Command-line tools: terral-db

QString leftoverJournal(const QString &journal)
{
    // The verify command reports a journal found beside the database and does not apply it.
    return QStringLiteral("Ao lado do banco de dados está o diário \"%1\", deixado por uma gravação interrompida "
                          "ou trazido com outra cópia. A verificação conferiu o arquivo sem aplicá-lo; "
                          "não o apague nem o aplique sem saber de onde veio.")
        .arg(journal);
}

QString verifyInterrupted(const QString &file, const QString &journal)
{
    // For a journal that belongs to the file: the next opening rolls the write back, and the text
    // says the check ran on a recovered copy.
    return QStringLiteral("O banco de dados \"%1\" teve uma gravação interrompida (por uma queda do programa ou do "
                          "computador), e o diário \"%2\" ao lado dele é dele mesmo: o arquivo será recuperado na "
                          "próxima abertura, que desfaz essa gravação e o deixa como estava na última gravação "
                          "confirmada. Não apague nem mova o diário; não é preciso usar uma cópia de segurança. "
                          "A verificação abaixo é a do arquivo já recuperado (feita numa cópia).")
        .arg(file, journal);
}

QString interruptedNotChecked(const QString &file)
{
    // For the case where no temporary space was found to check the recovered copy.
    return QStringLiteral("O banco de dados \"%1\" teve uma gravação interrompida e será recuperado na próxima "
                          "abertura, mas não houve espaço numa pasta temporária para conferi-lo já recuperado; "
                          "abra-o no TERRAL e verifique de novo.")
        .arg(file);
}

QString interruptedCopy(const QString &journal)
{
    // Starts in lower case, as a reason placed after other text.
    return QStringLiteral("o banco de dados teve uma gravação interrompida (\"%1\"); abra-o uma vez no TERRAL, que "
                          "o recupera, e faça a cópia depois.")
        .arg(journal);
}

QString integrityProblem(const QString &line) { return QStringLiteral("Integridade: %1").arg(line); }

QString foreignTrigger(const QString &name)
{
    return QStringLiteral("O arquivo traz o gatilho (trigger) \"%1\", que não faz parte do TERRAL e executaria "
                          "comandos a cada gravação.")
        .arg(name);
}

QString foreignView(const QString &name)
{
    return QStringLiteral("O arquivo traz a visão (view) \"%1\", que não faz parte do TERRAL.").arg(name);
}

QString tableMissing(const QString &table) { return QStringLiteral("A tabela %1 não existe.").arg(table); }

QString columnMissing(const QString &table, const QString &column, int position)
{
    // table and column are filled in one call; position follows through a chained arg.
    return QStringLiteral("Tabela %1: falta a coluna %2 (posição %3).").arg(table, column).arg(position);
}

QString columnMisplaced(const QString &table, int position, const QString &expected, const QString &found)
{
    // table and position come through chained args, then expected and found fill %3 and %4 in one
    // call.
    return QStringLiteral("Tabela %1: na posição %2 deveria estar a coluna %3, mas está %4.")
        .arg(table)
        .arg(position)
        .arg(expected, found);
}

QString verifySound(const QString &file)
{
    return QStringLiteral("O banco de dados \"%1\" está íntegro: a verificação de integridade passou e "
                          "todas as tabelas e colunas do TERRAL estão presentes, na ordem.")
        .arg(file);
}

QString verifySoundReadOnly(const QString &file)
{
    // Built on verifySound, so any change to that text carries into this one.
    return verifySound(file)
        + QStringLiteral(" Ele está somente para leitura (o arquivo ou a pasta não permite gravação): "
                         "o TERRAL o abre para consulta, sem gravar alterações.");
}

QString verifyHasProblems(const QString &file)
{
    return QStringLiteral("O banco de dados \"%1\" tem problemas:").arg(file);
}

QString copyDestinationExists(const QString &file)
{
    return QStringLiteral("O destino \"%1\" já existe; nada foi copiado.").arg(file);
}

QString copyDestinationMissing()
{
    return QStringLiteral("Informe o arquivo de destino: terral-db copia DESTINO.");
}

QString copyFailed(const QString &file, const QString &why)
{
    // %1 appears twice; why follows the colon at the end.
    return QStringLiteral("A cópia para \"%1\" falhou; nada foi gravado em \"%1\": %2").arg(file, why);
}

QString cannotCreateIn(const QString &folder)
{
    return QStringLiteral("não foi possível criar o arquivo: a pasta \"%1\" não existe ou não permite gravação.")
        .arg(folder);
}

QString copyDone(const QString &source, const QString &destination)
{
    return QStringLiteral("Cópia de \"%1\" gravada em \"%2\".").arg(source, destination);
}

// ---- The earlier version's Access file, converted (oldfile)

QString oldFileFound(const QString &file, const QString &what)
{
    // what describes the file that was found; the text names the kept original
    // 'TERRAL-anterior.mdb'.
    return QStringLiteral("O arquivo \"%1\" é o banco de dados da versão anterior do TERRAL (%2). Para usá-lo, "
                          "converta-o com \"terral-db converter\"; o original fica guardado como "
                          "\"TERRAL-anterior.mdb\".")
        .arg(file, what);
}

QString oldFileCannotRead(const QString &file)
{
    return QStringLiteral("O arquivo \"%1\" não pôde ser lido como banco de dados do Access: está danificado "
                          "ou incompleto. Nada foi convertido.")
        .arg(file);
}

QString oldFileHasPassword(const QString &file)
{
    // This and oldFileEncoded refuse files with a password or encryption, which the text says the
    // earlier version never set.
    return QStringLiteral("O arquivo \"%1\" tem uma senha de banco de dados, que a versão anterior do TERRAL nunca "
                          "definiu: não foi convertido e nada foi alterado. Abra-o no Access, remova a senha e "
                          "converta de novo.").arg(file);
}

QString oldFileEncoded(const QString &file)
{
    return QStringLiteral("O arquivo \"%1\" está codificado (criptografado), o que a versão anterior do TERRAL nunca "
                          "fez: não foi convertido e nada foi alterado. Abra-o no Access, desfaça a codificação e "
                          "converta de novo.").arg(file);
}

QString oldFileTableUnreadable(const QString &file, const QString &table)
{
    return QStringLiteral("A tabela %2 do arquivo \"%1\" não pôde ser lida: o arquivo está danificado ou "
                          "incompleto. Nada foi convertido.")
        .arg(file, table);
}

QString oldFileRowUnreadable(const QString &table, qint64 row)
{
    // row is a qint64 row number, shown after the table name.
    return QStringLiteral("A conversão parou na tabela %1, linha %2: a linha não pôde ser lida (o arquivo está "
                          "danificado). Nada foi gravado.")
        .arg(table)
        .arg(row);
}

QString oldFileValueRefused(const QString &table, const QString &column, qint64 row, const QString &reason)
{
    // table and column are filled in one call, then row, then reason. reason is a lower-case
    // phrase such as oldFileTypeCannotHold, oldFileTextTooWide or oldFileUnreadableValue return.
    return QStringLiteral("A conversão parou na tabela %1, coluna %2, linha %3: %4. Nada foi gravado.")
        .arg(table, column)
        .arg(row)
        .arg(reason);
}

QString oldFileColumnRefused(const QString &table, const QString &column, const QString &reason)
{
    return QStringLiteral("A conversão parou na tabela %1, coluna %2: %3. Nada foi gravado.").arg(table, column, reason);
}

QString oldFileTypeCannotHold(const QString &type, const QString &kind)
{
    return QStringLiteral("a coluna é do tipo %1, que não cabe numa coluna de %2").arg(type, kind);
}

QString oldFileTextTooWide(int length, int width)
{
    return QStringLiteral("o texto tem %1 caracteres e a coluna aceita %2").arg(length).arg(width);
}

QString oldFileUnreadableValue() { return QStringLiteral("o valor não pôde ser lido (o arquivo está danificado)"); }

QString oldFileCountDiffers(const QString &table, qint64 read, qint64 written)
{
    // read and written are the row counts of the source table and of the converted table.
    return QStringLiteral("A conversão não foi concluída: a tabela %1 tem %2 linha(s) no arquivo anterior e "
                          "%3 no arquivo convertido. O original não foi alterado.")
        .arg(table)
        .arg(read)
        .arg(written);
}

QString oldFileCheckFailed(const QString &file, const QString &problem)
{
    return QStringLiteral("A conversão não foi concluída: o arquivo convertido \"%1\" não passou na "
                          "verificação (%2). O original não foi alterado.")
        .arg(file, problem);
}

QString oldFileNotJet(const QString &file)
{
    return QStringLiteral("O arquivo \"%1\" não é um banco de dados do Access; não há o que converter.").arg(file);
}

QString oldFileConvertQuestion(const QString &file, const QString &what)
{
    return QStringLiteral("O arquivo \"%1\" é o banco de dados da versão anterior do TERRAL (%2). Deseja "
                          "convertê-lo agora? O original fica guardado como \"TERRAL-anterior.mdb\" e não é "
                          "alterado. Com \"Não\", o programa fecha sem mudar nada.")
        .arg(file, what);
}

QString oldFileConverting() { return QStringLiteral("Convertendo o banco de dados da versão anterior..."); }

QString oldFileProgress(const QString &table, qint64 rows)
{
    return QStringLiteral("Convertendo %1: %2 linha(s)").arg(table).arg(rows);
}

QString oldFileConverted(const QString &source, const QString &destination)
{
    return QStringLiteral("\"%1\" convertido para \"%2\":").arg(source, destination);
}

QString oldFileKeptAs(const QString &kept)
{
    return QStringLiteral("O arquivo original foi guardado como \"%1\".").arg(kept);
}

QString oldFileFolderReadOnly(const QString &folder)
{
    return QStringLiteral("A pasta \"%1\" não permite gravação: a conversão não começou e o arquivo original "
                          "ficou como estava.").arg(folder);
}

// arg(rows, 8) right-aligns the count in eight characters, so 42 rows give '      42' after the
// table name.
QString oldFileTableRows(const QString &table, qint64 rows)
{
    return QStringLiteral("  %1 %2 linha(s)").arg(table).arg(rows, 8);
}

QString oldFileCreatedEmpty(const QStringList &items)
{
    // items are joined with ', ' after the colon.
    return QStringLiteral("Criado vazio (não existia no arquivo anterior): %1").arg(items.join(QStringLiteral(", ")));
}

QString oldFileNotConverted(const QStringList &items)
{
    return QStringLiteral("não convertido: %1").arg(items.join(QStringLiteral(", ")));
}

// ---- Pages

QString pickerDateRefused(const QString &text) { return QStringLiteral("'%1' is not a valid date").arg(text); }

QString refusedRecordOnLeaving(const QString &page)
{
    // The text explains Yes, No and Cancel, so the dialog that shows it must offer those three
    // buttons.
    return QStringLiteral("O banco de dados recusou o registro pendente em \"%1\". Deseja tentar gravá-lo de "
                          "novo antes de sair? Não descarta as alterações do registro; Cancelar volta a ele "
                          "para corrigi-lo.")
        .arg(page);
}

QString pictureUnknownExtension(const QString &plot, const QString &file, const QString &extension)
{
    // extension comes without its dot and the text adds it, so 'abc' shows as '.abc'.
    return QStringLiteral("A foto do talhão \"%1\" não pode ser mostrada: o arquivo \"%2\" tem a extensão "
                          "\".%3\", que não é de uma imagem conhecida.")
        .arg(plot, file, extension);
}

QString pictureCannotShow(const QString &plot, const QString &file, const QString &why)
{
    // why goes in parentheses after the file name.
    return QStringLiteral("A foto do talhão \"%1\" não pode ser mostrada: o arquivo \"%2\" não pôde ser lido "
                          "como imagem (%3). Escolha outra foto.")
        .arg(plot, file, why);
}

} // namespace terral::messages
