#pragma once
#include "core/services.h"
#include <QStringList>
#include <memory>

namespace testsupport {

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
        return answer;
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
};

// The targets handed to the desktop to open.
class FakeOpener : public terral::DesktopOpener
{
public:
    void open(const QString &target) override { opened << target; }
    QStringList opened;
};

// A fixed today.
class FakeClock : public terral::Clock
{
public:
    QDate today() override { return date; }
    QDate date{2031, 7, 4};
};

// The open-picture dialog: answers with `path` (empty: cancelled) and notes the filters asked for.
class FakeFiles : public terral::FileChooser
{
public:
    QString choosePicture(QWidget *, const QString &filter) override
    {
        filters << filter;
        return path;
    }
    QString path;
    QStringList filters;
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
