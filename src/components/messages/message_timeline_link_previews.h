#pragma once

#include "utils/chat_message_links.h"
#include "viewmodels/messages/chat_link_preview_source.h"
#include "viewmodels/messages/chat_share_preview_view_model.h"
#include "viewmodels/messages/web_page_preview_view_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class MessageTimelineModel;

// The previews that the timeline's rows on screen ask for: the web page cards' previews by address and the share
// cards' fetched previews by share token. One holder per key, watched while a row showing the key is on screen
// and let go (its request cancelled) when none is. What arrives is announced for the model (which measures the
// rows that showed the key again); an arrived preview stays there, so a row keeps its card when it scrolls away
// and back and is not asked for again.
class MessageTimelineLinkPreviews final : public QObject {
    Q_OBJECT

public:
    // A key on screen: its link (for a share card, the share link with its token) and the rows that show it.
    struct Shown final {
        ChatMessageLink link;
        QSet<QString> identities;
    };

    explicit MessageTimelineLinkPreviews(MessageTimelineModel *model, QObject *parent = nullptr);
    ~MessageTimelineLinkPreviews() override;

    // Without a source no preview is asked for.
    void setSource(std::optional<ChatLinkPreviewSource> source);
    // The keys on screen now: web addresses by their fully encoded text, share cards by their token.
    void setShown(const QHash<QString, Shown> &web, const QHash<QString, Shown> &shares);
    // Whether the preview of the address (the token) is being asked for now.
    [[nodiscard]] bool isWatching(const QString &urlText) const;
    [[nodiscard]] bool isWatchingShare(const QString &token) const;

Q_SIGNALS:
    // The preview of the address changed (none: it is loading or there is none); identities: the rows showing it.
    void previewChanged(const QString &urlText, const std::optional<WebPagePreview> &preview, const QSet<QString> &identities);
    // The fetched preview of the share token changed (or was let go before it arrived: not loading, none).
    void sharePreviewChanged(const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities);

private:
    template<class Holder> struct Entry {
        std::shared_ptr<Holder> holder;
        QSet<QString> identities;
    };
    template<class Holder> using Entries = QHash<QString, Entry<Holder>>;

    // One kind's holders follow what is shown: make builds a holder for a key and its link, arrived tells whether the model
    // keeps the key's preview, announce hands a holder's state on.
    template<class Holder, class Make, class Arrived, class Announce>
    void follow(Entries<Holder> &entries, const QHash<QString, Shown> &shown, Make make, Arrived arrived,
        Announce announce);
    void announceShare(const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities);
    void dropShares();

    QPointer<MessageTimelineModel> m_model;
    std::optional<ChatLinkPreviewSource> m_source;
    Entries<WebPagePreviewViewModel> m_web;
    Entries<ChatSharePreviewViewModel> m_shares;
};
