#pragma once
#include <QFrame>

class QLabel;
class QPushButton;

namespace terral {

// The line at the foot of the window naming where the last document went, with "Abrir pasta",
// which hands the document's folder to the desktop opener. Hidden until a document is written.
class DocumentStatusLine : public QFrame
{
    Q_OBJECT
public:
    explicit DocumentStatusLine(QWidget *parent = nullptr);
    void showDocument(const QString &path);
    QString path() const { return m_path; }

public slots:
    void openFolder();

private:
    QLabel *m_text;
    QPushButton *m_openFolder;
    QString m_path;
};

} // namespace terral
