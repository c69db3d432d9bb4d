#pragma once

#include <functional>
#include <memory>

class ConsentBinaryMessenger;
class LocalPlatformMessenger;
class PlatformMessenger;

// The consent-first binding: installed by the entry point right after the application object and before
// anything else, it puts ConsentBinaryMessenger in front of the platform side and closes the clipboard gate
// until the consent test says yes. One per process.
class ConsentBinding final {
public:
    // Installs the binding over `consentTest` (the legal runtime's explicit-consent flag) when none exists;
    // otherwise returns the installed binding unchanged and ignores the argument.
    static ConsentBinding &ensureConsentInitialized(std::function<bool()> consentTest);
    // The installed binding, or null before ensureConsentInitialized.
    [[nodiscard]] static ConsentBinding *instance();

    ~ConsentBinding();
    ConsentBinding(const ConsentBinding &) = delete;
    ConsentBinding &operator=(const ConsentBinding &) = delete;

    // What the app sends platform messages through.
    [[nodiscard]] PlatformMessenger &messenger() const;
    // The platform side behind it, where the desktop's host handlers live.
    [[nodiscard]] LocalPlatformMessenger &hostMessenger() const;

private:
    explicit ConsentBinding(std::function<bool()> consentTest);

    std::shared_ptr<LocalPlatformMessenger> m_host;
    std::shared_ptr<ConsentBinaryMessenger> m_messenger;
};
