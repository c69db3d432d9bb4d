/*
 * Keeps one view of a booking's message thread in step with four sources: the booking, the shown
 * messages page, the shared command runner and the session. Their subscriptions all lead to
 * recompute(), which reads the sources again into a copy of the state, so the composer text, the
 * cursor and the sending flag survive. The cursor in the state picks the messages page, so it has
 * to be set before listenMessages() subscribes. send() checks the booking, posts through the
 * runner, then returns to the latest page and has the messages read again.
 */
#include "viewmodels/companion/companion_messages_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/shown_page_store.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QPointer>

namespace {

// The page's messages as rows, oldest first.
std::shared_ptr<PagedStore> companionThreadRows(const CompanionPage<CompanionMessage> &page)
{
    // The page is walked from its end, so items [c, b, a] become rows a, b, c. The index is
    // signed: an empty page starts at -1 and gives no rows.
    QList<PagedItem> rows;
    for (qsizetype i = page.items.size() - 1; i >= 0; --i) {
        const CompanionMessage &message = page.items.at(i);
        rows.append(PagedItem { message.id, QVariant::fromValue(message) });
    }
    return shownPageStore(std::move(rows));
}

bool messagesBookingAllows(const AsyncValue<CompanionBooking> &booking)
{
    // A value kept from an earlier read is not enough: while the booking reloads, or after its
    // refresh failed, sending stays off.
    return !booking.isLoading() && !booking.hasError() && booking.hasValue()
        && booking.value().can(QStringLiteral("messages"));
}

} // namespace

bool CompanionMessagesView::canSend() const
{
    return messagesBookingAllows(booking);
}

QString CompanionMessagesView::sendBlockedReason() const
{
    if (canSend())
        return {};
    // Loading is tested before the error, so a retry in progress reads as checking and not as
    // failed; what remains after both is a booking without the permission.
    if (booking.isLoading())
        return CompanionMessagesState::kLoadingReason;
    if (booking.hasError())
        return CompanionMessagesState::kErrorReason;
    return CompanionMessagesState::kNotAllowedReason;
}

CompanionMessagesState::CompanionMessagesState(ProviderContainer &container, QString bookingId)
    : ScreenStateHolder(CompanionMessagesView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
{
    // The id goes into the state first because the subscriptions below build their provider keys
    // from state().
    CompanionMessagesView view;
    view.bookingId = std::move(bookingId);
    setState(view);
    m_booking = m_container.listen(companionBookingProvider(state().bookingId),
        [this](const AsyncValue<CompanionBooking> &) { recompute(); });
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    m_session = m_container.listen(sessionStoreProvider, [this](const SessionState &) { recompute(); });
    listenMessages();
    recompute();
}

CompanionMessagesState::~CompanionMessagesState() = default;

void CompanionMessagesState::listenMessages()
{
    // The page left is released: its entry goes when nobody watches it, so coming back reads it again.
    m_messages = m_container.listen(companionMessagesProvider({ state().viewedCursor, state().bookingId }),
        [this](const AsyncValue<CompanionPage<CompanionMessage>> &) { recompute(); });
}

void CompanionMessagesState::recompute()
{
    CompanionMessagesView view = state();
    view.booking = m_container.read(companionBookingProvider(view.bookingId));
    view.messages = m_container.read(companionMessagesProvider({ view.viewedCursor, view.bookingId }));
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // A running command hides the failure left by the one before it.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    view.userId = m_container.read(sessionStoreProvider).userId.value_or(QString());
    const bool pageShown = !view.messages.isLoading() && !view.messages.hasError() && view.messages.hasValue();
    // The rows are compared with the old state and replaced before setState(), so whoever reacts
    // to the new view already finds the matching store. A change of user alone also makes new
    // rows, since isMine() depends on the user id. While a page loads or has failed, the former
    // rows stay.
    if (pageShown && (!m_threadRows || !(view.messages == state().messages) || view.userId != state().userId))
        m_threadRows = companionThreadRows(view.messages.value());
    setState(view);
}

void CompanionMessagesState::setComposer(const QString &text)
{
    if (state().composer == text)
        return;
    CompanionMessagesView view = state();
    view.composer = text;
    setState(view);
}

void CompanionMessagesState::showPage(std::optional<QString> cursor)
{
    if (state().viewedCursor == cursor)
        return;
    CompanionMessagesView view = state();
    view.viewedCursor = std::move(cursor);
    // Storing the cursor comes before listenMessages(), which would otherwise subscribe to the
    // page being left.
    setState(view);
    listenMessages();
    recompute();
}

QCoro::Task<bool> CompanionMessagesState::send()
{
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    // Nothing is awaited between this check and setting the sending flag, so a second call made
    // meanwhile returns false. A command started elsewhere on the same runner blocks the send too.
    if (state().sending || commands->isRunning())
        co_return false;
    // The booking as it is now: a reload started since the last rebuild stops the send.
    if (!messagesBookingAllows(m_container.read(companionBookingProvider(state().bookingId))))
        co_return false;
    const QString text = Text::trim(state().composer);
    if (text.isEmpty())
        co_return false;
    // The holder can be destroyed while the command runs; after the await it is reached only
    // through this pointer.
    QPointer<CompanionMessagesState> self(this);
    const QString bookingId = state().bookingId;
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    CompanionMessagesView view = state();
    view.sending = true;
    setState(view);

    const Json payload { { "text", JsonRead::toStd(text) } };
    CompanionCommands::Action<bool> post = [repository, bookingId, text](QString key) -> QCoro::Task<bool> {
        auto posting = repository->sendMessage(bookingId, text, std::move(key));
        co_await std::move(posting);
        co_return true;
    };
    auto executing = commands->execute<bool>(QStringLiteral("message-") + bookingId, payload, std::move(post));
    const std::optional<bool> sent = co_await std::move(executing);
    if (!self)
        co_return sent.value_or(false);
    CompanionMessagesView after = self->state();
    after.sending = false;
    const bool done = sent.value_or(false);
    if (done) {
        // Typing may go on during the send. With "hi" sent, a composer now holding " hi " is
        // cleared, while "hi there" stays as the next draft.
        if (Text::trim(after.composer) == text)
            after.composer.clear();
        after.viewedCursor = std::nullopt;
    }
    self->setState(after);
    if (done) {
        // The state already points at the latest page, so this subscribes to it; the invalidation
        // without a key then covers the older pages as well.
        self->listenMessages();
        self->m_container.invalidate(companionMessagesProvider);
    }
    self->recompute();
    co_return done;
}

QCoro::Task<void> CompanionMessagesState::refresh()
{
    const CompanionMessagesKey key { state().viewedCursor, state().bookingId };
    m_container.invalidate(companionMessagesProvider(key));
    m_container.invalidate(companionBookingProvider(key.bookingId));
    // Both reads are requested before the first await, so neither waits for the other to finish.
    // Their exceptions are swallowed because the subscriptions carry a failure into the view.
    // After the first await no member is touched, so the holder may go away meanwhile.
    auto messages = m_container.future(companionMessagesProvider(key));
    auto booking = m_container.future(companionBookingProvider(key.bookingId));
    try {
        (void)co_await std::move(messages);
    } catch (...) {
    }
    try {
        (void)co_await std::move(booking);
    } catch (...) {
    }
}

void CompanionMessagesState::retryBooking()
{
    m_container.invalidate(companionBookingProvider(state().bookingId));
}

void CompanionMessagesState::retryMessages()
{
    m_container.invalidate(companionMessagesProvider({ state().viewedCursor, state().bookingId }));
}

void CompanionMessagesState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
