// The plots page's own operations: the plot picture and the map link file.
#include "pages/boundcontrols.h"
#include "pages/maplink.h"
#include "pages_fakes.h"
#include "pages/plotspage.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

using namespace terral;
using pagestest::Fixture;
using store::TableCursor;

// Registering TableCursor::State as a metatype lets it be a QTest::addColumn type in
// choosePicture_data and be read back with QFETCH.
Q_DECLARE_METATYPE(TableCursor::State)

namespace {
// Two readable pictures, one in a format nobody knows, one damaged; the first plot shows "antes.png".
void seedPictures(Fixture &f)
{
    // The two PNGs differ in size, 3x2 and 5x4, so shownSize alone tells which one the page is
    // showing.
    QImage(3, 2, QImage::Format_RGB32).save(f.folder.file(QStringLiteral("antes.png")));
    QImage(5, 4, QImage::Format_RGB32).save(f.folder.file(QStringLiteral("nova.png")));
    // foto.xyz holds the same bytes as a readable PNG, so only its extension can make the page
    // refuse it.
    QFile::copy(f.folder.file(QStringLiteral("nova.png")), f.folder.file(QStringLiteral("foto.xyz")));
    QFile damaged(f.folder.file(QStringLiteral("ruim.jpg")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // ruim.jpg has a picture extension but its content cannot be read as a picture; the QFile
    // closes when the helper returns, so the bytes are on disk before the page reads them.
    damaged.write("\xFF\xD8\xFF\xE0 not really a picture");
}

// Returns an invalid QSize when the label has no pixmap, so comparing against QSize() means
// nothing is shown.
QSize shownSize(const PlotsPage &page)
{
    const auto *box = page.findChild<QLabel *>(QStringLiteral("image_fotoepi"));
    return box->pixmap().isNull() ? QSize() : box->pixmap().size();
}

// Types text as a keyboard does, one key event per character, accents included.
void typeInto(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // Each character goes as a press and release pair with Qt::Key_unknown and the character
        // as event text, so the edit inserts it from the text rather than from a key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Focus, key clicks and mouse clicks in mapLinkFile depend on the page being the active window;
// the result is false if it did not become active within qWaitForWindowActive's default timeout.
bool showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}
} // namespace

// Each slot builds its own Fixture and page, so no database rows, files or recorded messages carry
// over between tests.
class TestPlotsPage : public QObject
{
    Q_OBJECT

private slots:
    void choosePicture_data();
    void choosePicture();
    void choosingOnEmptyTableStartsPlot();
    void pictureFollowsRecord();
    void pictureFilterOffersJpegAndBitmapFirst();
    void mapLinkFile_data();
    void mapLinkFile();
    void mapLinkUnwritableFile();
};

// Columns: the file name handed back by the file chooser (empty stands for a cancelled choice),
// the file expected in LIKTAL afterwards, the cursor state, the expected error and the picture
// size shown; for example "foto.xyz" moves LIKTAL and the state to Edit while the 3x2 picture
// stays.
void TestPlotsPage::choosePicture_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<TableCursor::State>("state");
    // "*": one error box naming the plot and the file, whatever the reader says; "%file": the chosen file
    QTest::addColumn<QString>("error");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("picture chosen") << "nova.png" << "nova.png" << TableCursor::Edit << "" << QSize(5, 4);
    QTest::newRow("dialog cancelled") << "" << "antes.png" << TableCursor::Browse << "" << QSize(3, 2);
    // A file that does not exist is handled like a cancel: path and Browse state unchanged, and no
    // error.
    QTest::newRow("file does not exist") << "sumiu.png" << "antes.png" << TableCursor::Browse << "" << QSize(3, 2);
    QTest::newRow("unknown extension: path taken, picture kept")
        << "foto.xyz" << "foto.xyz" << TableCursor::Edit << QString::fromUtf8("A foto do talhão \"T1\" não pode ser mostrada: o arquivo \"%file\" tem a extensão "
                            "\".xyz\", que não é de uma imagem conhecida.")
        << QSize(3, 2);
    QTest::newRow("damaged picture: path taken, picture kept")
        << "ruim.jpg" << "ruim.jpg" << TableCursor::Edit << "*" << QSize(3, 2);
    // Choosing the file already stored still puts the record into Edit.
    QTest::newRow("same picture again") << "antes.png" << "antes.png" << TableCursor::Edit << "" << QSize(3, 2);
}

void TestPlotsPage::choosePicture()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QFETCH(TableCursor::State, state);
    QFETCH(QString, error);
    QFETCH(QSize, shown);
    Fixture f;
    seedPictures(f);
    // The plot row is written straight into the folder before the store opens, so the page starts
    // on T1 showing antes.png.
    f.folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, LIKTAL) VALUES ('T1', '%1')")
                      .arg(f.folder.file(QStringLiteral("antes.png"))));
    store::Store &db = f.open();
    PlotsPage page(db);
    QCOMPARE(shownSize(page), QSize(3, 2));
    // An empty name becomes a null QString, which is how the cancelled row is fed.
    f.files->path = chosen.isEmpty() ? QString() : f.folder.file(chosen);

    page.choosePicture();

    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    QCOMPARE(f.files->filters.size(), 1);
    // The cursor holds the new path while the stored value checked two lines down stays antes.png
    // in every row, so choosing a picture never posts.
    QCOMPARE(plots.text(QStringLiteral("LIKTAL")), f.folder.file(path));
    QCOMPARE(plots.state(), state);
    QCOMPARE(f.stored(QStringLiteral("TRL080"), 0, QStringLiteral("LIKTAL")), f.folder.file(QStringLiteral("antes.png")));
    // With "*" only the plot code and the full path are checked, since the rest of the message
    // depends on the image reader.
    if (error == QLatin1String("*")) {
        QCOMPARE(f.messages->errors.size(), 1);
        QVERIFY2(f.messages->errors.first().contains(QStringLiteral("\"T1\""))
                     && f.messages->errors.first().contains(f.folder.file(chosen)),
                 qPrintable(f.messages->errors.first()));
    } else {
        // An empty expected error means no error at all; otherwise %file becomes the full path of
        // the chosen file.
        error.replace(QStringLiteral("%file"), f.folder.file(chosen));
        QCOMPARE(f.messages->errors, error.isEmpty() ? QStringList() : QStringList{error});
    }
    QCOMPARE(shownSize(page), shown);
}

// With no records, choosing a picture appends one in Insert state holding only LIKTAL, CODTAL
// still empty, and shows the 5x4 picture.
void TestPlotsPage::choosingOnEmptyTableStartsPlot()
{
    Fixture f;
    seedPictures(f);
    store::Store &db = f.open();
    PlotsPage page(db);
    f.files->path = f.folder.file(QStringLiteral("nova.png"));

    page.choosePicture();

    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    QCOMPARE(plots.state(), TableCursor::Insert);
    QCOMPARE(plots.rowCount(), 1);
    QCOMPARE(plots.text(QStringLiteral("LIKTAL")), f.files->path);
    QCOMPARE(plots.text(QStringLiteral("CODTAL")), QString());
    QCOMPARE(shownSize(page), QSize(5, 4));
}

void TestPlotsPage::pictureFollowsRecord()
{
    Fixture f;
    seedPictures(f);
    // T1 points at antes.png, T2 at a file that does not exist and T3 at NULL, so the page must
    // clear the picture for both a missing file and a missing path.
    f.folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, LIKTAL) VALUES ('T1', '%1'), ('T2', '%2'), ('T3', NULL)")
                      .arg(f.folder.file(QStringLiteral("antes.png")), f.folder.file(QStringLiteral("sumiu.png"))));
    store::Store &db = f.open();
    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    PlotsPage page(db);

    QCOMPARE(shownSize(page), QSize(3, 2));
    plots.next();
    QCOMPARE(shownSize(page), QSize());
    plots.first();
    QCOMPARE(shownSize(page), QSize(3, 2));
    plots.last();
    QCOMPARE(shownSize(page), QSize());

    // A chosen picture goes when the record is cancelled, and the former one comes back.
    plots.first();
    f.files->path = f.folder.file(QStringLiteral("nova.png"));
    page.choosePicture();
    QCOMPARE(shownSize(page), QSize(5, 4));
    // Cancelling drops the unposted LIKTAL, and the page goes back to the stored 3x2 picture
    // without any error.
    plots.cancel();
    QCOMPARE(shownSize(page), QSize(3, 2));
    QVERIFY(f.messages->errors.isEmpty());
}

void TestPlotsPage::pictureFilterOffersJpegAndBitmapFirst()
{
    // Entries are separated by ";;": the combined entry comes first, then JPEG, then Bitmaps; at
    // least three are required, so more may follow.
    const QStringList entries = PlotsPage::pictureFilter().split(QStringLiteral(";;"));
    QVERIFY(entries.size() >= 3);
    QVERIFY(entries[0].startsWith(QStringLiteral("Todas as imagens (")));
    QVERIFY(entries[0].contains(QStringLiteral("*.jpg")));
    QVERIFY(entries[0].contains(QStringLiteral("*.bmp")));
    QCOMPARE(entries[1], QStringLiteral("Imagens JPEG (*.jpg *.jpeg)"));
    QCOMPARE(entries[2], QStringLiteral("Bitmaps (*.bmp)"));
}

// query is the expected text after q=: latitude and longitude joined by one comma, with quotes,
// "&", "<", ">", "=", spaces and "°" percent-encoded (the degree sign as two UTF-8 bytes, %C2%B0),
// while digits, "-", "+", "." and commas pass as typed.
void TestPlotsPage::mapLinkFile_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("query");
    QTest::newRow("typed coordinates") << "-23.5505" << "-46.6333" << "-23.5505,-46.6333";
    QTest::newRow("nothing typed: a single comma") << "" << "" << ",";
    QTest::newRow("decimal commas pass unchanged") << "-23,5505" << "-46,6333" << "-23,5505,-46,6333";
    QTest::newRow("quote and ampersand cannot break out") << "1\" onload=\"x" << "2&3<b>"
                                                          << "1%22%20onload%3D%22x,2%263%3Cb%3E";
    QTest::newRow("degree sign and blanks") << "23° 32' S" << "+46°W" << "23%C2%B0%2032%27%20S,+46%C2%B0W";
}

void TestPlotsPage::mapLinkFile()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, query);
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, LATTAL, LOGTAL) VALUES ('T1', '9', '8')"));
    store::Store &db = f.open();
    PlotsPage page(db);
    // Without an active window the edits would not take focus and the typed keys would not reach
    // them.
    QVERIFY(showActive(&page));
    for (const auto &[name, text] : {std::pair{"DBEdit7", latitude}, std::pair{"DBEdit8", longitude}}) {
        auto *edit = page.findChild<BoundEdit *>(QLatin1String(name));
        edit->setFocus();
        edit->selectAll();
        // Backspace over the selection clears the stored 9 or 8 first, so the empty row really
        // sends empty text.
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeInto(edit, text);
    }

    // Clicking Label92 writes the link file and hands it to the opener.
    QTest::mouseClick(page.findChild<QLabel *>(QStringLiteral("Label92")), Qt::LeftButton);

    // Every line ends in CRLF; the query goes in through toLatin1, so the expected text must be
    // plain ASCII, which the percent-encoding gives.
    const QByteArray expected = "<html>\r\n<head>\r\n<meta http-equiv=\"refresh\" content=1;url=\"https://www.google.com/search?q="
                              + query.toLatin1() + "\">\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n";
    QCOMPARE(f.folder.read(QStringLiteral("Talhao_local.html")), expected);
    QCOMPARE(f.opener->opened, QStringList{QStringLiteral("Talhao_local.html")});
    // The seven buffer entries match the seven lines of the written file, from the opening html
    // tag to the closing one.
    QCOMPARE(page.mapLinkBuffer().size(), 7);
    // The link reads what is shown; the typed coordinates are still unsaved.
    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    QCOMPARE(plots.state(), TableCursor::Edit);
    // LOGTAL still reads 8 and LATTAL is stored as 9, so the link came from the edits' text, not
    // from the record.
    QCOMPARE(plots.text(QStringLiteral("LOGTAL")), QStringLiteral("8"));
    QCOMPARE(f.stored(QStringLiteral("TRL080"), 0, QStringLiteral("LATTAL")), QStringLiteral("9"));
}

void TestPlotsPage::mapLinkUnwritableFile()
{
    Fixture f;
    store::Store &db = f.open();
    PlotsPage page(db);
    // A directory named like the link file makes creating the file fail; the page must report one
    // error starting with "Cannot create file" and open nothing.
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("Talhao_local.html")));

    page.openMapLink();

    QCOMPARE(f.messages->errors.size(), 1);
    QVERIFY2(f.messages->errors.first().startsWith(QStringLiteral("Cannot create file \"")),
             qPrintable(f.messages->errors.first()));
    QVERIFY(f.opener->opened.isEmpty());
}

QTEST_MAIN(TestPlotsPage)
#include "pages_plots.moc"
