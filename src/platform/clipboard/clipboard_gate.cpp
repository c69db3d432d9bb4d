/*
 * Holds one process-wide consent test that allowed() runs on each call and setConsentTest()
 * replaces.
 */
#include "platform/clipboard/clipboard_gate.h"

namespace {

std::function<bool()> &consentTest()
{
    static std::function<bool()> test;
    return test;
}

} // namespace

bool ClipboardGate::allowed()
{
    const auto &test = consentTest();
    // Calling an empty std::function throws, so it is tested first.
    return test && test();
}

void ClipboardGate::setConsentTest(std::function<bool()> test)
{
    consentTest() = std::move(test);
}
