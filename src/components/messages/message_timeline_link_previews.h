#pragma once

#include "utils/chat_message_links.h"
#include "viewmodels/messages/chat_link_preview_source.h"
#include "viewmodels/messages/web_page_preview_view_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class MessageTimelineModel;

// The web page previews that the timeline's rows on screen ask for: one holder per address, watched while a row
// showing the address is on screen and let go (its request cancelled) when none is. What arrives is announced
// for the model (which measures the rows that showed the address again); an arrived preview stays there, so a row
// keeps its height when it scrolls away and back and is not asked for again.
class MessageTimelineLinkPreviews final : public QObject {
    Q_OBJECT

public:
    // An address on screen: its link and the identities of the rows that show it.
    struct Shown final {
        ChatMessageLink link;
        QSet<QString> identities;
    };

    explicit MessageTimelineLinkPreviews(MessageTimelineModel *model, QObject *parent = nullptr);
    ~MessageTimelineLinkPreviews() override;

    // Without a source no preview is asked for.
    void setSource(std::optional<ChatLinkPreviewSource> source);
    // The addresses on screen now, by their fully encoded text.
    void setShown(const QHash<QString, Shown> &shown);
    // Whether the preview of the address is being asked for now.
    [[nodiscard]] bool isWatching(const QString &urlText) const;

Q_SIGNALS:
    // The preview of the address changed (none: it is loading or there is none); identities: the rows showing it.
    void previewChanged(const QString &urlText, const std::optional<WebPagePreview> &preview, const QSet<QString> &identities);

private:
    struct Entry {
        std::shared_ptr<WebPagePreviewViewModel> holder;
        QSet<QString> identities;
    };

    QPointer<MessageTimelineModel> m_model;
    std::optional<ChatLinkPreviewSource> m_source;
    QHash<QString, Entry> m_entries;
};
