#pragma once

#include <functional>

// Whether the app may touch the system clipboard: only once the user consented to the legal release. Every
// clipboard access of the app goes through AppClipboard, which asks here first; the consent-first binding
// installs the test and also keeps the text widgets' own copy and paste shortcuts closed until then.
class ClipboardGate final {
public:
    // False until a consent test is installed and says yes. Asked anew on every access.
    [[nodiscard]] static bool allowed();

    // Installed once by the consent-first binding (and by tests).
    static void setConsentTest(std::function<bool()> test);
};
