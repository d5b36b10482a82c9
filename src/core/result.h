#pragma once
#include "core/error.h"
#include <utility>
#include <variant>

namespace terral {

// A refusal the caller is expected to handle (a field a search does not offer, a text a column
// cannot hold): returned, so that it cannot go unnoticed the way a false or an empty optional can,
// and carrying the same Error a thrown failure would, so one function shows both.
struct Refusal {
    Error error;
};

inline Refusal refuse(Error error) { return {std::move(error)}; }

template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Refusal refusal) : m_state(std::in_place_index<1>, std::move(refusal.error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const { return std::get<0>(m_state); }
    T &value() { return std::get<0>(m_state); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    const Error &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

// Done, or refused.
template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Refusal refusal) : m_error(std::move(refusal.error)), m_refused(true) {}

    bool ok() const { return !m_refused; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    Error m_error{QString()};
    bool m_refused = false;
};

} // namespace terral
