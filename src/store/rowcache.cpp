#include "store/rowcache.h"
#include <algorithm>

namespace store {

const std::vector<Value> *RowCache::find(qint64 key) const
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end())
        return nullptr;
    it->second.used = ++m_uses;
    return &it->second.values;
}

void RowCache::makeRoom(size_t incoming)
{
    if (m_rows.size() + incoming <= m_limit || m_rows.empty())
        return;
    std::vector<quint64> uses;
    uses.reserve(m_rows.size());
    for (const auto &k : m_rows)
        uses.push_back(k.second.used);
    auto middle = uses.begin() + ptrdiff_t(uses.size() / 2);
    std::nth_element(uses.begin(), middle, uses.end());
    const quint64 cut = *middle;
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = it->second.used < cut ? m_rows.erase(it) : std::next(it);
}

void RowCache::keep(Rows rows, const std::vector<qint64> &asked, int columns)
{
    std::vector<qint64> found;
    found.reserve(rows.size());
    for (const auto &r : rows)
        found.push_back(r.first);
    std::sort(found.begin(), found.end());
    for (qint64 key : asked)
        if (!std::binary_search(found.begin(), found.end(), key))
            rows.emplace_back(key, std::vector<Value>(size_t(columns)));
    makeRoom(rows.size());
    for (auto &r : rows)
        put(r.first, std::move(r.second));
}

void RowCache::put(qint64 key, std::vector<Value> values)
{
    Kept &k = m_rows[key];
    k.values = std::move(values);
    k.used = ++m_uses;
}

} // namespace store
