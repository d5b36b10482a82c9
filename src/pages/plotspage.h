#pragma once
#include "pages/describedpage.h"
#include "ui/look.h"
#include "core/outputdocument.h"
#include <QLabel>

namespace terral {

class BoundEdit;

// The plots page: besides its fields, the plot picture and the map link.
class PlotsPage : public DescribedPage
{
    Q_OBJECT
public:
    explicit PlotsPage(store::Store &store, QWidget *parent = nullptr);

    // Chooses the plot picture: its path goes into LIKTAL (the record is not posted) and is shown.
    void choosePicture(); // Image24Click
    // The picture path's text changed: show that picture, or none when the file does not exist.
    void showPicture(); // DBEdit13Change
    // Writes "Talhao_local.html" for the coordinates shown now, typed ones included, and opens it.
    void openMapLink(); // Label92Click

    const LineBuffer &mapLinkBuffer() const { return m_mapLink; }
    // The picture dialog's filter: every format that can be shown, JPEG and bitmap first.
    static QString pictureFilter();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool loadPicture(const QString &path);

    QLabel *m_picture;
    BoundEdit *m_path;
    BoundEdit *m_latitude;
    BoundEdit *m_longitude;
    LineBuffer m_mapLink;
    // The path whose picture the box shows; a walk behind the hidden page only marks it stale.
    QString m_shownPath;
    bool m_pictureStale = true;
};

} // namespace terral
