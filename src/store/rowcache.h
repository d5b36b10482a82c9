#pragma once
#include "store/value.h"
#include <unordered_map>
#include <utility>
#include <vector>

namespace store {

// Rows read in windows by their keys, a bounded number and size kept: when a window would not fit,
// the least recently used half goes, and again until it fits. The table cursor and the on-demand
// query both hold their rows so. The size counts too, since a row of long memos weighs as much as
// thousands of plain ones.
class RowCache
{
public:
    using Rows = std::vector<std::pair<qint64, std::vector<Value>>>;
    static constexpr size_t keptBytes = size_t(64) << 20;

    explicit RowCache(int keptRows, size_t bytes = keptBytes) : m_limit(size_t(keptRows)), m_byteLimit(bytes) {}

    // The kept row of a key, marked as just used; null when not kept.
    const std::vector<Value> *find(qint64 key) const;
    bool contains(qint64 key) const { return m_rows.count(key) != 0; }
    // Keeps the rows just read for the keys asked, making room for them first. A key with no row
    // (deleted by another program since the keys were read) keeps an empty row of `columns` values.
    void keep(Rows rows, const std::vector<qint64> &asked, int columns);
    // Keeps or replaces one row.
    void put(qint64 key, std::vector<Value> values);
    void erase(qint64 key);
    void clear();
    int size() const { return int(m_rows.size()); }
    // What the kept rows weigh, by the measure the limit uses.
    size_t bytes() const { return m_bytes; }
    static size_t weight(const std::vector<Value> &values);

private:
    struct Kept {
        std::vector<Value> values;
        quint64 used = 0;
        size_t bytes = 0;
    };
    void makeRoom(size_t incomingRows, size_t incomingBytes);

    size_t m_limit;
    size_t m_byteLimit;
    size_t m_bytes = 0;
    mutable std::unordered_map<qint64, Kept> m_rows;
    mutable quint64 m_uses = 0;
};

} // namespace store
