/*
 * Extends the described TabSheet4 page with three additions: a picture box fed by the path edit, a
 * tile that picks a picture file into that edit, and a link that writes and opens a map page for
 * the edits' coordinates. Each change of the path text reaches showPicture. While the page is
 * hidden, showPicture only marks the picture stale, and showEvent catches up once the page is
 * shown. loadPicture records the path it tried, whether or not it succeeds, so that one path is
 * not read again on every show.
 */
#include "ui/look.h"
#include "ui/tile.h"
#include "ui/errorview.h"
#include "pages/plotspage.h"
#include "pages/boundcontrols.h"
#include "core/messages.h"
#include "pages/datepair.h"
#include "pages/maplink.h"
#include "core/services.h"
#include "core/error.h"
#include "store/tablecursor.h"
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace terral {

// The base constructor runs first and builds the described fields, so the edits DBEdit13, DBEdit7
// and DBEdit8 can already be found here.
PlotsPage::PlotsPage(store::Store &store, QWidget *parent)
    : DescribedPage(store, *pageDescription(QStringLiteral("TabSheet4")), parent),
      m_path(findChild<BoundEdit *>(QStringLiteral("DBEdit13"))),
      m_latitude(findChild<BoundEdit *>(QStringLiteral("DBEdit7"))),
      m_longitude(findChild<BoundEdit *>(QStringLiteral("DBEdit8")))
{
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("image_fotoepi"));
    m_picture->setFixedSize(240, 150);
    m_picture->setFrameShape(QFrame::Box);
    // With scaled contents every picture is stretched to the fixed 240 by 150 box, whatever its
    // proportions.
    m_picture->setScaledContents(true);

    auto *tile = new Tile(this);
    tile->setObjectName(QStringLiteral("Image24"));
    tile->setFixedSize(34, 34);
    tile->setPicture(QStringLiteral(":/img/foto.svg"), QRect(3, 3, 28, 28));
    tile->setHint(QStringLiteral("Mapa do Talhão"));
    connect(tile, &Tile::clicked, this, &PlotsPage::choosePicture);

    auto *link = new ClickLabel(QStringLiteral("Link no Google Maps"), this);
    link->setObjectName(QStringLiteral("Label92"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setUnderline(true);
    link->setFont(font);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    link->setPalette(pal);
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(QStringLiteral("Click no Link para abrir o google maps."));
    connect(link, &ClickLabel::clicked, this, &PlotsPage::openMapLink);

    // The tile and the link sit side by side under the picture, in the page's side area.
    auto *row = new QHBoxLayout;
    row->addWidget(tile);
    row->addWidget(link);
    row->addStretch();
    sideArea()->addWidget(m_picture);
    sideArea()->addLayout(row);
    sideArea()->addStretch();

    m_path->setAccessibleName(QStringLiteral("Foto do Talhão"));
    // Connected only after m_picture exists, because showPicture draws into it.
    connect(m_path, &QLineEdit::textChanged, this, &PlotsPage::showPicture);
    // In the main window the page is built before the window and the login are shown: its picture
    // is read when the page is first shown.
    if (isWindow())
        showPicture();
}

QString PlotsPage::pictureFilter()
{
    QStringList formats;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        formats << QString::fromLatin1(f).toLower();
    // Lower-cased and without duplicates, so that upper- and lower-case names of one format give a
    // single pattern.
    formats.removeDuplicates();
    QStringList all;
    for (const QString &f : formats)
        all << QStringLiteral("*.") + f;
    QStringList entries{QStringLiteral("Todas as imagens (%1)").arg(all.join(QLatin1Char(' ')))};
    // Each call removes its kinds from formats, so a format joins at most one named entry; a group
    // whose kinds are all unsupported adds no entry.
    const auto offer = [&](const QString &title, const QStringList &kinds) {
        QStringList patterns;
        for (const QString &k : kinds)
            if (formats.removeAll(k) > 0)
                patterns << QStringLiteral("*.") + k;
        if (!patterns.isEmpty())
            entries << QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' ')));
    };
    offer(QStringLiteral("Imagens JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg")});
    offer(QStringLiteral("Bitmaps"), {QStringLiteral("bmp")});
    offer(QStringLiteral("Ícones"), {QStringLiteral("ico")});
    // Loops over a copy because offer removes from formats. For example, if the remaining formats
    // are png and gif, this adds "Imagens PNG (*.png)" and "Imagens GIF (*.gif)".
    for (const QString &f : QStringList(formats))
        offer(QStringLiteral("Imagens %1").arg(f.toUpper()), {f});
    return entries.join(QLatin1String(";;"));
}

bool PlotsPage::loadPicture(const QString &path)
{
    // Recorded before any check, so a picture that fails is reported once and is not retried on
    // each show.
    m_shownPath = path;
    m_pictureStale = false;
    const QString plot = cursor()->text(QStringLiteral("CODTAL"));
    const QString extension = QFileInfo(path).suffix();
    // The suffix must name a supported format, in any case; a path with no suffix is refused here.
    if (!QImageReader::supportedImageFormats().contains(extension.toLower().toLatin1())) {
        showError(messages::pictureUnknownExtension(plot, path, extension));
        return false;
    }
    QImageReader reader(path);
    // The format is then decided from the bytes, not the suffix.
    reader.setDecideFormatFromContent(true);
    // A phone photo is shown upright, as its orientation tag says.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        showError(messages::pictureCannotShow(plot, path, reader.errorString()));
        return false;
    }
    m_picture->setPixmap(QPixmap::fromImage(image));
    return true;
}

void PlotsPage::showPicture()
{
    // Searches, exports and lookup lists walk the plots behind a hidden page: the picture is
    // read once the page is shown, never for each row walked.
    if (onHiddenPage(m_picture)) {
        // The show event reads the picture later.
        m_pictureStale = true;
        return;
    }
    const QString path = m_path->text();
    // An empty path, a missing file or a directory clears the box without any error.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        loadPicture(path);
    } else {
        m_picture->clear();
        m_shownPath = path;
        m_pictureStale = false;
    }
}

void PlotsPage::showEvent(QShowEvent *event)
{
    DescribedPage::showEvent(event);
    // Reads again only when a hidden walk marked the picture stale or the path changed since it
    // was last shown.
    if (m_pictureStale || m_shownPath != m_path->text())
        showPicture();
}

void PlotsPage::choosePicture()
{
    const QString path = services().files->choosePicture(this, pictureFilter());
    // An empty path means the dialog was cancelled.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QString before = m_path->text();
    const bool written = guarded(
        [&] {
            // A column width of zero or less means no length limit; a longer path is refused
            // before anything is written.
            const int width = cursor()->width(m_path->column());
            if (width > 0 && path.size() > width)
                throw terral::Error(messages::textTooLong(fieldCaption(cursor()->name(), m_path->columnName(), this), width));
            cursor()->setText(m_path->column(), path);
        },
        this);
    if (!written)
        return;
    // The path's change already showed the picture, unless the same path was chosen again.
    if (m_path->text() == before)
        loadPicture(m_path->text());
}

void PlotsPage::openMapLink()
{
    maplink::compose(m_mapLink, m_latitude->text(), m_longitude->text());
    // If the page cannot be saved, nothing is opened.
    if (!guarded([&] { document::save(m_mapLink, QString::fromLatin1(document::mapLink)); }, this))
        return;
    document::open(QString::fromLatin1(document::mapLink));
}

} // namespace terral
