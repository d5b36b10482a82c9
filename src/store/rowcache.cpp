/*
 * Keeps rows by rowid in a hash map, each stamped with a use counter and weighed in bytes. keep()
 * fills in empty rows for asked keys that came back missing, makes room for the whole window at
 * once, then puts each row. makeRoom() drops the less used half of the kept rows by their stamps,
 * again and again, until both the row limit and the byte limit leave space for the incoming
 * window. find() restamps what it returns, so a read counts as a use just as a write does.
 */
#include "store/rowcache.h"
#include <algorithm>

namespace store {

const std::vector<Value> *RowCache::find(qint64 key) const
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end())
        return nullptr;
    // Each stamp comes from incrementing m_uses, so no two rows share one; that lets the halving
    // in makeRoom count on a strict order.
    it->second.used = ++m_uses;
    return &it->second.values;
}

size_t RowCache::weight(const std::vector<Value> &values)
{
    // Weight is the fixed entry overhead, one Value per column and two bytes per text character:
    // three values, one of them a 10-character text, weigh sizeof(Kept) + 3 * sizeof(Value) + 20.
    size_t bytes = sizeof(Kept) + values.size() * sizeof(Value);
    for (const Value &v : values)
        bytes += size_t(v.s.size()) * sizeof(QChar);
    return bytes;
}

void RowCache::makeRoom(size_t incomingRows, size_t incomingBytes)
{
    // The loop also stops once the map is empty, even if the incoming window alone exceeds a
    // limit.
    while (!m_rows.empty() && (m_rows.size() + incomingRows > m_limit || m_bytes + incomingBytes > m_byteLimit)) {
        std::vector<quint64> uses;
        uses.reserve(m_rows.size());
        for (const auto &k : m_rows)
            uses.push_back(k.second.used);
        auto middle = uses.begin() + ptrdiff_t(uses.size() / 2);
        // Only the median is needed, not a full sort: stamps {3, 7, 9, 12} put 9 at the middle, so
        // the rows stamped 3 and 7 go and two remain.
        std::nth_element(uses.begin(), middle, uses.end());
        // With one row left, the cut is that row's use and nothing would go: it goes all the same.
        const quint64 cut = m_rows.size() == 1 ? *middle + 1 : *middle;
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (it->second.used < cut) {
                m_bytes -= it->second.bytes;
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void RowCache::keep(Rows rows, const std::vector<qint64> &asked, int columns)
{
    std::vector<qint64> found;
    found.reserve(rows.size());
    for (const auto &r : rows)
        found.push_back(r.first);
    // Sorted so that each asked key can be looked up by binary search.
    std::sort(found.begin(), found.end());
    for (qint64 key : asked)
        if (!std::binary_search(found.begin(), found.end(), key))
            rows.emplace_back(key, std::vector<Value>(size_t(columns)));
    size_t incoming = 0;
    for (const auto &r : rows)
        incoming += weight(r.second);
    // Room is made once for the whole window before any row goes in; put() itself never evicts.
    makeRoom(rows.size(), incoming);
    for (auto &r : rows)
        put(r.first, std::move(r.second));
}

void RowCache::put(qint64 key, std::vector<Value> values)
{
    // A new key starts with a weight of 0, so the subtraction only matters when an existing row is
    // replaced.
    Kept &k = m_rows[key];
    m_bytes -= k.bytes;
    k.bytes = weight(values);
    m_bytes += k.bytes;
    k.values = std::move(values);
    k.used = ++m_uses;
}

void RowCache::erase(qint64 key)
{
    const auto it = m_rows.find(key);
    // An unknown key is ignored.
    if (it == m_rows.end())
        return;
    m_bytes -= it->second.bytes;
    m_rows.erase(it);
}

void RowCache::clear()
{
    m_rows.clear();
    m_bytes = 0;
}

} // namespace store
