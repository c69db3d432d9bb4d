/*
 * Makes the view models behind the preview cards of a chat message; each call returns a new one,
 * so sharing is up to the caller.
 */
#include "viewmodels/messages/chat_link_preview_source.h"

#include "models/chat/chat_share_reference.h"
#include "utils/chat_message_links.h"
#include "viewmodels/messages/chat_share_preview_view_model.h"
#include "viewmodels/messages/web_page_preview_view_model.h"

ChatLinkPreviewSource::ChatLinkPreviewSource(ProviderContainer &container)
    : m_container(&container)
{
}

std::shared_ptr<ChatSharePreviewViewModel> ChatLinkPreviewSource::sharePreview(
    const ChatShareReference &reference) const
{
    return std::make_shared<ChatSharePreviewViewModel>(*m_container, reference.token);
}

std::shared_ptr<WebPagePreviewViewModel> ChatLinkPreviewSource::webPreview(const ChatMessageLink &link) const
{
    // Fully encoded, so special characters in the address stay escaped: a space is passed on as
    // %20.
    return std::make_shared<WebPagePreviewViewModel>(*m_container, link.uri.toString(QUrl::FullyEncoded));
}
