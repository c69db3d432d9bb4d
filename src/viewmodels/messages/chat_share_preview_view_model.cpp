/*
 * Feeds a share card from the preview provider for its token. setWatching() opens or closes the
 * subscription, and each value that arrives replaces the state.
 */
#include "viewmodels/messages/chat_share_preview_view_model.h"

#include "providers/provider_container.h"
#include "services/chat/chat_share_preview.h"

#include <QPointer>

ChatSharePreviewViewModel::ChatSharePreviewViewModel(ProviderContainer &container, QString token)
    : ScreenStateHolder<ChatSharePreviewFetch>(ChatSharePreviewFetch { true, std::nullopt })
    , m_container(container)
    , m_token(std::move(token))
{
}

ChatSharePreviewViewModel::~ChatSharePreviewViewModel() = default;

void ChatSharePreviewViewModel::setWatching(bool watching)
{
    if (!watching) {
        // Closing leaves the state as it is, so the last preview stays until a new value arrives.
        m_subscription.close();
        return;
    }
    // A repeated true keeps the running subscription instead of replacing it.
    if (m_subscription.isOpen())
        return;
    const QPointer<ChatSharePreviewViewModel> self(this);
    m_subscription = m_container.listen(
        chatSharePreviewProvider(m_token),
        [self](const AsyncValue<std::optional<ChatSharePreview>> &value) {
            if (!self)
                return;
            ChatSharePreviewFetch fetched;
            fetched.loading = value.isLoading();
            // A failed fetch leaves preview empty with loading false, the same state as an answer
            // without a preview.
            if (!value.isLoading() && !value.hasError())
                fetched.preview = value.valueOr(std::nullopt);
            self->setState(std::move(fetched));
        },
        true);
}
