#pragma once

#include <memory>

class ChatSharePreviewViewModel;
class ProviderContainer;
class WebPagePreviewViewModel;
struct ChatMessageLink;
struct ChatShareReference;

// What the preview under a chat message needs of the session: the holder of the share card's fetched preview or
// of the web page card's preview, made for the message's link.
class ChatLinkPreviewSource final {
public:
    // The container must outlive the source and the holders it makes.
    explicit ChatLinkPreviewSource(ProviderContainer &container);

    [[nodiscard]] std::shared_ptr<ChatSharePreviewViewModel> sharePreview(const ChatShareReference &reference) const;
    [[nodiscard]] std::shared_ptr<WebPagePreviewViewModel> webPreview(const ChatMessageLink &link) const;

private:
    ProviderContainer *m_container;
};
