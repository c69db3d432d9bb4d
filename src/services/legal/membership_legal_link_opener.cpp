/*
 * Maps each membership link to a fixed address and passes it to the launcher, turning every
 * failure into false so that a caller can show the failure title and text.
 */
#include "services/legal/membership_legal_link_opener.h"

#include "platform/desktop/external_url_launcher.h"
#include "providers/ref.h"

MembershipLegalLinkOpener::MembershipLegalLinkOpener(std::shared_ptr<ExternalUrlLauncher> launcher)
    : m_launcher(std::move(launcher))
{
}

QString MembershipLegalLinkOpener::address(MembershipLegalLink link)
{
    switch (link) {
    case MembershipLegalLink::appleEula:
        return QStringLiteral("https://www.apple.com/legal/internet-services/itunes/dev/stdeula/");
    case MembershipLegalLink::cancelSubscription:
        return QStringLiteral("https://support.apple.com/zh-cn/118428");
    }
    return {};
}

bool MembershipLegalLinkOpener::open(MembershipLegalLink link) const
{
    try {
        const std::optional<QUrl> url = ExternalUrlLauncher::webUrl(address(link));
        // The checks run from left to right, so a null launcher or an unparsed address gives false
        // before either is dereferenced.
        return url && m_launcher && m_launcher->launch(*url);
    } catch (...) {
        return false;
    }
}

QString MembershipLegalLinkOpener::failureTitle()
{
    return QStringLiteral("链接暂时无法打开");
}

QString MembershipLegalLinkOpener::failureText(MembershipLegalLink link)
{
    // Each text also says what did not happen: opening the help page cancels nothing, and reading
    // the agreement buys nothing and changes no consent.
    return link == MembershipLegalLink::cancelSubscription
        ? QStringLiteral("请稍后重试，或按照订阅页的手动路径操作。打开说明不代表已经取消订阅。")
        : QStringLiteral("请稍后重试，或从官网的会员协议入口查看。协议阅读不会发起购买或更改同意状态。");
}

const Provider<std::shared_ptr<MembershipLegalLinkOpener>> membershipLegalLinkOpenerProvider(
    "membershipLegalLinkOpenerProvider", [](Ref &ref) {
        return std::make_shared<MembershipLegalLinkOpener>(ref.watch(externalUrlLauncherProvider));
    });
