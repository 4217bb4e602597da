// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>
#include <variant>

// What a call that can fail gives back: a value, or the description of what went wrong, for the
// caller to show or log. Result<> carries no value: done, or an error.
template <typename T = std::monostate> class Result final {
public:
    Result(T value) : m_state(std::move(value)) {}

    static Result failure(QString error) { return Result(Failure{std::move(error)}); }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T& value() const { return std::get<T>(m_state); }
    const T* operator->() const { return &value(); }
    // What went wrong; empty when ok().
    QString error() const
    {
        const Failure* failure = std::get_if<Failure>(&m_state);
        return failure ? failure->error : QString();
    }

private:
    struct Failure {
        QString error;
    };
    explicit Result(Failure failure) : m_state(std::move(failure)) {}

    std::variant<T, Failure> m_state;
};

// A Result<> that is done.
inline Result<> success()
{
    return Result<>(std::monostate{});
}
