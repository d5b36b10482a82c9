// The help tile: the working folder's manual, otherwise the installed one, otherwise a message.
#include "core/manual.h"
#include "core/messages.h"
#include "fixture.h"
#include "../gui/shell_fakes.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace shelltest;

namespace {

// The one file name sought in every folder, taken from the main window's constant.
const QString manualName = QString::fromUtf8(terral::MainWindow::manualFile);

// Only the file's existence matters; the PDF header is never read. Missing parent folders are
// created first.
void writeFile(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("%PDF-1.4\n");
}

// An installed copy beside this test program, as a package puts it beside terral; removed afterwards.
class InstalledManual
{
public:
    // The share folder is "../share" beside the test program's folder. The cleaned path then
    // compares equal to what the lookup returns.
    explicit InstalledManual(const char *folder)
        : m_share(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share")))
    {
        m_path = QDir::cleanPath(m_share + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + manualName);
        writeFile(m_path);
    }
    // Removing the whole share folder is possible because initTestCase checked that none existed
    // before.
    ~InstalledManual() { QDir(m_share).removeRecursively(); }
    QString path() const { return m_path; }

private:
    QString m_share;
    QString m_path;
};

} // namespace

class HelpManual : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
    void tileOpensWorkingFolderCopy();
    void tileOpensInstalledCopy_data();
    void tileOpensInstalledCopy();
    void tileWithoutManualSaysSo();
};

void HelpManual::initTestCase()
{
    // Nothing installed beside the test program may answer for the working folder's copy.
    QVERIFY2(!QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share")).exists(),
             "a share folder is left beside the test program");
}

void HelpManual::lookup_data()
{
    QTest::addColumn<QStringList>("files");     // relative to a fake prefix; "work/" is the working folder
    QTest::addColumn<QString>("expected");      // relative to the prefix, or the bare name for the working folder's

    const QString inWork = QStringLiteral("work/") + manualName;
    const QString inShare = QStringLiteral("share/terral/") + manualName;
    const QString inDoc = QStringLiteral("share/doc/terral/") + manualName;

    QTest::newRow("working folder only") << QStringList{inWork} << manualName;
    QTest::newRow("working folder before installed") << QStringList{inWork, inShare, inDoc} << manualName;
    QTest::newRow("program data") << QStringList{inShare} << inShare;
    QTest::newRow("documentation") << QStringList{inDoc} << inDoc;
    QTest::newRow("program data before documentation") << QStringList{inShare, inDoc} << inShare;
    QTest::newRow("none") << QStringList{} << QString();
    // A folder carrying the manual's name, even with a file inside, is never taken for the manual.
    QTest::newRow("a folder with the manual's name is no manual")
        << QStringList{inWork + QStringLiteral("/x"), inShare + QStringLiteral("/x")} << QString();
    QTest::newRow("another file in the working folder")
        << QStringList{QStringLiteral("work/TERRAL - Manual.pdf")} << QString();
}

void HelpManual::lookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    // bin stands for the program's folder and work for the working folder. The installed copies
    // are looked for under bin/../share, as the expected paths show.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("work")));
    for (const QString &f : files)
        writeFile(prefix.filePath(f));

    // The working folder is switched only for the lookup and restored at once, so later tests see
    // the old current folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(prefix.filePath(QStringLiteral("work"))));
    const QString found = terral::findManual(manualName, prefix.filePath(QStringLiteral("bin")));
    QDir::setCurrent(previous);

    // A working-folder copy is returned as its bare name, while installed copies are returned as
    // cleaned absolute paths.
    if (expected.isEmpty() || expected == manualName)
        QCOMPARE(found, expected);
    else
        QCOMPARE(found, QDir::cleanPath(QDir(prefix.path()).absoluteFilePath(expected)));
}

namespace {

void clickHelpTile(Shell &shell)
{
    // The help tile is the "Image4" widget on page 1; the click lands inside it, at (5,5).
    auto *tile = shell.window.page(1)->findChild<QWidget *>(QStringLiteral("Image4"));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace

void HelpManual::tileOpensWorkingFolderCopy()
{
    testsupport::WorkFolder folder;
    writeFile(folder.file(manualName));
    // The installed copy exists too, so the test shows the working folder's copy comes first.
    InstalledManual installed("terral");
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

    clickHelpTile(shell);

    // The fake opener records each path it was asked to open; here that is the bare name.
    QCOMPARE(fakes.opener->opened, QStringList{manualName});
    QCOMPARE(fakes.messages->informs, QStringList{});
    // Clicking the tile switches to no other page.
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
}

void HelpManual::tileOpensInstalledCopy_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("program data") << QByteArray("terral");
    QTest::newRow("documentation") << QByteArray("doc/terral");
}

void HelpManual::tileOpensInstalledCopy()
{
    QFETCH(QByteArray, folder);

    testsupport::WorkFolder work;
    InstalledManual installed(folder.constData());
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

    clickHelpTile(shell);

    QCOMPARE(fakes.opener->opened, QStringList{installed.path()});
    QCOMPARE(fakes.messages->informs, QStringList{});
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
}

void HelpManual::tileWithoutManualSaysSo()
{
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

    clickHelpTile(shell);

    QCOMPARE(fakes.opener->opened, QStringList{});
    // The message comes from messages::manualMissing, and it names the file that was sought.
    QCOMPARE(fakes.messages->informs, QStringList{terral::messages::manualMissing(manualName)});
    QVERIFY(fakes.messages->informs.constFirst().contains(manualName));
    QCOMPARE(fakes.messages->errors, QStringList{});
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
}

QTEST_MAIN(HelpManual)
#include "help_manual.moc"
