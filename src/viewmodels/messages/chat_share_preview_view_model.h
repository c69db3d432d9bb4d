#pragma once

#include "api/chat/chat_share_preview_repository.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <optional>

class ProviderContainer;

// The fetched preview as a share card sees it: still loading, or settled with a preview or nothing (a failure
// counts as nothing).
struct ChatSharePreviewFetch final {
    bool loading = false;
    std::optional<ChatSharePreview> preview;

    friend bool operator==(const ChatSharePreviewFetch &, const ChatSharePreviewFetch &) = default;
};

// The preview fetched for one share token, watched only while its card asks for it: a card scrolled away lets
// the request go, shown again it asks anew. Loading until the first answer.
class ChatSharePreviewViewModel final : public ScreenStateHolder<ChatSharePreviewFetch> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    ChatSharePreviewViewModel(ProviderContainer &container, QString token);
    ~ChatSharePreviewViewModel() override;

    [[nodiscard]] const QString &token() const { return m_token; }
    [[nodiscard]] bool isWatching() const { return m_subscription.isOpen(); }
    void setWatching(bool watching);

protected:
    // The card runs no actions of its own.
    void showActionError(const QString &) override { }

private:
    ProviderContainer &m_container;
    const QString m_token;
    ProviderSubscription m_subscription;
};
