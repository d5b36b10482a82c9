/*
 * Tests RowCache, a bounded cache of rows by key. keep stores a batch of fetched rows together
 * with the keys that were asked for. find and contains look keys up, and put and erase change
 * single entries. The bound given to the constructor caps how many entries stay, and as the second
 * test shows, entries found recently outlive older ones.
 */
#include "store/database.h"
#include "store/rowcache.h"
#include <QTest>
#include <type_traits>

using namespace store;

// A copy would commit or roll back the same transaction twice.
static_assert(!std::is_copy_constructible_v<Transaction> && !std::is_copy_assignable_v<Transaction>);

namespace {
// Each row's only value is its own key, so a found row can be checked against the key it was found
// under.
RowCache::Rows rowsFor(const std::vector<qint64> &keys)
{
    RowCache::Rows rows;
    for (qint64 k : keys)
        rows.emplace_back(k, std::vector<Value>{Value::integer(k)});
    return rows;
}
} // namespace

class TstRowCache : public QObject
{
    Q_OBJECT
private slots:
    void keysWithoutRowsReadAsEmpty();
    void boundKeepsTheRowsUsedLast();
    void putReplacesAKeptRow();
};

void TstRowCache::keysWithoutRowsReadAsEmpty()
{
    RowCache cache(16);
    // Key 2 was asked for but another program had deleted its row.
    cache.keep(rowsFor({3, 1}), {1, 2, 3}, 1);
    // Three entries: key 2 was requested but is absent from the rows, and it gets a row of one
    // null value instead of staying missing.
    QCOMPARE(cache.size(), 3);
    QCOMPARE(cache.find(1)->at(0).i, qint64(1));
    QCOMPARE(cache.find(3)->at(0).i, qint64(3));
    QVERIFY(cache.find(2));
    QCOMPARE(cache.find(2)->size(), size_t(1));
    QVERIFY(cache.find(2)->at(0).isNull());
    QVERIFY(!cache.find(4));
}

void TstRowCache::boundKeepsTheRowsUsedLast()
{
    RowCache cache(8);
    cache.keep(rowsFor({1, 2, 3, 4}), {1, 2, 3, 4}, 1);
    cache.keep(rowsFor({5, 6, 7, 8}), {5, 6, 7, 8}, 1);
    // The oldest window touched again: it outlives the newer one.
    for (qint64 k : {1, 2, 3, 4})
        QVERIFY(cache.find(k));
    // The bound of 8 is already full, so these four push out the window not touched since it was
    // kept, keys 5 to 8.
    cache.keep(rowsFor({9, 10, 11, 12}), {9, 10, 11, 12}, 1);
    QVERIFY(cache.size() <= 8);
    for (qint64 k : {1, 2, 3, 4, 9, 10, 11, 12})
        QVERIFY2(cache.contains(k), qPrintable(QString::number(k)));
    for (qint64 k : {5, 6, 7, 8})
        QVERIFY2(!cache.contains(k), qPrintable(QString::number(k)));
}

void TstRowCache::putReplacesAKeptRow()
{
    RowCache cache(8);
    cache.keep(rowsFor({1}), {1}, 1);
    cache.put(1, {Value::text(QStringLiteral("posted"))});
    // put on a kept key overwrites that entry in place, so the size stays at 1.
    QCOMPARE(cache.size(), 1);
    QCOMPARE(cache.find(1)->at(0).s, QStringLiteral("posted"));
    cache.erase(1);
    QVERIFY(!cache.find(1));
}

QTEST_GUILESS_MAIN(TstRowCache)
#include "tst_rowcache.moc"
