/*
 * Shows the preview of one web address while watching is switched on. setWatching opens or closes
 * a single subscription to the provider for the address, and each value it delivers becomes the
 * state: the preview, or nothing.
 */
#include "viewmodels/messages/web_page_preview_view_model.h"

#include "providers/provider_container.h"
#include "services/chat/web_page_preview.h"

#include <QPointer>

WebPagePreviewViewModel::WebPagePreviewViewModel(ProviderContainer &container, QString urlText)
    : ScreenStateHolder<std::optional<WebPagePreview>>(std::nullopt)
    , m_container(container)
    , m_urlText(std::move(urlText))
{
}

WebPagePreviewViewModel::~WebPagePreviewViewModel() = default;

void WebPagePreviewViewModel::setWatching(bool watching)
{
    if (!watching) {
        m_subscription.close();
        return;
    }
    if (m_subscription.isOpen())
        return;
    // The callback checks a guarded pointer, so a value delivered after the view model was
    // destroyed is dropped.
    const QPointer<WebPagePreviewViewModel> self(this);
    m_subscription = m_container.listen(
        webPagePreviewProvider(m_urlText),
        [self](const AsyncValue<std::optional<WebPagePreview>> &value) {
            if (!self)
                return;
            // Loading (also a reload) and failure show nothing, like a page without a preview.
            self->setState(value.isLoading() || value.hasError() ? std::nullopt : value.valueOr(std::nullopt));
        },
        true);
}
