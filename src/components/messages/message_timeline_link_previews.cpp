#include "components/messages/message_timeline_link_previews.h"

#include "components/messages/message_timeline_model.h"

MessageTimelineLinkPreviews::MessageTimelineLinkPreviews(MessageTimelineModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

MessageTimelineLinkPreviews::~MessageTimelineLinkPreviews() = default;

void MessageTimelineLinkPreviews::setSource(std::optional<ChatLinkPreviewSource> source)
{
    m_entries.clear();
    m_source = std::move(source);
}

void MessageTimelineLinkPreviews::setShown(const QHash<QString, Shown> &shown)
{
    // Off screen: the request goes; a holder whose preview never arrived is dropped with it.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        it->holder->setWatching(false);
        it = m_model && m_model->webPreview(it.key()) ? std::next(it) : m_entries.erase(it);
    }
    if (!m_source || !m_model)
        return;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const QString urlText = it.key();
        if (m_model->webPreview(urlText))
            continue;
        auto entry = m_entries.find(urlText);
        if (entry == m_entries.end()) {
            entry = m_entries.insert(urlText, Entry { m_source->webPreview(it->link), {} });
            WebPagePreviewViewModel *holder = entry->holder.get();
            connect(holder, &WebPagePreviewViewModel::stateChanged, this, [this, urlText] {
                const auto found = m_entries.constFind(urlText);
                if (found != m_entries.cend())
                    Q_EMIT previewChanged(urlText, found->holder->state(), found->identities);
            });
        }
        entry->identities |= it->identities;
        entry->holder->setWatching(true);
    }
}

bool MessageTimelineLinkPreviews::isWatching(const QString &urlText) const
{
    const auto found = m_entries.constFind(urlText);
    return found != m_entries.cend() && found->holder->isWatching();
}
