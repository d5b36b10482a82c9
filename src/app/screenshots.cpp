// Takes the user manual's screenshots: the demonstration farm in a folder of its own, the main
// window on each page, saved under the names the manual uses. Run when the manual is laid out,
// so the manual always shows the program as it is built.
// Usage: terral-screens TERRAL_DB OUTPUT_FOLDER
#include "app/application.h"
#include "app/mainwindow.h"
#include "core/translations.h"
#include "store/store.h"
#include <QDeadlineTimer>
#include <QDir>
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
    return 0;
}
