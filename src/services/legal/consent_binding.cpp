/*
 * Puts one replaceable consent test in front of both the clipboard and the platform messages. The
 * constructor wires the gate and the messenger to a shared function object, and useConsentTest
 * later swaps its content without rebuilding either.
 */
#include "services/legal/consent_binding.h"

#include "platform/channels/consent_binary_messenger.h"
#include "platform/channels/desktop_platform_host.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/clipboard/clipboard_gate.h"
#include "platform/clipboard/clipboard_shortcut_filter.h"

#include <QCoreApplication>

namespace {

std::unique_ptr<ConsentBinding> &installed()
{
    static std::unique_ptr<ConsentBinding> binding;
    return binding;
}

} // namespace

ConsentBinding::ConsentBinding(std::function<bool()> consentTest)
    : m_consentTest(std::make_shared<std::function<bool()>>(std::move(consentTest)))
    , m_host(std::make_shared<LocalPlatformMessenger>())
{
    DesktopPlatformHost::install(*m_host);
    // The lambda copies the shared pointer, not the function, so it sees later replacements and
    // keeps the holder alive. An empty test answers false, which counts as no consent.
    const auto current = [test = m_consentTest] { return *test && (*test)(); };
    ClipboardGate::setConsentTest(current);
    m_messenger = std::make_shared<ConsentBinaryMessenger>(m_host, current);
    // Without an application object there are no widgets to guard yet; the entry point creates it first.
    if (auto *application = QCoreApplication::instance())
        application->installEventFilter(new ClipboardShortcutFilter(application));
}

ConsentBinding::~ConsentBinding() = default;

ConsentBinding &ConsentBinding::ensureConsentInitialized(std::function<bool()> consentTest)
{
    auto &binding = installed();
    if (!binding)
        binding.reset(new ConsentBinding(std::move(consentTest)));
    return *binding;
}

ConsentBinding *ConsentBinding::instance()
{
    return installed().get();
}

// This must assign into the shared function. Pointing m_consentTest at a new one would leave the
// gate and the messenger asking the old test.
void ConsentBinding::useConsentTest(std::function<bool()> consentTest)
{
    *m_consentTest = std::move(consentTest);
}

PlatformMessenger &ConsentBinding::messenger() const
{
    return *m_messenger;
}

LocalPlatformMessenger &ConsentBinding::hostMessenger() const
{
    return *m_host;
}
