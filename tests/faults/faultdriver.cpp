// A small program the fault tests run, kill and watch from outside. It works through the
// store as the window does and reports on stdout, one line per event, written unbuffered so
// that a line seen is a line that happened.
//
//   lancamentos ARQUIVO RODADA   posts to TRL080 until killed: "incluido CODIGO" after each
//                                acknowledged new plot, "alterado CODIGO" after each
//                                acknowledged change of two of its columns
//   abrir ARQUIVO                opens the store: "aberto", or "recusado: MENSAGEM" and exit 3
//   somente-leitura ARQUIVO      as an unprivileged user: opens, reads every table, tries a change
//   como-ninguem PROGRAMA ARG... runs a program as an unprivileged user
//   disco-cheio PASTA MODELO     on a small file system of its own: posts until the disk is full,
//                                then frees room and posts again
#include "core/messages.h"
#include "faultvfs.h"
#include "store/store.h"
#include "core/error.h"
#include "store/tablecursor.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

void report(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

bool dropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

QString code(const QString &run, qint64 n) { return QStringLiteral("R%1-%2").arg(run).arg(n); }

// Plots with codes, places and latitudes made from one number, so that a half-applied change shows.
void addPlot(store::TableCursor &plots, const QString &plot)
{
    plots.append();
    plots.setText(QStringLiteral("CODTAL"), plot);
    plots.setText(QStringLiteral("LOCTAL"), QStringLiteral("L-") + plot);
    plots.setText(QStringLiteral("LATTAL"), QStringLiteral("A-") + plot);
    plots.post();
}

int lancamentos(const QString &file, const QString &run)
{
    auto s = store::Store::open(file);
    store::TableCursor &plots = s->table(QStringLiteral("TRL080"));
    for (qint64 n = 0;; ++n) {
        addPlot(plots, code(run, n));
        report(QStringLiteral("incluido ") + code(run, n));
        if (n % 3 == 2) {
            plots.moveTo(plots.rowCount() - 2);
            const QString plot = plots.text(QStringLiteral("CODTAL"));
            plots.setText(QStringLiteral("LOCTAL"), QStringLiteral("E-") + plot);
            plots.setText(QStringLiteral("LATTAL"), QStringLiteral("E-") + plot);
            plots.post();
            report(QStringLiteral("alterado ") + plot);
            plots.last();
        }
    }
}

int abrir(const QString &file)
{
    try {
        auto s = store::Store::open(file);
        report(QStringLiteral("aberto"));
        return 0;
    } catch (const terral::Error &e) {
        report(QStringLiteral("recusado: ") + e.message());
        return 3;
    }
}

int somenteLeitura(const QString &file)
{
    if (!dropPrivileges()) {
        report(QStringLiteral("sem-permissao: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return 5;
    }
    std::unique_ptr<store::Store> s;
    try {
        s = store::Store::open(file);
    } catch (const terral::Error &e) {
        report(QStringLiteral("recusado: ") + e.message());
        return 3;
    }
    report(QStringLiteral("aberto"));
    int rows = 0;
    for (store::TableCursor *t : s->tables())
        for (t->first(); !t->eof(); t->next()) {
            for (int c = 0; c < t->columnCount(); ++c)
                t->text(c);
            ++rows;
        }
    report(QStringLiteral("linhas %1").arg(rows));
    store::TableCursor &seasons = s->table(QStringLiteral("TRL100"));
    try {
        seasons.append();
        seasons.setText(QStringLiteral("CODSFR"), QStringLiteral("2030/2031"));
        seasons.post();
        report(QStringLiteral("gravado"));
    } catch (const terral::Error &e) {
        report(QStringLiteral("recusado: ") + e.message());
        seasons.cancel();
    }
    try {
        seasons.refresh();
        report(QStringLiteral("linhas TRL100 %1").arg(seasons.rowCount()));
    } catch (const terral::Error &e) {
        report(QStringLiteral("releitura recusada: ") + e.message());
    }
    return 0;
}

int comoNinguem(char **argv)
{
    if (!dropPrivileges()) {
        report(QStringLiteral("sem-permissao: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return 5;
    }
    ::execv(argv[0], argv);
    report(QStringLiteral("sem-programa: ") + QString::fromLocal8Bit(std::strerror(errno)));
    return 5;
}

// A private mount of a small tmpfs; false where this process may not mount.
bool mountSmallDisk(const QString &folder, const char *size)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, size) == 0;
}

int discoCheio(const QString &folder, const QString &model)
{
    const bool mounted = mountSmallDisk(folder, "size=320k");
    const QString file = QDir(folder).filePath(QStringLiteral("TERRAL.mdb"));
    const QString ballast = QDir(folder).filePath(QStringLiteral("lastro"));
    if (!QFile::copy(model, file)) {
        report(QStringLiteral("sem-modelo"));
        return 5;
    }
    // Room that can be given back once the disk is full.
    {
        QFile f(ballast);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(48 * 1024, 'x')) != 48 * 1024 || !f.flush()) {
            report(QStringLiteral("sem-lastro"));
            return 5;
        }
    }
    report(mounted ? QStringLiteral("disco tmpfs") : QStringLiteral("disco simulado"));
    if (!mounted)
        faults::installFaultVfs();

    auto s = store::Store::open(file);
    store::TableCursor &plots = s->table(QStringLiteral("TRL080"));
    const QString place(90, QLatin1Char('p'));
    QString failed;
    for (int n = 0; n < 5000 && failed.isEmpty(); ++n) {
        if (!mounted && n == 40)
            faults::arm(faults::Call::Write, 0, SQLITE_FULL);
        plots.append();
        plots.setText(QStringLiteral("CODTAL"), code(QStringLiteral("C"), n));
        plots.setText(QStringLiteral("LOCTAL"), place);
        try {
            plots.post();
            report(QStringLiteral("incluido ") + code(QStringLiteral("C"), n));
        } catch (const terral::Error &e) {
            failed = code(QStringLiteral("C"), n);
            report(QStringLiteral("recusado: ") + e.message());
        }
    }
    if (failed.isEmpty()) {
        report(QStringLiteral("nunca-cheio"));
        return 5;
    }
    report(QStringLiteral("estado %1 %2").arg(plots.state() == store::TableCursor::Insert ? "inclusao" : "outro",
                                               plots.text(QStringLiteral("CODTAL"))));
    QFile::remove(ballast);
    faults::clear();
    try {
        plots.post();
        report(QStringLiteral("gravado depois ") + failed);
    } catch (const terral::Error &e) {
        report(QStringLiteral("recusado de novo: ") + e.message());
    }
    s.reset();
    // What the file holds, read while the small disk is still mounted.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, faults::plainVfsName());
    for (const char *sql : {"PRAGMA integrity_check", "SELECT CODTAL FROM TRL080 ORDER BY rowid"}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            report(QStringLiteral("arquivo ") + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Before Qt starts, so that the program runs with nothing of the caller's.
    if (argc >= 3 && std::strcmp(argv[1], "como-ninguem") == 0)
        return comoNinguem(argv + 2);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    try {
        if (mode == QLatin1String("lancamentos") && args.size() == 4)
            return lancamentos(args[2], args[3]);
        if (mode == QLatin1String("abrir") && args.size() == 3)
            return abrir(args[2]);
        if (mode == QLatin1String("somente-leitura") && args.size() == 3)
            return somenteLeitura(args[2]);
        if (mode == QLatin1String("disco-cheio") && args.size() == 4)
            return discoCheio(args[2], args[3]);
    } catch (const terral::Error &e) {
        report(QStringLiteral("erro: ") + e.message());
        return 1;
    }
    report(QStringLiteral("uso: terral-fault-driver lancamentos|abrir|somente-leitura|como-ninguem|disco-cheio ..."));
    return 2;
}
