/*
 * Turns what is known about a share link into a card's texts and thumbnail address. Metadata
 * carried by the message wins outright. Without it, resolve() takes the fetched preview once
 * loading has ended and its target fits the share, and otherwise falls back to general texts built
 * from the type's label. The functions keep no state, so equal input gives equal content.
 */
#include "components/messages/chat_share_preview_card_content.h"

#include "utils/chat_message_links.h"
#include "utils/text.h"

#include <QStringList>

namespace {

// A fetched preview that describes another target than the message's own share is not this card's.
bool fetchedMatchesShare(const ChatSharePreview &preview, const std::optional<ImContentShare> &share)
{
    if (!share || !preview.appTarget)
        return true;
    // The share holds its id as text and the preview as a number: 42 matches "42" but not "042".
    return preview.appTarget->type == share->type && QString::number(preview.appTarget->id) == share->id;
}

QString shareThumbnail(const SharePresentation &presentation, const QString &type)
{
    // A creator is shown by the avatar first, with the image as second choice; other types have
    // just the image.
    const QStringList candidates = type == QLatin1String("creator")
        ? QStringList { presentation.avatarUrl, presentation.imageUrl }
        : QStringList { presentation.imageUrl };
    for (const QString &candidate : candidates) {
        const std::optional<QUrl> uri = chatWebUri(candidate);
        // A candidate of another scheme is skipped for the next one; when none is left, the empty
        // result means no thumbnail.
        if (uri && (uri->scheme() == QLatin1String("http") || uri->scheme() == QLatin1String("https")))
            return uri->toString();
    }
    return {};
}

} // namespace

bool ChatSharePreviewCardContent::needsFetch(const std::optional<ImContentShare> &share)
{
    return !share || !share->preview;
}

QString ChatSharePreviewCardContent::label(const QString &type)
{
    if (type == QLatin1String("post"))
        return QStringLiteral("帖子");
    if (type == QLatin1String("creator"))
        return QStringLiteral("UP 主");
    if (type == QLatin1String("community"))
        return QStringLiteral("社区");
    return QStringLiteral("分享");
}

ChatSharePreviewCardContent ChatSharePreviewCardContent::resolve(
    const std::optional<ImContentShare> &share, const Fetched &fetched)
{
    const std::optional<ImSharePreview> metadata = share ? share->preview : std::nullopt;
    std::optional<ChatSharePreview> preview;
    // A preview of another target counts as absent, so the card shows the general texts rather
    // than "内容暂不可用".
    if (!metadata && !fetched.loading && fetched.preview && fetchedMatchesShare(*fetched.preview, share))
        preview = fetched.preview;
    const bool isPublic = preview && preview->state == ChatSharePreviewState::Public && preview->presentation;
    // A bare link has no share, so its type comes from the preview's target; if that is missing
    // too, the empty type is labelled "分享".
    const QString type = share ? share->type : (preview && preview->appTarget ? preview->appTarget->type : QString());
    const QString name = label(type);

    const QString brandTitle = QStringLiteral("MaroVane ") + name;
    const QString viewLabel = QStringLiteral("点击查看") + name;
    ChatSharePreviewCardContent content;
    content.footer = QStringLiteral("MaroVane · ") + name;
    if (metadata) {
        if (metadata->restricted) {
            content.title = QStringLiteral("这是一条受限分享");
            content.subtitle = QStringLiteral("点击查看访问权限");
        } else {
            content.title = metadata->title.isEmpty() ? brandTitle : metadata->title;
            content.subtitle = metadata->summary.isEmpty() ? viewLabel : metadata->summary;
        }
        content.thumbnailUrl = metadata->imageUrl;
        return content;
    }
    if (isPublic) {
        const SharePresentation &presentation = *preview->presentation;
        if (!Text::isBlank(presentation.title))
            content.title = presentation.title;
        else if (!Text::isBlank(presentation.summary))
            content.title = presentation.summary;
        else
            content.title = brandTitle;
        // With a blank title and the summary "abc", title and subtitle both read "abc".
        content.subtitle
            = !Text::isBlank(presentation.summary) ? presentation.summary : QStringLiteral("点击查看详细内容");
        content.thumbnailUrl = shareThumbnail(presentation, type);
    } else if (preview && preview->state == ChatSharePreviewState::Restricted) {
        content.title = QStringLiteral("这是一条受限分享");
        content.subtitle = QStringLiteral("打开链接查看访问权限");
    } else if (preview) {
        // Also reached by a public preview without a presentation, since isPublic needs both.
        content.title = QStringLiteral("内容暂不可用");
        content.subtitle = QStringLiteral("链接可能已失效，仍可尝试打开");
    } else {
        content.title = brandTitle;
        content.subtitle = fetched.loading ? QStringLiteral("正在获取内容摘要…") : viewLabel;
    }
    return content;
}
