// Takes the user manual's screenshots: the demonstration farm in a folder of its own, the main
// window on each page, saved under the names the manual uses. Run when the manual is laid out,
// so the manual always shows the program as it is built.
// Usage: terral-screens TERRAL_DB OUTPUT_FOLDER
#include "app/application.h"
#include "app/mainwindow.h"
#include "core/translations.h"
#include "pages/importdialog.h"
#include "store/store.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

using PageId = terral::MainWindow::PageId;

struct Shot {
    PageId page;
    const char *file;
};

constexpr Shot shots[] = {
    {PageId::MainMenu, "menu.png"},
    {PageId::Property, "propriedade.png"},
    {PageId::Settings, "configuracoes.png"},
    {PageId::Plots, "talhoes.png"},
    {PageId::PlotHistory, "historico.png"},
    {PageId::Plantings, "lavoura.png"},
    {PageId::SeedPlanning, "sementes.png"},
    {PageId::FertilizerPlanning, "fertilizantes.png"},
    {PageId::PesticidePlanning, "defensivos.png"},
    {PageId::DieselPlanning, "oleo.png"},
    {PageId::Results, "resultado.png"},
    {PageId::Search, "pesquisa.png"},
    {PageId::Reports, "relatorios.png"},
    {PageId::Economics, "economia.png"},
};

// Lets the window lay itself out and the economics page's worker hand in its figures.
void settle(int ms)
{
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The search page as a person first meets it: opened from the plots page's search tile, then run.
bool showPlotSearch(terral::MainWindow &window)
{
    window.openPage(PageId::Plots);
    settle(100);
    QObject *searchTile = window.page(PageId::Plots)->findChild<QObject *>(QStringLiteral("Image17"));
    if (!searchTile || !QMetaObject::invokeMethod(searchTile, "clicked")) {
        std::fprintf(stderr, "terral-screens: a página de talhões não abriu a pesquisa\n");
        return false;
    }
    settle(100);
    QObject *run = window.page(PageId::Search)->findChild<QObject *>(QStringLiteral("Image31"));
    if (!run || !QMetaObject::invokeMethod(run, "clicked")) {
        std::fprintf(stderr, "terral-screens: a pesquisa não foi executada\n");
        return false;
    }
    return true;
}

// A farmer's plots as LibreOffice saves them in Brazil (";", Windows-1252), one line with a
// mistake, one plot the farm already has, read into the import dialog's preview.
bool shootImportPreview(store::Store &store, QWidget &window, const QString &file)
{
    const QString sheet = QDir::current().absoluteFilePath(QStringLiteral("talhoes.csv"));
    QFile f(sheet);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QString::fromUtf8("Código do Talhão;Localização;Área;Latitude;Longitude\r\n"
                              "T20;Várzea do córrego;12,5;-22,91;-47,06\r\n"
                              "T21;Coxilha;1.234,75;-22,92;-47,07\r\n"
                              "T22;Baixada;doze;-22,93;-47,08\r\n"
                              "T23;Encosta norte;8,2;-22,94;-47,09\r\n"
                              "T01;Sede;10;-22,95;-47,10\r\n")
                .toLatin1());
    f.close();
    terral::ImportDialog dialog(store, QStringLiteral("TRL080"), sheet, &window);
    dialog.resize(900, 620);
    dialog.show();
    dialog.check();
    settle(300);
    return dialog.grab().save(file);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Uso: terral-screens TERRAL_DB PASTA_DE_SAIDA\n");
        return 2;
    }
    terral::Application app(argc, argv);
    terral::installPortugueseTranslations(app);
    const QString tool = QString::fromLocal8Bit(argv[1]);
    const QDir output(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    if (!QDir().mkpath(output.path())) {
        std::fprintf(stderr, "terral-screens: não foi possível criar %s\n", qPrintable(output.path()));
        return 1;
    }
    QTemporaryDir farm;
    QProcess demo;
    demo.setWorkingDirectory(farm.path());
    demo.start(tool, {QStringLiteral("demo")});
    if (!demo.waitForFinished(120000) || demo.exitCode() != 0) {
        std::fprintf(stderr, "terral-screens: terral-db demo falhou: %s\n", demo.readAllStandardError().constData());
        return 1;
    }
    QDir::setCurrent(farm.path());
    std::unique_ptr<store::Store> store = store::Store::open();
    terral::MainWindow window(*store);
    window.show();
    settle(300);
    for (const Shot &shot : shots) {
        if (shot.page == PageId::Search) {
            if (!showPlotSearch(window))
                return 1;
        } else {
            window.openPage(shot.page);
        }
        settle(shot.page == PageId::Economics ? 2500 : 300);
        const QString file = output.filePath(QLatin1String(shot.file));
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "terral-screens: não foi possível gravar %s\n", qPrintable(file));
            return 1;
        }
    }
    window.openPage(PageId::Plots);
    settle(100);
    const QString preview = output.filePath(QStringLiteral("importacao.png"));
    if (!shootImportPreview(*store, window, preview)) {
        std::fprintf(stderr, "terral-screens: não foi possível gravar %s\n", qPrintable(preview));
        return 1;
    }
    return 0;
}
