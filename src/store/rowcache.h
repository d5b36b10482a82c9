#pragma once
#include "store/value.h"
#include <unordered_map>
#include <utility>
#include <vector>

namespace store {

// Rows read in windows by their keys, a bounded number kept: when a window would not fit, the
// least recently used half goes. The table cursor and the on-demand query both hold their rows so.
class RowCache
{
public:
    using Rows = std::vector<std::pair<qint64, std::vector<Value>>>;

    explicit RowCache(int keptRows) : m_limit(size_t(keptRows)) {}

    // The kept row of a key, marked as just used; null when not kept.
    const std::vector<Value> *find(qint64 key) const;
    bool contains(qint64 key) const { return m_rows.count(key) != 0; }
    // Keeps the rows just read for the keys asked, making room for them first. A key with no row
    // (deleted by another program since the keys were read) keeps an empty row of `columns` values.
    void keep(Rows rows, const std::vector<qint64> &asked, int columns);
    // Keeps or replaces one row.
    void put(qint64 key, std::vector<Value> values);
    void erase(qint64 key) { m_rows.erase(key); }
    void clear() { m_rows.clear(); }
    int size() const { return int(m_rows.size()); }

private:
    struct Kept {
        std::vector<Value> values;
        quint64 used = 0;
    };
    void makeRoom(size_t incoming);

    size_t m_limit;
    mutable std::unordered_map<qint64, Kept> m_rows;
    mutable quint64 m_uses = 0;
};

} // namespace store
