#pragma once
#include <QDate>
#include <QString>
#include <memory>

class QWidget;

namespace terral {

// What the program asks of the desktop and of the person in front of it.
// The application installs the real ones; tests install their own.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    // A file name relative to the working folder, a folder, or a web address. Not waited for;
    // false when no program took it.
    virtual bool open(const QString &target) = 0;
};

// The line at the foot of the window that says what was just done; the window installs its own.
class StatusLine
{
public:
    virtual ~StatusLine() = default;
    // A document was written at this full path; its folder can be opened from the line.
    virtual void documentWritten(const QString &path) = 0;
};

class Messages
{
public:
    enum Answer { Yes, No, Cancel };
    virtual ~Messages() = default;
    // The application's error box: application title, error icon, one OK button.
    virtual void error(const QString &text) = 0;
    // A message of the program's own: application title, one OK button.
    virtual void inform(const QString &text) = 0;
    // "Delete record?" titled "Confirm" with "OK" and "&Cancelar"; true on OK.
    virtual bool confirm(const QString &text, const QString &title) = 0;
    // A question with "Sim", "Não" and "Cancelar".
    virtual Answer ask(const QString &text) = 0;
};

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() = 0;
};

// The clock that reads the system date.
std::unique_ptr<Clock> systemClock();

class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // The full path of a confirmed picture file, or empty when the user cancelled.
    virtual QString choosePicture(QWidget *parent, const QString &filter) = 0;
    // The full path of a spreadsheet (CSV) to import, or empty when the user cancelled.
    virtual QString chooseSpreadsheet(QWidget *parent) = 0;
    // A folder, existing or made new in the dialog; empty when the user cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &start)
    {
        (void)parent, (void)caption, (void)start;
        return QString();
    }
    // An existing file; empty when the user cancelled.
    virtual QString chooseFile(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
    {
        (void)parent, (void)caption, (void)start, (void)filter;
        return QString();
    }
};

// A document on its way to the disk: written under a temporary name, it takes the place of the
// earlier file only in commit(). Every step answers false, with the system's reason in
// errorString(), when it did not happen.
class DocumentFile
{
public:
    virtual ~DocumentFile() = default;
    virtual bool open() = 0;
    // True only when every byte was taken.
    virtual bool write(const char *data, qint64 size) = 0;
    // Hands what the program still buffers to the system.
    virtual bool flush() = 0;
    // Waits until the system has it on the disk.
    virtual bool sync() = 0;
    virtual bool commit() = 0;
    // Drops what was written; the earlier file stays as it was.
    virtual void cancel() = 0;
    virtual QString errorString() const = 0;
};

class DocumentStorage
{
public:
    virtual ~DocumentStorage() = default;
    virtual std::unique_ptr<DocumentFile> create(const QString &fileName) = 0;
    // Where a document created under `fileName` really goes: what a refusal or a failure names and
    // what is checked before it is begun.
    virtual QString target(const QString &fileName) const { return fileName; }
};

struct Services {
    std::unique_ptr<DesktopOpener> opener;
    std::unique_ptr<Messages> messages;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<FileChooser> files;
    std::unique_ptr<DocumentStorage> documents;
    std::unique_ptr<StatusLine> status;
};

// The installed services. Until something is installed, the opener does nothing,
// messages are written to standard error, the clock reads the system date, no file is chosen,
// documents are saved to the disk and the status line says nothing.
Services &services();

constexpr const char *applicationTitle = "TERRAL - Planejamento de Safra";

// An error's text as the error box shows it: a full stop appended when the last character sorts after ".".
QString errorBoxText(const QString &message);

} // namespace terral
