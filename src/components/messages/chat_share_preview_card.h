#pragma once

#include "components/messages/chat_preview_style.h"
#include "components/messages/chat_share_preview_card_content.h"

#include <QWidget>

#include <memory>
#include <optional>

class ChatSharePreviewViewModel;
class NuvoThumbnailImage;

// The share card under a message that carries a share link. Its content comes from the message's share
// metadata, or from its holder's preview fetched for the token, watched while the card is shown. Click taps; right click, the
// context-menu key and Shift+F10 (at the card's centre) ask for the context menu. Focusable as one tappable area.
class ChatSharePreviewCard final : public QWidget {
    Q_OBJECT

public:
    // preview: the holder of the token's fetched preview; none for a card that never fetches.
    ChatSharePreviewCard(std::shared_ptr<ChatSharePreviewViewModel> preview, ChatShareReference reference,
        std::optional<ImContentShare> share, bool mine, QWidget *parent = nullptr);
    ~ChatSharePreviewCard() override;

    [[nodiscard]] const ChatSharePreviewCardContent &content() const { return m_content; }
    [[nodiscard]] const ChatShareReference &reference() const { return m_reference; }

    // The card's height at a width (the gap above not included), and its drawing without the thumbnail, for
    // delegates that paint it themselves.
    [[nodiscard]] static int cardHeight(const ChatSharePreviewCardContent &content, const ChatPreviewStyle &style);
    static void paintCard(QPainter &painter, const QRect &rect, const ChatSharePreviewCardContent &content,
        const ChatPreviewStyle &style, bool highlighted);
    // Where the thumbnail sits on a card drawn in rect.
    [[nodiscard]] static QRect thumbnailRect(const QRect &rect, const ChatPreviewStyle &style);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();
    void contextMenuRequested(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void watch();
    void setFetched(ChatSharePreviewCardContent::Fetched fetched);
    void placeThumbnail();

    std::shared_ptr<ChatSharePreviewViewModel> m_preview;
    ChatShareReference m_reference;
    std::optional<ImContentShare> m_share;
    ChatPreviewStyle m_style;
    ChatSharePreviewCardContent::Fetched m_fetched;
    ChatSharePreviewCardContent m_content;
    NuvoThumbnailImage *m_thumbnail = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
};
