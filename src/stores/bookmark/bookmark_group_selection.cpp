/*
 * Decides from the current membership capabilities whether bookmark groups may be chosen, and lets
 * a caller hear when those capabilities change. The two overloads differ only in what they read
 * through and share one rule.
 */
#include "stores/bookmark/bookmark_group_selection.h"

#include "providers/provider_container.h"
#include "stores/membership/membership_capabilities_providers.h"

namespace {

bool bookmarkSelectionOf(const AsyncValue<MembershipModuleCapabilities> &capabilities)
{
    // A refresh over an earlier value counts as loading, and an error with an older value as failed.
    if (capabilities.isLoading() || capabilities.hasError() || !capabilities.hasValue())
        return false;
    // Reached only with a settled value, so there is one to read.
    return capabilities.value().benefitsEnabled;
}

} // namespace

bool bookmarkGroupSelectionEnabled(Ref &ref)
{
    return bookmarkSelectionOf(ref.read(membershipModuleCapabilitiesProvider));
}

bool bookmarkGroupSelectionEnabled(ProviderContainer &container)
{
    return bookmarkSelectionOf(container.read(membershipModuleCapabilitiesProvider));
}

void listenBookmarkGroupSelection(QObject *context, ProviderContainer &container, std::function<void()> onChange)
{
    // The listener drops the new value, so onChange has to ask bookmarkGroupSelectionEnabled
    // again.
    container.listen(context, membershipModuleCapabilitiesProvider,
        [onChange = std::move(onChange)](const AsyncValue<MembershipModuleCapabilities> &) { onChange(); });
}
