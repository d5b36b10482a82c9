// I/O errors: every read, write, sync or truncate of a post or a refresh is failed in turn,
// and from then on until the fault is cleared. Each failure must say so in Portuguese, leave
// the cursor as it was and the file sound, and a retry after the fault is cleared must save.
#include "faultcheck.h"
#include "faultvfs.h"
#include "fixture.h"
#include "store/store.h"
#include "core/error.h"
#include <QTemporaryDir>
#include <QTest>

using faultcheck::Failure;
using faultcheck::RawFile;
using faults::Call;

Q_DECLARE_METATYPE(faults::Call)
Q_DECLARE_METATYPE(faultcheck::Failure)

namespace {

const QStringList plotColumns{"CODTAL", "LOCTAL", "LATTAL"};

// The plots the cursor holds, as the file would list them.
QStringList cursorPlots(const store::TableCursor &plots)
{
    QStringList out;
    for (int r = 0; r < plots.rowCount(); ++r) {
        QStringList row;
        for (const QString &c : plotColumns)
            row << plots.text(r, plots.columnIndex(c));
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

QStringList filePlots(const QString &file)
{
    RawFile raw(file, false, faults::plainVfsName());
    return raw.rows(QStringLiteral("SELECT ifnull(CODTAL, ''), ifnull(LOCTAL, ''), ifnull(LATTAL, '') FROM TRL080 ORDER BY rowid"));
}

enum class Operation { Add, Change, Refresh };

// A fresh copy of the model farm for one fault.
struct Case {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<store::Store> store;
    store::TableCursor *plots = nullptr;

    explicit Case(const QString &model)
    {
        file = dir.filePath(QStringLiteral("TERRAL.mdb"));
        QFile::copy(model, file);
        store = store::Store::open(file);
        plots = &store->table(QStringLiteral("TRL080"));
    }

    // Brings the cursor to the moment before the failing call: a typed record, or another
    // program's new plot waiting to be read.
    void prepare(Operation op)
    {
        switch (op) {
        case Operation::Add:
            plots->append();
            plots->setText(QStringLiteral("CODTAL"), QStringLiteral("T90"));
            plots->setText(QStringLiteral("LOCTAL"), QStringLiteral("Baixada nova"));
            plots->setText(QStringLiteral("LATTAL"), QStringLiteral("-17,80"));
            break;
        case Operation::Change:
            plots->moveTo(2);
            plots->setText(QStringLiteral("LOCTAL"), QStringLiteral("Encosta alterada"));
            plots->setText(QStringLiteral("LATTAL"), QStringLiteral("-17,81"));
            break;
        case Operation::Refresh: {
            plots->moveTo(3);
            RawFile other(file, true, faults::plainVfsName());
            QVERIFY(other.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T91', 'De outro programa')")));
            break;
        }
        }
    }

    void run(Operation op)
    {
        if (op == Operation::Refresh)
            plots->refresh();
        else
            plots->post();
    }
};

} // namespace

class TstIoFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR()); }
    void cleanup()
    {
        faults::clear();
        m_locale.reset();
    }

    void failedCall_data();
    void failedCall();
    void cleanupTestCase() { qInfo("%d failed calls injected", m_faults); }

private:
    std::unique_ptr<testsupport::WorkFolder> m_model;
    QString m_modelFile;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    int m_faults = 0;
};

void TstIoFaults::initTestCase()
{
    faults::installFaultVfs();
    m_model = std::make_unique<testsupport::WorkFolder>();
    QString plots;
    for (int i = 1; i <= 40; ++i)
        plots += QStringLiteral("INSERT INTO TRL080 (CODTAL, LOCTAL, LATTAL) VALUES ('T%1', 'Talhão %1 %2', '-17,%1');")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(QString(60, QLatin1Char('x')));
    m_model->exec(plots);
    m_modelFile = m_model->file(QStringLiteral("TERRAL.mdb"));
}

void TstIoFaults::failedCall_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<Failure>("said");

    const struct {
        const char *name;
        Operation op;
    } operations[] = {{"new plot", Operation::Add}, {"changed plot", Operation::Change}};
    for (const auto &o : operations) {
        QTest::addRow("%s, write fails", o.name) << o.op << Call::Write << int(SQLITE_IOERR_WRITE) << Failure::Io;
        QTest::addRow("%s, disk full", o.name) << o.op << Call::Write << int(SQLITE_FULL) << Failure::DiskFull;
        QTest::addRow("%s, sync fails", o.name) << o.op << Call::Sync << int(SQLITE_IOERR_FSYNC) << Failure::Io;
        // A failed read changed nothing and is no sign of damage: it is said as a read error.
        QTest::addRow("%s, read fails", o.name) << o.op << Call::Read << int(SQLITE_IOERR_READ) << Failure::Read;
    }
    QTest::newRow("refresh, read fails") << Operation::Refresh << Call::Read << int(SQLITE_IOERR_READ) << Failure::Read;
}

void TstIoFaults::failedCall()
{
    QFETCH(Operation, operation);
    QFETCH(Call, call);
    QFETCH(int, errorCode);
    QFETCH(Failure, said);

    // How many calls of this kind the operation makes when nothing fails.
    int made = 0;
    {
        Case clean(m_modelFile);
        clean.prepare(operation);
        faults::count();
        clean.run(operation);
        made = faults::calls(call);
        faults::clear();
    }
    QVERIFY2(made > 0, "the operation makes no such call: this row would check nothing");

    for (int n = 0; n < made; ++n) {
        const QString at = QStringLiteral("call %1 of %2").arg(n + 1).arg(made);
        Case c(m_modelFile);
        c.prepare(operation);
        store::TableCursor &plots = *c.plots;
        const store::TableCursor::State state = plots.state();
        const int rows = plots.rowCount(), current = plots.currentRow();
        const QStringList shown = cursorPlots(plots);

        faults::arm(call, n, errorCode);
        QString message;
        try {
            c.run(operation);
        } catch (const terral::Error &e) {
            message = e.message();
        }
        const bool struck = faults::struck();
        faults::clear();
        QVERIFY2(struck, qPrintable(at));
        ++m_faults;
        QVERIFY2(!message.isEmpty(), qPrintable(at + QLatin1String(": the failure was reported as success")));
        QVERIFY2(faultcheck::isStoreMessage(message, said, c.file), qPrintable(at + QLatin1String(": ") + message));

        // The cursor is as it was: the same rows, the same record, what was typed still there.
        QCOMPARE(plots.state(), state);
        QCOMPARE(plots.rowCount(), rows);
        QCOMPARE(plots.currentRow(), current);
        QCOMPARE(cursorPlots(plots), shown);

        // Once the disk behaves, the same operation succeeds and the file holds what is shown.
        try {
            c.run(operation);
        } catch (const terral::Error &e) {
            QFAIL(qPrintable(at + QLatin1String(", retry: ") + e.message()));
        }
        QCOMPARE(plots.state(), store::TableCursor::Browse);
        QCOMPARE(plots.rowCount(), operation == Operation::Refresh ? rows + 1 : rows);
        QCOMPARE(cursorPlots(plots), filePlots(c.file));
        RawFile raw(c.file, false, faults::plainVfsName());
        QCOMPARE(raw.integrity(), QStringLiteral("ok"));
    }
}

QTEST_GUILESS_MAIN(TstIoFaults)
#include "tst_iofaults.moc"
