/*
 * Reduces a share answer to one of three states by a chain of checks, where the first one that
 * fails yields the shared unavailable value. The target is settled before the disclosure mode, so
 * a restricted preview still has one.
 */
#include "api/chat/chat_share_preview_repository.h"

#include "utils/json_read.h"

ChatSharePreview ChatSharePreview::fromJson(const Json &object)
{
    // An empty optional equals no string, so a missing status ends here too.
    if (JsonRead::optionalText(object, "status") != QStringLiteral("available"))
        return unavailable();
    const Json *target = JsonRead::find(object, "app_target");
    if (!target || !target->is_object())
        return unavailable();
    const ShareTarget appTarget = ShareTarget::fromJson(*target);
    if (appTarget.id <= 0)
        return unavailable();
    if (appTarget.type != QLatin1String("post") && appTarget.type != QLatin1String("creator")
        && appTarget.type != QLatin1String("community"))
        return unavailable();
    const std::optional<QString> mode = JsonRead::optionalText(object, "disclosure_mode");
    // Returns before "presentation" is looked at, so a restricted preview never carries one.
    if (mode == QStringLiteral("restricted_placeholder"))
        return ChatSharePreview { ChatSharePreviewState::Restricted, appTarget, std::nullopt };
    if (mode != QStringLiteral("public_summary"))
        return unavailable();
    const Json *presentation = JsonRead::find(object, "presentation");
    if (!presentation || !presentation->is_object())
        return unavailable();
    return ChatSharePreview { ChatSharePreviewState::Public, appTarget, SharePresentation::fromJson(*presentation) };
}

const ChatSharePreview &ChatSharePreview::unavailable()
{
    // Built once on first use and kept until exit, so the returned reference stays valid.
    static const ChatSharePreview kUnavailable {};
    return kUnavailable;
}
