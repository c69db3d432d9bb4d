#pragma once

#include <memory>

// A weak handle a coroutine copies from an owner that is not a QObject; alive() turns false for good once the
// owner's AliveToken is destroyed or renewed.
class AliveFlag final {
public:
    AliveFlag() = default;
    // Any object owned by a shared_ptr can be watched directly.
    explicit AliveFlag(std::weak_ptr<const void> owner);

    [[nodiscard]] bool alive() const { return !m_owner.expired(); }
    explicit operator bool() const { return alive(); }

private:
    std::weak_ptr<const void> m_owner;
};

// Held as a member by an owner whose coroutines may outlive it. Not copyable: a copy of the owner is a new
// owner and gets a new token.
class AliveToken final {
public:
    AliveToken();
    AliveToken(const AliveToken &) = delete;
    AliveToken &operator=(const AliveToken &) = delete;

    [[nodiscard]] AliveFlag flag() const;
    // Turns every flag handed out so far dead while the owner lives on (e.g. the work of an older session).
    void renew();

private:
    std::shared_ptr<const bool> m_alive;
};
