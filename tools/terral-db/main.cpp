/*
 * Runs the terral-db tool, which creates, fills, checks, copies and converts the program's
 * database, either as a file in the current folder or on a PostgreSQL server. main hands
 * "importar" to its own parser before anything else. For every other command it parses all options
 * once and rejects each option or positional argument that does not belong to the chosen command.
 * It then resolves the database location from --banco or the folder's TERRAL.ini. Only then does
 * it dispatch, inside one try block, to a small function per command, which prints its result and
 * returns a status; anything thrown is printed and becomes Failure.
 */
#include "core/messages.h"
#include "core/services.h"
#include "core/translations.h"
#include "core/version.h"
#include "store/database.h"
#include "store/databasefile.h"
#include "store/serverusers.h"
#include "store/tablecopy.h"
#include "oldfile/conversion.h"
#include "oldfile/jetfile.h"
#include "farm/backup.h"
#include "farm/demofarm.h"
#include "importar.h"
#include "economics/seasoncopy.h"
#include "core/error.h"
#include <QCommandLineParser>
#include <QDate>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// These are the exit statuses listed at the end of the usage text.
enum Exit { Success = 0, Failure = 1, WrongUsage = 2 };

// The upper bound for --escala, checked in main.
constexpr int maxScale = 10000;
// Used only in the help text, to show how many rows the largest table gets at this scale.
constexpr int benchmarkScale = 800;

QString usage()
{
    // Formats the example total with Brazilian Portuguese digit grouping.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // The four arguments fill, in order, the largest table's rows per copy, the example scale,
    // their product and the maximum scale.
    return QStringLiteral(
               "Uso: terral-db <comando> [argumentos]\n"
               "\n"
               "Cria, preenche, verifica e copia o banco de dados do TERRAL. Trabalha na pasta\n"
               "atual, onde fica \"TERRAL.mdb\".\n"
               "\n"
               "Comandos:\n"
               "  criar              Cria um banco de dados vazio \"TERRAL.mdb\".\n"
               "  demo [--escala N]  Cria \"TERRAL.mdb\" com a fazenda de demonstração (Fazenda Boa\n"
               "                     Esperança, Rio Verde - GO): talhões, ocorrências, plantios de\n"
               "                     três safras, insumos em todas as situações e os resultados\n"
               "                     das safras já colhidas.\n"
               "  verificar [ARQUIVO]\n"
               "                     Confere \"TERRAL.mdb\" (ou ARQUIVO) sem alterá-lo: a verificação\n"
               "                     de integridade do SQLite, cada tabela e coluna do TERRAL, na\n"
               "                     ordem, e gatilhos ou visões que não são do TERRAL. Diz o que\n"
               "                     está errado e se o arquivo está somente para leitura.\n"
               "  copia DESTINO      Grava em DESTINO uma cópia consistente de \"TERRAL.mdb\", de uma\n"
               "                     vez, pela API de backup do SQLite; pode ser usado com o TERRAL\n"
               "                     aberto. A cópia é gravada com um nome temporário na pasta de\n"
               "                     DESTINO e só recebe o nome DESTINO quando está completa. Se\n"
               "                     DESTINO é uma pasta, a cópia se chama TERRAL-AAAA-MM-DD.mdb.\n"
               "  converter [ARQUIVO] [--destino ARQUIVO]\n"
               "                     Converte o banco de dados da versão anterior do TERRAL (um\n"
               "                     arquivo do Access, \"TERRAL.mdb\" ou ARQUIVO) para o formato\n"
               "                     atual, lendo-o uma vez. Sem --destino, o original é guardado\n"
               "                     como \"TERRAL-anterior.mdb\" (ou com um número, se esse nome\n"
               "                     já existe) e o arquivo convertido fica com o nome do original.\n"
               "                     Com --destino, o original não muda e o convertido é gravado\n"
               "                     em DESTINO, que não pode existir. Mostra as linhas de cada\n"
               "                     tabela e o que não foi convertido.\n"
               "  copiar-safra ORIGEM DESTINO [--anos N] [--talhao T] [--cultura T]\n"
               "                     [--com-cancelados]\n"
               "                     Planeja a safra DESTINO a partir da safra ORIGEM: copia as\n"
               "                     lavouras de ORIGEM (só as dos talhões e culturas que contêm T,\n"
               "                     quando informados) com todos os seus insumos, numa única\n"
               "                     transação. As datas avançam N anos (1 sem a opção; 29/02 passa\n"
               "                     a 28/02), os insumos ficam \"Planejado\"; custos, quantidades,\n"
               "                     fornecedores e estimativas são mantidos, os resultados de\n"
               "                     colheita não são copiados e DESTINO entra na lista de safras.\n"
               "                     Se DESTINO já tem uma dessas lavouras, nada é copiado.\n"
               "                     DESTINO é um ano ou dois anos separados por \"/\", escritos como\n"
               "                     as safras da lista (\"2025/2026\" ao lado de \"2024/2025\").\n"
               "                     Os insumos \"Cancelado\" ficam de fora, e a saída diz quantos\n"
               "                     de cada tipo; com --com-cancelados são copiados como \"Planejado\".\n"
               "  desfazer-copia DESTINO\n"
               "                     Desfaz a cópia que criou a safra DESTINO: apaga, numa única\n"
               "                     transação, as lavouras e os insumos de DESTINO, desde que sejam\n"
               "                     exatamente o que copiar-safra gravou a partir de outra safra.\n"
               "                     Se alguma linha foi alterada, incluída ou apagada depois, nada\n"
               "                     é apagado e a saída diz qual foi a primeira. DESTINO continua\n"
               "                     na lista de safras.\n"
               "  otimizar           Cria em \"TERRAL.mdb\" os índices que as pesquisas usam para\n"
               "                     ordenar, quando faltam (um arquivo feito por uma versão\n"
               "                     anterior ou convertido por outro programa). Não altera nenhum\n"
               "                     registro.\n"
               "  importar TABELA ARQUIVO [--simular] [--so-validas]\n"
               "                     Importa uma planilha CSV numa tabela; veja\n"
               "                     \"terral-db importar --help\".\n"
               "  usuario criar NOME --papel editor|leitor\n"
               "                     Cria no servidor (--banco) o usuário NOME, com senha, no papel\n"
               "                     editor (lê e altera todas as tabelas) ou leitor (só consulta,\n"
               "                     pesquisa, relatórios e exportações). A senha é pedida duas vezes\n"
               "                     no terminal, sem aparecer; fora de um terminal, lida em duas\n"
               "                     linhas da entrada padrão. Ela vai ao servidor só criptografada\n"
               "                     (scram-sha-256).\n"
               "  usuario papel NOME editor|leitor\n"
               "                     Passa o usuário NOME para o papel editor ou leitor.\n"
               "  usuario remover NOME\n"
               "                     Remove do servidor o usuário NOME (editor ou leitor do TERRAL).\n"
               "                     Os comandos usuario precisam de um usuário com CREATEROLE ou do\n"
               "                     administrador do servidor (postgres).\n"
               "  migrar ORIGEM DESTINO\n"
               "                     Copia um arquivo TERRAL.mdb (ORIGEM) para um banco de dados vazio\n"
               "                     do servidor PostgreSQL (DESTINO, uma conexão), ou um banco do\n"
               "                     servidor para um arquivo novo, numa única transação, e confere\n"
               "                     as linhas de cada tabela e os registros depois da cópia.\n"
               "\n"
               "Com --banco CONEXAO (ou [banco] conexao=... no TERRAL.ini da pasta), criar, demo,\n"
               "verificar, otimizar, copia, copiar-safra, desfazer-copia, importar e usuario usam\n"
               "o banco de dados do servidor PostgreSQL da cooperativa: criar e demo só num banco\n"
               "vazio, e criam os grupos terral_editor e terral_leitor quando faltam, dando a eles\n"
               "as permissões nas tabelas; copia grava um arquivo novo com os dados do servidor, de\n"
               "um mesmo instante. Um usuário leitor não altera nada. CONEXAO é como\n"
               "\"host=servidor dbname=terral user=nome\" ou \"postgresql://nome@servidor/terral\";\n"
               "a senha fica no arquivo ~/.pgpass, nunca na conexão.\n"
               "\n"
               "criar, demo e copia nunca substituem um arquivo que já existe.\n"
               "\n"
               "Opções:\n"
               "  --escala N         Com demo: gera a fazenda N vezes maior, para medir o\n"
               "                     desempenho: N cópias dos talhões, com suas ocorrências,\n"
               "                     plantios, insumos e resultados, e códigos de talhão únicos\n"
               "                     por cópia (T01, T01-0002, ...). Cada cópia tem %1 linhas na\n"
               "                     maior tabela (TRL170, defensivos): --escala %2 dá %3 linhas.\n"
               "                     N vai de 1 a %4; sem a opção, 1.\n"
               "  --destino ARQUIVO  Com converter: grava o arquivo convertido em ARQUIVO.\n"
               "  --banco CONEXAO    O banco de dados do servidor PostgreSQL.\n"
               "  --papel PAPEL      Com usuario criar: editor ou leitor.\n"
               "  -h, --help         Mostra esta ajuda.\n"
               "  -v, --version      Mostra a versão.\n"
               "\n"
               "Saída: 0 sucesso, 1 falha, 2 uso incorreto.\n")
        .arg(terral::farm::largestTableRows)
        .arg(benchmarkScale)
        .arg(brazil.toString(benchmarkScale * terral::farm::largestTableRows))
        .arg(maxScale);
}

// Appends the newline so callers pass bare lines; qPrintable converts through the local 8-bit
// encoding.
void say(FILE *to, const QString &line) { std::fputs(qPrintable(line + QLatin1Char('\n')), to); }

// Gives the absolute path with the platform's separators, so messages name the file the same way
// whatever relative path was typed.
QString shown(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

int wrongUsage(const QString &why)
{
    // Prints the reason on stderr and returns the usage status, so each check in main ends with a
    // single return.
    say(stderr, why);
    say(stderr, QStringLiteral("Use \"terral-db --help\" para ver os comandos."));
    return WrongUsage;
}

// What a failed command created goes, so that running it again starts clean.
void removeDatabaseFiles(const QString &path)
{
    // The empty suffix is the main file; the others are SQLite's write-ahead log, shared-memory
    // and rollback journal files beside it. QFile::remove on a missing file just returns false, so
    // absent companions cost nothing.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The fixed file name, relative to the current folder. criar, demo and copia use it, and it is the
// default of verificar and converter.
const QString databaseFile() { return QString::fromLatin1(store::Database::fileName); }

// A connection string or URI names a server database; anything else is a file.
bool isConnection(const QString &text)
{
    // For example, "host=servidor dbname=terral" counts as a connection through its '=', while
    // "../copias/TERRAL.mdb" counts as a file.
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))
           || text.contains(QLatin1Char('='));
}

void sayCounts(const store::tablecopy::Counts &counts)
{
    // Prints each table with its row count right-aligned in eight characters.
    for (const auto &[table, rows] : counts)
        say(stdout, QStringLiteral("  %1 %2 linha(s)").arg(table).arg(rows, 8));
}

// The groups' grants need roles that only a CREATEROLE user makes; the tables are there anyway.
void sayGroupsMissing(const store::Database &db)
{
    // This is only a warning on stderr; the command still returns Success.
    if (!db.groupsMissing().isEmpty())
        say(stderr, terral::messages::usersGroupsMissing(db.displayName(), db.groupsMissing().join(QStringLiteral(", "))));
}

int criarNoServidor(const QString &connection)
{
    // The usage text limits server creation to an empty database; any error thrown here reaches
    // the handlers in main.
    auto db = store::Database::createOnServer(connection);
    say(stdout, terral::messages::serverCreated(db->displayName()));
    sayGroupsMissing(*db);
    return Success;
}

// A person at a terminal types without echo; a script feeds a line on standard input.
QString readPassword(const QString &prompt)
{
    // isatty decides between a hidden prompt and plain reading. When input is piped, no prompt is
    // printed and a script supplies the two lines in order.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(qPrintable(prompt), stderr);
        std::fflush(stderr);
        // The terminal settings are saved first so they can be restored exactly afterwards. Only
        // ECHO is cleared, leaving line input as it was.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        // Echo is restored right after the read. The newline stands in for the Enter key, which
        // was not echoed.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    // Drops a carriage return left by input with CRLF line endings, so the typed password and its
    // repetition compare as typed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

bool roleNamed(const QString &word, store::ServerUsers::Role *role)
{
    using Role = store::ServerUsers::Role;
    // Matches the word against each role's own word. On no match, *role is left untouched, so the
    // caller's default remains.
    for (Role r : {Role::Editor, Role::Reader})
        if (word == store::ServerUsers::roleWord(r)) {
            *role = r;
            return true;
        }
    return false;
}

int usuario(const QString &connection, const QString &action, const QString &name, store::ServerUsers::Role role)
{
    // All three actions need a connection, and they report the server database's display name.
    auto db = store::Database::connect(connection);
    // Refused before any password is asked when this user may not manage roles.
    store::ServerUsers users(*db);
    if (action == QLatin1String("criar")) {
        // Both entries are read before either check. An empty first entry fails even when both
        // entries match, and a mismatch fails after both were typed.
        const QString password = readPassword(QStringLiteral("Senha de %1: ").arg(name));
        const QString again = readPassword(QStringLiteral("Repita a senha: "));
        if (password.isEmpty()) {
            say(stderr, terral::messages::passwordEmpty());
            return Failure;
        }
        if (password != again) {
            say(stderr, terral::messages::passwordsDiffer());
            return Failure;
        }
        users.create(name, role, password);
        say(stdout, terral::messages::usersCreated(name, store::ServerUsers::roleWord(role), db->displayName()));
    } else if (action == QLatin1String("papel")) {
        users.setRole(name, role);
        say(stdout, terral::messages::usersRoleSet(name, store::ServerUsers::roleWord(role)));
    } else {
        users.remove(name);
        say(stdout, terral::messages::usersRemoved(name, db->displayName()));
    }
    return Success;
}

int demoNoServidor(const QString &connection, int scale)
{
    // The callback fills this, so it holds the table sizes only once createOnServer has returned.
    terral::farm::TableCounts counts;
    // The tables and the farm in one transaction: the farm's own commit ends it, and a failure
    // leaves the database empty.
    auto db = store::Database::createOnServer(connection, QString(),
                                              [&](store::Database &d) { counts = terral::farm::writeDemoFarm(d, scale); });
    // The group warning comes before the table counts, since it concerns the grants and not the
    // data.
    sayGroupsMissing(*db);
    // The scale appears in the title only above 1, for example " (escala 800)".
    say(stdout, QStringLiteral("Fazenda de demonstração criada em \"%1\"%2:")
                    .arg(db->displayName(), scale > 1 ? QStringLiteral(" (escala %1)").arg(scale) : QString()));
    for (const auto &[table, rows] : counts)
        say(stdout, QStringLiteral("  %1 %2 linha(s)").arg(table).arg(rows, 8));
    return Success;
}

int verificarNoServidor(const QString &connection)
{
    QString name;
    // inspectServer returns the problems and writes the database's display name into name, which
    // both outcomes print; an empty list means sound.
    const QStringList problems = store::Database::inspectServer(connection, &name);
    if (problems.isEmpty()) {
        say(stdout, terral::messages::serverSound(name));
        return Success;
    }
    say(stderr, terral::messages::verifyHasProblems(name));
    for (const QString &p : problems)
        say(stderr, QStringLiteral("  - %1").arg(p));
    return Failure;
}

// The destination is taken by value so it can be replaced. A trailing slash counts as a folder
// even before the folder exists, so "copias/" becomes "copias/TERRAL-AAAA-MM-DD.mdb" with the
// clock's day.
QString datedDestination(QString destination)
{
    // A folder takes a copy named by the day, so that a folder of backups keeps one a day.
    if (QFileInfo(destination).isDir() || destination.endsWith(QLatin1Char('/')))
        destination = QDir(destination).filePath(
            QStringLiteral("TERRAL-%1.mdb").arg(terral::services().clock->today().toString(QStringLiteral("yyyy-MM-dd"))));
    return destination;
}

int copiaDoServidor(const QString &connection, const QString &destination)
{
    auto db = store::Database::connect(connection);
    const QString target = datedDestination(destination);
    // Reads the server and writes a new file at the resolved path; the message then shows that
    // path in absolute form.
    store::tablecopy::serverToNewFile(*db, target);
    say(stdout, terral::messages::copyDone(db->displayName(), shown(target)));
    return Success;
}

int migrar(const QString &source, const QString &destination)
{
    store::tablecopy::Counts counts;
    QString from, to;
    // Exactly one side must be a connection, and which side it is sets the direction. Two
    // connections or two files are wrong usage.
    if (isConnection(source)) {
        if (isConnection(destination))
            return wrongUsage(QStringLiteral("Um dos dois, ORIGEM ou DESTINO, é um arquivo TERRAL.mdb."));
        auto server = store::Database::connect(source);
        // In this direction the rows go from the server into the new file at destination.
        counts = store::tablecopy::serverToNewFile(*server, destination);
        from = server->displayName();
        to = shown(destination);
    } else {
        if (!isConnection(destination))
            return wrongUsage(QStringLiteral("Um dos dois, ORIGEM ou DESTINO, é uma conexão com o servidor."));
        auto file = store::Database::open(source);
        // The read transaction keeps one snapshot of the file for the whole migration, so the
        // copied rows, the counts and the digests all see the same data.
        store::ReadTransaction snapshot(*file);
        // The copy and both checks run inside the creation callback. A throw there aborts the
        // migration; by the demo command's comment, a failure inside this callback leaves the
        // server database empty.
        auto server = store::Database::createOnServer(destination, QString(), [&](store::Database &d) {
            counts = store::tablecopy::copyRows(*file, d);
            // Row counts are compared before digests, so a lost row is reported as a count
            // difference and not as changed contents.
            if (store::tablecopy::countRows(d) != store::tablecopy::countRows(*file))
                throw terral::Error(terral::messages::migrationCountsDiffer(d.displayName()));
            if (store::tablecopy::digest(d) != store::tablecopy::digest(*file))
                throw terral::Error(terral::messages::migrationContentsDiffer(d.displayName()));
        });
        from = file->displayName();
        to = server->displayName();
        // Groups are checked only after a server database is created, which happens only in this
        // direction.
        sayGroupsMissing(*server);
    }
    say(stdout, terral::messages::migrationDone(from, to));
    sayCounts(counts);
    return Success;
}

int criar()
{
    // Only the creation matters here; the usage text promises that an existing file is never
    // replaced.
    store::Database::create(databaseFile());
    say(stdout, QStringLiteral("Banco de dados vazio criado em \"%1\".").arg(shown(databaseFile())));
    return Success;
}

int demo(int scale)
{
    const QString path = databaseFile();
    auto db = store::Database::create(path); // refuses an existing file
    terral::farm::TableCounts counts;
    // If writing the farm fails, the database is released before its files are removed, and the
    // error is rethrown so main prints it and returns Failure.
    try {
        counts = terral::farm::writeDemoFarm(*db, scale);
    } catch (...) {
        db.reset();
        removeDatabaseFiles(path);
        throw;
    }
    // The database is released before the report is printed.
    db.reset();
    say(stdout, QStringLiteral("Fazenda de demonstração criada em \"%1\"%2:")
                    .arg(shown(path), scale > 1 ? QStringLiteral(" (escala %1)").arg(scale) : QString()));
    for (const auto &[table, rows] : counts)
        say(stdout, QStringLiteral("  %1 %2 linha(s)").arg(table).arg(rows, 8));
    return Success;
}

int verificar(const QString &path)
{
    // An old Access-format file is reported as such and is not inspected as the current format.
    const oldfile::JetKind jet = oldfile::jetKind(path);
    if (jet != oldfile::JetKind::None) {
        say(stderr, terral::messages::oldFileFound(shown(path), oldfile::describe(jet)));
        return Failure;
    }
    const store::databasefile::Inspection found = store::databasefile::inspect(path);
    // A leftover of an interrupted operation is noted on stdout when the file is otherwise sound,
    // and on stderr alongside problems.
    if (!found.interrupted.isEmpty())
        say(found.problems.isEmpty() ? stdout : stderr,
            terral::messages::verifyInterrupted(shown(path), shown(found.interrupted)));
    if (found.problems.isEmpty()) {
        // A read-only file still counts as sound, with a message that says it is read-only.
        say(stdout, found.readOnly ? terral::messages::verifySoundReadOnly(shown(path))
                                   : terral::messages::verifySound(shown(path)));
        return Success;
    }
    say(stderr, terral::messages::verifyHasProblems(shown(path)));
    for (const QString &p : found.problems)
        say(stderr, QStringLiteral("  - %1").arg(p));
    return Failure;
}

int copiarSafra(const store::Location &location, const terral::seasoncopy::Request &request)
{
    auto db = store::Database::open(location);
    const terral::seasoncopy::Outcome done = terral::seasoncopy::copy(*db, request);
    // The per-type counts of cancelled inputs become a note. When the note is empty, nothing is
    // appended, not even the separating space.
    const QString cancelled = terral::messages::seasonCopyCancelled(
        QList<int>(done.cancelled.begin(), done.cancelled.end()), request.withCancelled, true);
    // The target is shown trimmed, as the season list names it.
    say(stdout, terral::messages::seasonCopyDone(done.plantings, done.inputs, request.target.trimmed())
                    + (cancelled.isEmpty() ? QString() : QLatin1Char(' ') + cancelled));
    return Success;
}

int desfazerCopia(const store::Location &location, const QString &target)
{
    auto db = store::Database::open(location);
    const terral::seasoncopy::Undone done = terral::seasoncopy::undo(*db, target);
    // done.source names the season the undone copy came from.
    say(stdout, terral::messages::seasonUndoDone(done.plantings, done.inputs, target.trimmed(), done.source));
    return Success;
}

int otimizar(const store::Location &location)
{
    // Opening checks the file or database is ours before anything is added.
    auto db = store::Database::open(location);
    // Returns how many indexes were added, zero when none were missing. The message names the
    // server database or the absolute file path.
    const int added = db->addOrderIndexes();
    say(stdout, terral::messages::orderIndexesAdded(added, location.isServer() ? db->displayName() : shown(location.file)));
    return Success;
}

int converter(const QString &source, const QString &destination)
{
    // Only an old Access file is converted; anything else gets the not-Jet message and fails
    // before any file is touched.
    if (oldfile::jetKind(source) == oldfile::JetKind::None) {
        say(stderr, terral::messages::oldFileNotJet(shown(source)));
        return Failure;
    }
    QString last;
    // Each progress call rewrites the same stderr line through a carriage return. last shows
    // whether anything was written, so a final newline can end that line.
    const oldfile::Progress progress = [&](const QString &table, qint64 rows) {
        last = terral::messages::oldFileProgress(table, rows);
        std::fputs(qPrintable(QLatin1Char('\r') + last), stderr);
    };
    // main refuses a --destino given with an empty value, so an empty destination here means
    // in-place conversion, which keeps the original under another name.
    const oldfile::ConversionSummary summary = destination.isEmpty() ? oldfile::convertInPlace(source, progress)
                                                                     : oldfile::convertTo(source, destination, progress);
    if (!last.isEmpty())
        std::fputs("\n", stderr);
    // summary.lines gives each table's rows and what was not converted.
    for (const QString &line : summary.lines(source))
        say(stdout, line);
    return Success;
}

int copia(QString destination)
{
    // A folder takes a copy named by the day, so that a folder of backups keeps one a day.
    if (QFileInfo(destination).isDir() || destination.endsWith(QLatin1Char('/')))
        destination = QDir(destination).filePath(terral::farm::backupFileName(terral::services().clock->today()));
    // Copies the fixed file in the current folder; the usage text promises an existing destination
    // is never replaced.
    store::databasefile::copy(databaseFile(), destination);
    say(stdout, terral::messages::copyDone(shown(databaseFile()), shown(destination)));
    return Success;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("terral-db"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TERRAL_VERSION));
    terral::installPortugueseTranslations(app);
    // importar has its own options and help, so it is dispatched before the shared parser, which
    // does not know flags such as --simular. This happens only when it is the first argument, and
    // only the words after it are passed on.
    if (app.arguments().value(1) == QLatin1String("importar"))
        return terraldb::importar(app.arguments().mid(2));

    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption scaleOption(QStringLiteral("escala"), QStringLiteral("Fazenda N vezes maior."),
                                         QStringLiteral("N"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Mostra a versão."));
    const QCommandLineOption yearsOption(QStringLiteral("anos"), QStringLiteral("Anos que as datas avançam."),
                                         QStringLiteral("N"));
    const QCommandLineOption plotOption(QStringLiteral("talhao"), QStringLiteral("Filtro de talhão."),
                                        QStringLiteral("T"));
    const QCommandLineOption cropOption(QStringLiteral("cultura"), QStringLiteral("Filtro de cultura."),
                                        QStringLiteral("T"));
    const QCommandLineOption cancelledOption(QStringLiteral("com-cancelados"),
                                             QStringLiteral("Copia também os insumos cancelados."));
    const QCommandLineOption destinationOption(QStringLiteral("destino"), QStringLiteral("Arquivo convertido."),
                                               QStringLiteral("ARQUIVO"));
    const QCommandLineOption serverOption(QStringLiteral("banco"), QStringLiteral("Conexão com o servidor."),
                                          QStringLiteral("CONEXAO"));
    const QCommandLineOption roleOption(QStringLiteral("papel"), QStringLiteral("Papel do usuário."),
                                        QStringLiteral("PAPEL"));
    parser.addOptions({help, version, scaleOption, yearsOption, plotOption, cropOption, cancelledOption,
                       destinationOption, serverOption, roleOption});
    // Every option is parsed for every command; the checks below then refuse those that do not
    // belong to the chosen command.
    if (!parser.parse(app.arguments()))
        return wrongUsage(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(usage()), stdout);
        return Success;
    }
    if (parser.isSet(version)) {
        say(stdout, QStringLiteral("terral-db %1").arg(QStringLiteral(TERRAL_VERSION)));
        return Success;
    }

    const QStringList args = parser.positionalArguments();
    // With no command, the full usage goes to stderr with the usage status.
    if (args.isEmpty()) {
        std::fputs(qPrintable(usage()), stderr);
        return WrongUsage;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    // importar is not listed, because it was dispatched above.
    const bool known = command == QLatin1String("criar") || command == QLatin1String("demo")
                       || command == QLatin1String("verificar") || command == QLatin1String("copia")
                       || command == QLatin1String("copiar-safra") || command == QLatin1String("desfazer-copia")
                       || command == QLatin1String("converter") || command == QLatin1String("migrar")
                       || command == QLatin1String("usuario") || command == QLatin1String("otimizar");
    if (!known)
        return wrongUsage(QStringLiteral("Comando desconhecido: %1.").arg(command));
    // Each option belonging to one command is refused with any other command, so a mistyped
    // command line fails before any database is opened.
    if (parser.isSet(scaleOption) && command != QLatin1String("demo"))
        return wrongUsage(QStringLiteral("A opção --escala vale só para o comando demo."));
    if (command != QLatin1String("copiar-safra"))
        for (const QCommandLineOption *o : {&yearsOption, &plotOption, &cropOption, &cancelledOption})
            if (parser.isSet(*o))
                return wrongUsage(QStringLiteral("A opção --%1 vale só para o comando copiar-safra.").arg(o->names().first()));
    if (parser.isSet(destinationOption) && command != QLatin1String("converter"))
        return wrongUsage(QStringLiteral("A opção --destino vale só para o comando converter."));
    // A --destino given with an empty value is refused here, so converter can treat empty as
    // absent.
    if (parser.isSet(destinationOption) && parser.value(destinationOption).isEmpty())
        return wrongUsage(QStringLiteral("Informe o arquivo convertido: --destino ARQUIVO."));
    // copia needs a non-empty destination, which is checked before rest.first() is read.
    if (command == QLatin1String("copia") && (rest.isEmpty() || rest.first().isEmpty()))
        return wrongUsage(terral::messages::copyDestinationMissing());
    if (command == QLatin1String("migrar") && rest.size() < 2)
        return wrongUsage(QStringLiteral("Informe a origem e o destino: terral-db migrar ORIGEM DESTINO."));
    if (command == QLatin1String("copiar-safra") && rest.size() < 2)
        return wrongUsage(QStringLiteral("Informe a safra de origem e a de destino: terral-db copiar-safra ORIGEM DESTINO."));
    if (command == QLatin1String("desfazer-copia") && rest.isEmpty())
        return wrongUsage(QStringLiteral("Informe a safra cuja cópia será desfeita: terral-db desfazer-copia DESTINO."));
    // --papel belongs only to usuario criar; usuario papel takes the role as its third word
    // instead.
    if (parser.isSet(roleOption) && !(command == QLatin1String("usuario") && rest.value(0) == QLatin1String("criar")))
        return wrongUsage(QStringLiteral("A opção --papel vale só para o comando usuario criar."));
    // Reader stays as the default for actions that name no role of their own.
    store::ServerUsers::Role role = store::ServerUsers::Role::Reader;
    if (command == QLatin1String("usuario")) {
        const QString action = rest.value(0);
        if (action != QLatin1String("criar") && action != QLatin1String("papel") && action != QLatin1String("remover"))
            return wrongUsage(QStringLiteral("Use terral-db usuario criar NOME --papel editor|leitor, usuario papel NOME "
                                             "editor|leitor ou usuario remover NOME."));
        if (rest.value(1).isEmpty())
            return wrongUsage(QStringLiteral("Informe o nome do usuário: terral-db usuario %1 NOME.").arg(action));
        // criar reads the role from --papel and papel from the third word. remover uses a fixed
        // word, so its check always passes.
        const QString roleWord = action == QLatin1String("criar") ? parser.value(roleOption)
                                 : action == QLatin1String("papel") ? rest.value(2)
                                                                    : QStringLiteral("leitor");
        if (!roleNamed(roleWord, &role))
            return wrongUsage(QStringLiteral("Informe o papel do usuário: editor ou leitor%1.")
                                  .arg(action == QLatin1String("criar") ? QStringLiteral(" (--papel)") : QString()));
        // "usuario papel NOME PAPEL" has three words; criar and remover have two.
        const int words = action == QLatin1String("papel") ? 3 : 2;
        if (rest.size() > words)
            return wrongUsage(QStringLiteral("Argumento inesperado: %1.").arg(rest.at(words)));
    }
    // usuario's words were counted above, so its own size always passes. criar, demo and otimizar
    // take no word, copiar-safra and migrar take two, and the rest take one; for example,
    // "verificar a b" reports "b" as unexpected.
    const int allowed = command == QLatin1String("usuario") ? int(rest.size())
                        : command == QLatin1String("criar") || command == QLatin1String("demo")
                                  || command == QLatin1String("otimizar")
                            ? 0
                            : command == QLatin1String("copiar-safra") || command == QLatin1String("migrar") ? 2 : 1;
    if (rest.size() > allowed)
        return wrongUsage(QStringLiteral("Argumento inesperado: %1.").arg(rest.at(allowed)));

    int scale = 1;
    if (parser.isSet(scaleOption)) {
        bool ok = false;
        // A value such as "abc", "0" or "10001" fails either the conversion or the range.
        scale = parser.value(scaleOption).toInt(&ok);
        if (!ok || scale < 1 || scale > maxScale)
            return wrongUsage(QStringLiteral("Escala inválida: \"%1\". Use um número inteiro de 1 a %2.")
                                  .arg(parser.value(scaleOption))
                                  .arg(maxScale));
    }

    terral::seasoncopy::Request request;
    // The request is filled only for copiar-safra, and each filter stays empty when its option is
    // absent.
    if (command == QLatin1String("copiar-safra")) {
        request.source = rest.at(0);
        request.target = rest.at(1);
        request.plot = parser.value(plotOption);
        request.crop = parser.value(cropOption);
        request.withCancelled = parser.isSet(cancelledOption);
        if (parser.isSet(yearsOption)) {
            bool ok = false;
            request.years = parser.value(yearsOption).toInt(&ok);
            // Accepts 0 to 100 years. Without the option, the request keeps its own value, which
            // the usage text gives as one year.
            if (!ok || request.years < 0 || request.years > 100)
                return wrongUsage(terral::messages::seasonCopyYears(parser.value(yearsOption)));
        }
    }

    // The server, when --banco or the folder's TERRAL.ini names one.
    const store::Location location = store::Database::choose(parser.value(serverOption), QDir::currentPath());
    // converter and migrar never use the chosen location. A server named only in TERRAL.ini is
    // ignored for them, while --banco given to them is refused just below.
    const bool onServer = location.isServer() && command != QLatin1String("converter") && command != QLatin1String("migrar");
    if (parser.isSet(serverOption) && !onServer)
        return wrongUsage(QStringLiteral("A opção --banco não vale para converter nem para migrar."));
    // User commands act only on server roles, so a file location is wrong usage.
    if (command == QLatin1String("usuario") && !onServer)
        return wrongUsage(QStringLiteral("Os usuários são do servidor: informe --banco CONEXAO."));
    // On the server, verificar checks the connected database and takes no file argument.
    if (onServer && command == QLatin1String("verificar") && !rest.isEmpty())
        return wrongUsage(QStringLiteral("Argumento inesperado: %1.").arg(rest.first()));

    // Order matters here. The server variants are tried before the file variants that share their
    // command words, and copia is last because every other command returned earlier.
    try {
        if (command == QLatin1String("migrar"))
            return migrar(rest.at(0), rest.at(1));
        if (onServer && command == QLatin1String("criar"))
            return criarNoServidor(location.connection);
        if (onServer && command == QLatin1String("demo"))
            return demoNoServidor(location.connection, scale);
        if (onServer && command == QLatin1String("verificar"))
            return verificarNoServidor(location.connection);
        if (onServer && command == QLatin1String("copia"))
            return copiaDoServidor(location.connection, rest.first());
        // usuario reaches this point only with a server location, as checked above.
        if (command == QLatin1String("usuario"))
            return usuario(location.connection, rest.at(0), rest.at(1), role);
        // copiar-safra, desfazer-copia and otimizar take the location itself, so they work on a
        // file or a server alike.
        if (command == QLatin1String("copiar-safra"))
            return copiarSafra(location, request);
        if (command == QLatin1String("desfazer-copia"))
            return desfazerCopia(location, rest.first());
        if (command == QLatin1String("otimizar"))
            return otimizar(location);
        if (command == QLatin1String("criar"))
            return criar();
        if (command == QLatin1String("demo"))
            return demo(scale);
        // Without a file argument, converter and verificar work on the fixed file in the current
        // folder.
        if (command == QLatin1String("converter"))
            return converter(rest.isEmpty() ? databaseFile() : rest.first(), parser.value(destinationOption));
        if (command == QLatin1String("verificar"))
            return verificar(rest.isEmpty() ? databaseFile() : rest.first());
        return copia(rest.first());
    } catch (const terral::Error &e) {
        // Any error from any command is printed here, and main then returns Failure.
        say(stderr, e.message());
    } catch (const std::exception &e) {
        say(stderr, QString::fromLocal8Bit(e.what()));
    }
    return Failure;
}
