#pragma once

#include "api/chat/web_page_preview_repository.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <optional>

class ProviderContainer;

// The preview of one web address under a message text, watched only while its card is shown: hidden (scrolled
// away) it lets the request go, shown again it asks anew. Loading, a failure and a page without a preview are
// all nothing.
class WebPagePreviewViewModel final : public ScreenStateHolder<std::optional<WebPagePreview>> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    WebPagePreviewViewModel(ProviderContainer &container, QString urlText);
    ~WebPagePreviewViewModel() override;

    [[nodiscard]] const QString &urlText() const { return m_urlText; }
    [[nodiscard]] bool isWatching() const { return m_subscription.isOpen(); }
    void setWatching(bool watching);

protected:
    // The preview runs no actions of its own.
    void showActionError(const QString &) override { }

private:
    ProviderContainer &m_container;
    const QString m_urlText;
    ProviderSubscription m_subscription;
};
