#pragma once
#include "fakes.h"
#include "fixture.h"
#include "store/store.h"
#include <QStringList>

namespace pagestest {

// A fresh working folder with its database, pt_BR value text and fakes for everything the
// pages ask of the desktop and of the user.
struct Fixture : testsupport::Fakes {
    Fixture() { messages->confirmAnswer = true; }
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
    std::unique_ptr<store::Store> db;
};

} // namespace pagestest
