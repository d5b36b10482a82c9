#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace terralmanual {

struct ContentsEntry {
    int level = 1;   // 1 chapter, 2 section
    QString title;
    int page = 0;    // printed page number; the body's first page is 1
};

// A manual written in Markdown, laid out as a printed book: a title page, the table of contents,
// then the chapters, each starting on a new page, every body page numbered at its foot.
// Pictures are looked up next to the Markdown file; a missing one is an error, not a blank.
class ManualBook
{
public:
    struct Cover {
        QString title;
        QString subtitle;
        QString edition;   // "Versão 1.2.3"
        QString iconFile;  // an SVG, drawn above the title; may be empty
    };

    ManualBook(const QString &markdownFile, Cover cover);
    ~ManualBook();

    // Reads the text and its pictures. False with errors() filled when something is missing.
    bool load();
    QStringList errors() const { return m_errors; }

    // Lays the book out for the device and writes it. The device's page size and margins are used.
    bool write(QPagedPaintDevice &device);

    // After write(): the chapters and sections with their pages, and the page counts.
    const QList<ContentsEntry> &contents() const { return m_contents; }
    int contentsPages() const { return m_contentsPages; }
    int bodyPages() const { return m_bodyPages; }

private:
    void styleBody(double contentWidth, double pageHeight);
    void collectContents(double pageHeight);
    std::unique_ptr<QTextDocument> contentsDocument(QPagedPaintDevice &device) const;

    QString m_markdownFile;
    Cover m_cover;
    std::unique_ptr<QTextDocument> m_body;
    QStringList m_errors;
    QList<ContentsEntry> m_contents;
    int m_contentsPages = 0;
    int m_bodyPages = 0;
    double m_deviceScale = 1;
};

} // namespace terralmanual
