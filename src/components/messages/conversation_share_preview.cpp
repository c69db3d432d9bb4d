/*
 * Builds the one card a text message may carry for its link. The choice is made first, in the
 * initializer list, and the constructor then creates a share card, a web page card or nothing from
 * it. The preview source supplies the card's holder, and the card's signals are passed on as
 * linkOpened and linkContextMenuRequested, so an owner listens to one pair of signals whichever
 * card is inside.
 */
#include "components/messages/conversation_share_preview.h"

#include "components/messages/chat_preview_style.h"
#include "components/messages/chat_share_preview_card.h"
#include "components/messages/conversation_web_preview.h"
#include "config/app_config.h"
#include "models/im/im_message.h"
#include "models/chat/chat_link_policy.h"

#include <QVBoxLayout>

ConversationSharePreview::ConversationSharePreview(const ChatLinkPreviewSource &previews, const ImMessage &message,
    QColor accentColor, QString siteOrigin, bool hasTextAbove, QWidget *parent)
    : QWidget(parent)
    , m_choice(ConversationPreviewChoice::of(message, siteOrigin))
{
    setObjectName(QStringLiteral("conversation-share-preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_choice.share) {
        // Without a site origin the policy comes from the app's configuration; a given origin
        // makes a policy of its own, with an empty second argument.
        const ChatLinkPolicy policy
            = siteOrigin.isEmpty() ? ChatLinkPolicy::fromConfig(AppConfig::current()) : ChatLinkPolicy(siteOrigin, {});
        std::optional<ImContentShare> share = policy.contentShare(message, m_choice.share->link);
        m_shareCard = new ChatSharePreviewCard(
            previews.sharePreview(*m_choice.share), *m_choice.share, std::move(share), message.isMine, this);
        m_shareCard->setObjectName(QStringLiteral("share_preview_") + message.id);
        // The share card gets its gap from this layout. The web card counts gapAbove in its own
        // height, so a margin for it here would double the gap.
        if (hasTextAbove)
            layout->setContentsMargins(0, ChatPreviewStyle::forBubble(message.isMine).gapAbove, 0, 0);
        layout->addWidget(m_shareCard);
        // The share card's signals carry no link, so both lambdas keep a copy. The web card sends
        // its link itself and is connected directly.
        const ChatMessageLink link = m_choice.share->link;
        connect(m_shareCard, &ChatSharePreviewCard::tapped, this, [this, link] { Q_EMIT linkOpened(link); });
        connect(m_shareCard, &ChatSharePreviewCard::contextMenuRequested, this,
            [this, link](QPoint at) { Q_EMIT linkContextMenuRequested(link, at); });
    } else if (m_choice.web) {
        m_webPreview = new ConversationWebPreview(
            previews.webPreview(*m_choice.web), *m_choice.web, message.isMine, accentColor, this);
        m_webPreview->setObjectName(QStringLiteral("web_preview_") + message.id);
        layout->addWidget(m_webPreview);
        connect(m_webPreview, &ConversationWebPreview::opened, this, &ConversationSharePreview::linkOpened);
        connect(m_webPreview, &ConversationWebPreview::actionsRequested, this,
            &ConversationSharePreview::linkContextMenuRequested);
    }
    // With neither card the widget is pinned to zero height and adds no space below the text.
    if (m_choice.isEmpty())
        setFixedHeight(0);
}
