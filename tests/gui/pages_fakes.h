#pragma once
#include "fixture.h"
#include "services.h"
#include "store.h"
#include <QStringList>

namespace pagestest {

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
    Answer ask(const QString &) override { return Cancel; }

    QStringList errors, informs, confirms;
    bool confirmAnswer = true;
};

class FakeClock : public terral::Clock
{
public:
    QDate today() override { return date; }
    QDate date{2031, 7, 4};
};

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

class FakeOpener : public terral::DesktopOpener
{
public:
    void open(const QString &target) override { opened << target; }
    QStringList opened;
};

// A fresh working folder with its database, pt_BR value text and fakes for everything the
// pages ask of the desktop and of the user.
struct Fixture {
    Fixture()
    {
        auto m = std::make_unique<FakeMessages>();
        messages = m.get();
        terral::services().messages = std::move(m);
        auto c = std::make_unique<FakeClock>();
        clock = c.get();
        terral::services().clock = std::move(c);
        auto f = std::make_unique<FakeFiles>();
        files = f.get();
        terral::services().files = std::move(f);
        auto o = std::make_unique<FakeOpener>();
        opener = o.get();
        terral::services().opener = std::move(o);
    }
    // Opens the store once the rows are in.
    store::Store &open()
    {
        db = store::Store::open();
        return *db;
    }
    // What the database file holds, read through a second connection.
    QString stored(const QString &table, int row, const QString &column)
    {
        auto other = store::Store::open();
        store::TableCursor &t = other->table(table);
        return row < t.rowCount() ? t.text(row, t.columnIndex(column)) : QStringLiteral("<no row>");
    }

    testsupport::WorkFolder folder;
    testsupport::LocaleGuard locale{testsupport::ptBR()};
    FakeMessages *messages = nullptr;
    FakeClock *clock = nullptr;
    FakeFiles *files = nullptr;
    FakeOpener *opener = nullptr;
    std::unique_ptr<store::Store> db;
};

} // namespace pagestest
