#pragma once

#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

// The state of an asynchronous value: loading, data or error. Loading and error may carry the previous
// value (a reload keeps showing the old data): `AsyncValue<T>::loading(previous)`, `copyWithPrevious`.
template<class T> class AsyncValue final {
public:
    using ValueType = T;

    AsyncValue() = default; // loading, no value

    [[nodiscard]] static AsyncValue loading() { return AsyncValue(); }
    [[nodiscard]] static AsyncValue loading(const AsyncValue &previous) { return loading().copyWithPrevious(previous); }
    [[nodiscard]] static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_loading = false;
        result.m_value.emplace(std::move(value));
        return result;
    }
    // The message defaults to what() of a std::exception.
    [[nodiscard]] static AsyncValue error(std::exception_ptr error, QString message = {})
    {
        AsyncValue result;
        result.m_loading = false;
        result.m_error = std::move(error);
        result.m_message = message.isEmpty() ? describe(result.m_error) : std::move(message);
        return result;
    }

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool hasValue() const { return m_value.has_value(); }
    [[nodiscard]] bool hasError() const { return m_error != nullptr; }
    // A reload that still shows its previous value.
    [[nodiscard]] bool isRefreshing() const { return m_loading && m_value.has_value(); }

    // The value (also the previous one kept by loading or error); rethrows the error, or throws
    // std::logic_error while loading without one.
    [[nodiscard]] const T &value() const
    {
        if (m_value)
            return *m_value;
        if (m_error)
            std::rethrow_exception(m_error);
        throw std::logic_error("AsyncValue has no value yet");
    }
    [[nodiscard]] T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    [[nodiscard]] const std::optional<T> &maybeValue() const { return m_value; }
    [[nodiscard]] std::exception_ptr error() const { return m_error; }
    [[nodiscard]] const QString &errorMessage() const { return m_message; }

    // Loading and error take the previous value when they have none; data stays as it is.
    [[nodiscard]] AsyncValue copyWithPrevious(const AsyncValue &previous) const
    {
        AsyncValue result = *this;
        if ((m_loading || m_error) && !m_value)
            result.m_value = previous.m_value;
        return result;
    }

    friend bool operator==(const AsyncValue &a, const AsyncValue &b) requires std::equality_comparable<T>
    {
        return a.m_loading == b.m_loading && a.m_error == b.m_error && a.m_message == b.m_message
            && a.m_value == b.m_value;
    }

private:
    static QString describe(const std::exception_ptr &error)
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        } catch (...) {
            return QStringLiteral("unknown error");
        }
    }

    bool m_loading = true;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QString m_message;
};
