#pragma once

#include <functional>
#include <memory>

class ConsentBinaryMessenger;
class LocalPlatformMessenger;
class PlatformMessenger;

// The consent-first binding: installed by the entry point right after the application object and before
// anything else, it puts ConsentBinaryMessenger in front of the platform side and closes the clipboard gate
// until the consent test says yes. One per process; each start of the application inside it points the binding
// at the consent flag of its own legal runtime.
class ConsentBinding final {
public:
    // Installs the binding over `consentTest` (the legal runtime's explicit-consent flag) when none exists;
    // otherwise returns the installed binding unchanged and ignores the argument.
    static ConsentBinding &ensureConsentInitialized(std::function<bool()> consentTest);
    // The installed binding, or null before ensureConsentInitialized.
    [[nodiscard]] static ConsentBinding *instance();

    // From now on the clipboard gate and the platform messages ask `consentTest` (a new start's legal runtime).
    void useConsentTest(std::function<bool()> consentTest);

    ~ConsentBinding();
    ConsentBinding(const ConsentBinding &) = delete;
    ConsentBinding &operator=(const ConsentBinding &) = delete;

    // What the app sends platform messages through.
    [[nodiscard]] PlatformMessenger &messenger() const;
    // The platform side behind it, where the desktop's host handlers live.
    [[nodiscard]] LocalPlatformMessenger &hostMessenger() const;

private:
    explicit ConsentBinding(std::function<bool()> consentTest);

    // Shared with the gate and the messenger, which ask whatever test it holds at the time.
    std::shared_ptr<std::function<bool()>> m_consentTest;
    std::shared_ptr<LocalPlatformMessenger> m_host;
    std::shared_ptr<ConsentBinaryMessenger> m_messenger;
};
