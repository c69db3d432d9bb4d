/*
 * Runs one preview holder per key for the rows on screen and passes its state on as signals.
 * setShown() sends web addresses and share tokens through the same follow() template, which first
 * lets go of keys that left the screen, then creates or resumes holders for those shown. The model
 * is the record of what has arrived: it decides which keys need no request and which states are
 * news. Web and share keys differ in release: only a share card has a loading state to take back.
 */
#include "components/messages/message_timeline_link_previews.h"

#include "components/messages/message_timeline_model.h"
#include "models/chat/chat_share_reference.h"

#include <utility>

namespace {

// A share card's fetched preview is kept once it settled with a preview.
bool shareArrived(const ChatSharePreviewFetch &fetched)
{
    // A fetch that is loading again while it still carries an older preview does not count as
    // arrived, nor does one that ended without a preview; such a key is asked for again when it is
    // next shown.
    return !fetched.loading && fetched.preview.has_value();
}

} // namespace

MessageTimelineLinkPreviews::MessageTimelineLinkPreviews(MessageTimelineModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

MessageTimelineLinkPreviews::~MessageTimelineLinkPreviews() = default;

void MessageTimelineLinkPreviews::setSource(std::optional<ChatLinkPreviewSource> source)
{
    m_web.clear();
    // Runs after the web holders are dropped without a signal, because share cards may be showing
    // a loading state that has to be withdrawn.
    dropShares();
    m_source = std::move(source);
}

template<class Holder, class Make, class Arrived, class Announce>
void MessageTimelineLinkPreviews::follow(
    Entries<Holder> &entries, const QHash<QString, Shown> &shown, Make make, Arrived arrived, Announce announce)
{
    // Off screen: the request goes; a holder whose preview never arrived is dropped with it.
    for (auto it = entries.begin(); it != entries.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        // Watching stops even for an arrived preview; its holder stays in the hash, but the second
        // pass skips the key from then on.
        it->holder->setWatching(false);
        if (arrived(it.key())) {
            ++it;
            continue;
        }
        // Key and identities are copied first, as erase() destroys the entry they live in, and the
        // announcement still needs both.
        const QString key = it.key();
        const QSet<QString> identities = it->identities;
        it = entries.erase(it);
        announce(key, nullptr, identities);
    }
    // Checked after the first pass, so holders are let go even without a source; past this point
    // the make callbacks can dereference m_source.
    if (!m_source || !m_model)
        return;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const QString key = it.key();
        if (arrived(key))
            continue;
        auto entry = entries.find(key);
        if (entry == entries.end()) {
            entry = entries.insert(key, Entry<Holder> { make(key, it->link), {} });
            Holder *holder = entry->holder.get();
            // The entry is looked up by key at each signal, since it may have been erased by then
            // and its identities may have grown since the connection was made. The captured hash
            // is a member of this object, which is also the connection's context.
            connect(holder, &Holder::stateChanged, this, [&entries, key, announce] {
                const auto found = entries.constFind(key);
                if (found != entries.cend())
                    announce(key, found->holder.get(), found->identities);
            });
        }
        // Identities only accumulate while the entry lives: if row A scrolls away and row B shows
        // the same key, both are measured again when the preview arrives.
        entry->identities |= it->identities;
        entry->holder->setWatching(true);
        // A holder that is loading from the start says so only here; nothing is announced twice.
        announce(key, entry->holder.get(), entry->identities);
    }
}

void MessageTimelineLinkPreviews::setShown(const QHash<QString, Shown> &web, const QHash<QString, Shown> &shares)
{
    follow(
        m_web, web, [this](const QString &, const ChatMessageLink &link) { return m_source->webPreview(link); },
        [this](const QString &urlText) { return m_model && m_model->webPreview(urlText); },
        [this](const QString &urlText, const WebPagePreviewViewModel *holder, const QSet<QString> &identities) {
            // A web card shows nothing until its preview arrived: a holder let go leaves nothing to forget.
            if (holder && m_model && holder->state() != m_model->webPreview(urlText))
                Q_EMIT previewChanged(urlText, holder->state(), identities);
        });
    follow(
        m_shares, shares,
        [this](const QString &token, const ChatMessageLink &link) {
            return m_source->sharePreview(ChatShareReference { link, token });
        },
        [this](const QString &token) { return m_model && shareArrived(m_model->shareFetch(token)); },
        [this](const QString &token, const ChatSharePreviewViewModel *holder, const QSet<QString> &identities) {
            announceShare(token, holder ? holder->state() : ChatSharePreviewFetch {}, identities);
        });
}

void MessageTimelineLinkPreviews::announceShare(
    const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities)
{
    // The model answers a default fetch for an unknown token, so withdrawing a card that never
    // changed emits nothing.
    if (m_model && m_model->shareFetch(token) != fetched)
        Q_EMIT sharePreviewChanged(token, fetched, identities);
}

void MessageTimelineLinkPreviews::dropShares()
{
    // Holders let go before their answer leave the cards as they were before they asked.
    const Entries<ChatSharePreviewViewModel> shares = std::exchange(m_shares, {});
    // The member hash is already empty here, so a slot that reacts to the signal finds no share
    // holder being watched.
    for (auto it = shares.cbegin(); it != shares.cend(); ++it) {
        if (!m_model || !shareArrived(m_model->shareFetch(it.key())))
            announceShare(it.key(), {}, it->identities);
    }
}

bool MessageTimelineLinkPreviews::isWatching(const QString &urlText) const
{
    const auto found = m_web.constFind(urlText);
    return found != m_web.cend() && found->holder->isWatching();
}

bool MessageTimelineLinkPreviews::isWatchingShare(const QString &token) const
{
    const auto found = m_shares.constFind(token);
    return found != m_shares.cend() && found->holder->isWatching();
}
