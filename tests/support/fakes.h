#pragma once
#include "core/services.h"
#include <QStringList>
#include <memory>

namespace testsupport {

// Document storage installed in place of the current one for its life, handing each file to the
// storage it replaced: a test wraps the files to watch or fail their steps.
class DocumentStorageWrapper : public terral::DocumentStorage
{
public:
    DocumentStorageWrapper()
    {
        m_disk = std::move(terral::services().documents);
        terral::services().documents.reset(this);
    }
    ~DocumentStorageWrapper() override
    {
        (void)terral::services().documents.release();
        terral::services().documents = std::move(m_disk);
    }
    DocumentStorageWrapper(const DocumentStorageWrapper &) = delete;
    DocumentStorageWrapper &operator=(const DocumentStorageWrapper &) = delete;

    QString target(const QString &fileName) const override { return m_disk->target(fileName); }

protected:
    std::unique_ptr<terral::DocumentFile> diskFile(const QString &fileName) { return m_disk->create(fileName); }

private:
    std::unique_ptr<terral::DocumentStorage> m_disk;
};

// A document file handing every step to another; a test overrides the steps it watches.
class ForwardingDocumentFile : public terral::DocumentFile
{
public:
    explicit ForwardingDocumentFile(std::unique_ptr<terral::DocumentFile> disk) : m_disk(std::move(disk)) {}
    bool open() override { return m_disk->open(); }
    bool write(const char *data, qint64 size) override { return m_disk->write(data, size); }
    bool flush() override { return m_disk->flush(); }
    bool sync() override { return m_disk->sync(); }
    bool commit() override { return m_disk->commit(); }
    void cancel() override { m_disk->cancel(); }
    QString errorString() const override { return m_disk->errorString(); }

private:
    std::unique_ptr<terral::DocumentFile> m_disk;
};

// What the program tells and asks the person, recorded; the answers are the test's to give.
class FakeMessages : public terral::Messages
{
public:
    void error(const QString &text) override { errors << text; }
    void inform(const QString &text) override { informs << text; }
    bool confirm(const QString &text, const QString &title) override
    {
        confirms << title + QStringLiteral(": ") + text;
        return confirmAnswer;
    }
    Answer ask(const QString &text) override
    {
        asked << text;
        return answers.isEmpty() ? answer : answers.takeFirst();
    }

    // The errors as the error box shows them.
    QStringList shownErrors() const
    {
        QStringList shown;
        for (const QString &text : errors)
            shown << terral::errorBoxText(text);
        return shown;
    }

    QStringList errors; // as the program hands them to the error box
    QStringList informs;
    QStringList confirms; // "title: text"
    QStringList asked;
    bool confirmAnswer = false;
    Answer answer = Cancel;
    QList<Answer> answers; // given first, one a question; then `answer`
};

// The targets handed to the desktop to open; `opens` false is a desktop with no program for them.
class FakeOpener : public terral::DesktopOpener
{
public:
    bool open(const QString &target) override
    {
        opened << target;
        return opens;
    }
    QStringList opened;
    bool opens = true;
};

// A fixed today.
class FakeClock : public terral::Clock
{
public:
    QDate today() override { return date; }
    QDate date{2031, 7, 4};
};

// The open-picture dialog: answers with `path` (empty: cancelled) and notes the filters asked for;
// the spreadsheet to import, with `spreadsheet`.
class FakeFiles : public terral::FileChooser
{
public:
    QString choosePicture(QWidget *, const QString &filter) override
    {
        filters << filter;
        return path;
    }
    QString chooseSpreadsheet(QWidget *) override
    {
        ++spreadsheetsAsked;
        return spreadsheet;
    }
    // The folder chooser and the file chooser answer with the next of their answers (empty:
    // cancelled) and note the captions asked with.
    QString chooseFolder(QWidget *, const QString &caption, const QString &) override
    {
        captions << caption;
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    QString chooseFile(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        captions << caption;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString path;
    QStringList filters;
    QString spreadsheet;
    int spreadsheetsAsked = 0;
    QStringList folders;
    QStringList files;
    QStringList captions;
};

// Installs fresh fakes for all the program asks of the desktop and of the person; the services
// own them, the pointers are the test's to set answers and read what happened.
struct Fakes {
    FakeMessages *messages = install<FakeMessages>(terral::services().messages);
    FakeOpener *opener = install<FakeOpener>(terral::services().opener);
    FakeClock *clock = install<FakeClock>(terral::services().clock);
    FakeFiles *files = install<FakeFiles>(terral::services().files);

private:
    template <typename Fake, typename Service>
    static Fake *install(std::unique_ptr<Service> &slot)
    {
        auto fake = std::make_unique<Fake>();
        Fake *installed = fake.get();
        slot = std::move(fake);
        return installed;
    }
};

} // namespace testsupport
