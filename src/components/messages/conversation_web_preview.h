#pragma once

#include "components/messages/chat_preview_style.h"
#include "utils/chat_message_links.h"
#include "viewmodels/messages/web_page_preview_view_model.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

// The web page card under a message text. Takes no room while the preview loads, fails or is nothing, so a
// failed preview leaves no trace. Has its holder watch the link's preview only while shown: hidden (scrolled
// away) it lets the request go, shown again it asks anew. Click opens; right click and the context-menu key ask
// for actions.
class ConversationWebPreview final : public QWidget {
    Q_OBJECT

public:
    // preview: the holder of the link's preview.
    ConversationWebPreview(std::shared_ptr<WebPagePreviewViewModel> preview, ChatMessageLink link, bool mine,
        QColor accentColor, QWidget *parent = nullptr);
    ~ConversationWebPreview() override;

    [[nodiscard]] const ChatMessageLink &link() const { return m_link; }
    [[nodiscard]] const std::optional<WebPagePreview> &preview() const { return m_preview; }

    // The card's height at a width, the 8-pixel gap above it included; 0 without a preview. For delegates that
    // paint the card themselves.
    [[nodiscard]] static int cardHeight(
        const std::optional<WebPagePreview> &preview, const QString &host, int width, const ChatPreviewStyle &style);
    static void paintCard(QPainter &painter, const QRect &rect, const WebPagePreview &preview, const QString &host,
        const ChatPreviewStyle &style);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void opened(const ChatMessageLink &link);
    void actionsRequested(const ChatMessageLink &link, QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setPreview(std::optional<WebPagePreview> preview);

    std::shared_ptr<WebPagePreviewViewModel> m_model;
    ChatMessageLink m_link;
    ChatPreviewStyle m_style;
    std::optional<WebPagePreview> m_preview;
    bool m_pressed = false;
};
