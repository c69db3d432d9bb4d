#pragma once

#include "providers/provider.h"

#include <QString>

#include <memory>

class ExternalUrlLauncher;

// The two outside pages the membership screens link to.
enum class MembershipLegalLink {
    appleEula, // the App Store standard end-user licence agreement
    cancelSubscription, // the store's Chinese help article on cancelling a subscription
};

// Opens a membership legal link in the desktop's browser.
class MembershipLegalLinkOpener final {
public:
    explicit MembershipLegalLinkOpener(std::shared_ptr<ExternalUrlLauncher> launcher);

    [[nodiscard]] static QString address(MembershipLegalLink link);
    // The launcher's answer; false when the address does not parse or the launch throws.
    [[nodiscard]] bool open(MembershipLegalLink link) const;
    // The title and text of the dialog shown when a link could not be opened.
    [[nodiscard]] static QString failureTitle();
    [[nodiscard]] static QString failureText(MembershipLegalLink link);

private:
    std::shared_ptr<ExternalUrlLauncher> m_launcher;
};

extern const Provider<std::shared_ptr<MembershipLegalLinkOpener>> membershipLegalLinkOpenerProvider;
