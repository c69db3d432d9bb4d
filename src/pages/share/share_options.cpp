/*
 * Runs a share from the choice sheet to its end, and offers a shorter path that only copies a
 * link. showShareOptions() notes the session, waits for a choice and passes it to
 * runShareChoice(), which creates the link and then copies it, opens a page or hands it to the
 * share service. Errors from that step travel back up and become toasts in showShareOptions().
 * Widgets and navigator are held by guarded pointers, because each co_await may outlast them.
 */
#include "pages/share/share_options.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/share/share_choice_sheet.h"
#include "models/share/share_link.h"
#include "pages/share/in_app_share_picker_page.h"
#include "pages/share/share_poster_preview_page.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/session/session_providers.h"
#include "platform/share/share_system_error.h"
#include "providers/provider_container.h"
#include "services/share/share_service.h"
#include "services/share/share_service_providers.h"
#include "utils/route_navigator.h"

#include <QPointer>

namespace {

constexpr QStringView kShareLinkCopiedText = u"链接已复制";
constexpr QStringView kSharePreparationFailedText = u"分享准备失败，请稍后重试";

// The step the chosen tile runs once the link exists; failures reach the caller.
QCoro::Task<void> runShareChoice(QPointer<QWidget> context, ProviderContainer &container, ShareChoice choice,
    ShareTarget target, SessionIdentity identity, QPointer<RouteNavigator> navigator)
{
    // Evaluated afresh at each call, so it must be asked again after a wait. The references point
    // at this coroutine's own parameters, which live in its frame until it ends.
    const auto stillCurrent = [&] { return context && container.read(sessionIdentityProvider) == identity; };
    // The capability may have been switched off while the sheet was open. Testing it before
    // createLink() avoids creating a link that could not be sent.
    if (choice == ShareChoice::link && !container.read(shareCapabilitiesProvider).wechat)
        throw shareSystemError(QStringLiteral("微信暂不可用，请确认已安装后重试"));
    const std::shared_ptr<ShareService> service = container.read(shareServiceProvider);
    auto creating = service->createLink(target);
    const ShareLink link = co_await std::move(creating);
    // Creating the link takes time; if the view went away or the session changed meanwhile,
    // nothing is copied or opened.
    if (!stillCurrent())
        co_return;
    switch (choice) {
    case ShareChoice::chat: {
        auto picking = InAppSharePickerPage::present(context, container, link, navigator);
        co_await std::move(picking);
        break;
    }
    case ShareChoice::copy:
        AppClipboard::setText(link.shareUrl);
        if (stillCurrent()) {
            service->recordIntent(link, ShareService::kCopyLinkEvent, ShareService::kLinkMode);
            NuvoToast::show(context, kShareLinkCopiedText.toString(), NuvoToastType::Success);
        }
        break;
    case ShareChoice::poster: {
        auto showing = SharePosterPreviewPage::present(context, container, link);
        co_await std::move(showing);
        break;
    }
    case ShareChoice::link: {
        auto sharing = service->shareLink(link);
        co_await std::move(sharing);
        break;
    }
    }
}

} // namespace

QString shareSheetTitle(const QString &targetType)
{
    if (targetType == QStringLiteral("post"))
        return QStringLiteral("分享帖子");
    if (targetType == QStringLiteral("creator"))
        return QStringLiteral("分享创作者");
    if (targetType == QStringLiteral("community"))
        return QStringLiteral("分享社区");
    return QStringLiteral("分享内容");
}

QCoro::Task<void> showShareOptions(
    QWidget *context, ProviderContainer &container, ShareTarget target, RouteNavigator *navigator)
{
    // The guards are taken before the first suspension, while the raw pointers still hold; later
    // code must use the guards.
    const QPointer<QWidget> guard(context);
    const QPointer<RouteNavigator> navigatorGuard(navigator);
    const ShareCapabilities capabilities = container.read(shareCapabilitiesProvider);
    if (!guard || !capabilities.any())
        co_return;
    // Read before the sheet opens, as the value all later session checks in this share compare
    // against.
    const SessionIdentity identity = container.read(sessionIdentityProvider);

    auto *sheet = new ShareChoiceSheet(context, shareSheetTitle(target.type), capabilities);
    // Keeps the open sheet in step when a capability is switched on or off before the user
    // chooses.
    container.listen(sheet, shareCapabilitiesProvider,
        [sheet](const ShareCapabilities &now) { sheet->setCapabilities(now); });
    auto choosing = sheet->result();
    const std::optional<int> chosen = co_await std::move(choosing);
    // The sheet is gone from here on.
    if (!chosen)
        co_return;
    if (!guard || container.read(sessionIdentityProvider) != identity)
        co_return;

    try {
        // The sheet answers with a plain int that is cast straight to ShareChoice, so its numbers
        // must stay equal to the enum's values.
        auto running = runShareChoice(guard, container, ShareChoice(*chosen), target, identity, navigatorGuard);
        co_await std::move(running);
    } catch (const ClientError &error) {
        // Uses the text shareSystemFailureText() finds for the error, else the general one. A
        // failure that arrives after the view or session is gone stays silent.
        if (guard && container.read(sessionIdentityProvider) == identity)
            NuvoToast::show(
                guard, shareSystemFailureText(error).value_or(kSharePreparationFailedText.toString()), NuvoToastType::Error);
    } catch (...) {
        // Catches whatever else was thrown, so the awaiting caller sees no exception from the
        // chosen step.
        if (guard && container.read(sessionIdentityProvider) == identity)
            NuvoToast::show(guard, kSharePreparationFailedText.toString(), NuvoToastType::Error);
    }
}

QCoro::Task<void> copyShareLink(QWidget *context, ProviderContainer &container, ShareTarget target)
{
    const QPointer<QWidget> guard(context);
    // The shared pointer keeps the service alive across the wait for the link.
    const std::shared_ptr<ShareService> service = container.read(shareServiceProvider);
    auto creating = service->createLink(std::move(target));
    const ShareLink link = co_await std::move(creating);
    AppClipboard::setText(link.shareUrl);
    service->recordIntent(link, ShareService::kCopyLinkEvent, ShareService::kLinkMode);
    // Only the toast needs the view: the link is copied and recorded even if the widget was
    // destroyed during the wait.
    if (guard)
        NuvoToast::show(guard, kShareLinkCopiedText.toString(), NuvoToastType::Success);
}
