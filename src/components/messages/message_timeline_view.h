#pragma once

#include "components/common/nuvo_list_view.h"
#include "components/messages/message_row_layout.h"
#include "components/messages/message_timeline_input.h"

#include <QPointer>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class C2cReadState;
class Clock;
class ImageLoader;
class MessageDeliveryIndicator;
class MessageTimelineDelegate;
class MessageTimelineImages;
class MessageTimelineLinkFocus;
class MessageTimelineLinkPreviews;
class ChatLinkPreviewSource;
class MessageTimelineModel;
class MessageTimelinePointer;
class NuvoImagePreview;
class QEasingCurve;
class QPropertyAnimation;
class QTimer;
class QVBoxLayout;
struct ChatAttachmentSaveRequest;
struct ChatMessageLink;

// The scrolling timeline of one conversation, oldest at the top, kept at the bottom edge: a history shorter than
// the view sits at the bottom with the free space above it, older messages put in front leave the messages on
// screen where they are, and a change of the view's height keeps the end in view when the reader was within
// 48 px of it. The page hands in its whole state with setInput() and receives the reader's intents as signals;
// the rows are painted by MessageTimelineDelegate, with no widget per message.
class MessageTimelineView final : public NuvoListView {
    Q_OBJECT

public:
    static inline const QString kEmptyText = QStringLiteral("还没有消息，发一条问候吧");
    static inline const QString kDraftFileText = QStringLiteral("附件尚未发送成功");
    static inline const QString kReplyRecalledText = QStringLiteral("原消息已撤回");
    static inline const QString kFileTooltip = QStringLiteral("单击打开，右键可另存为");

    explicit MessageTimelineView(QWidget *parent = nullptr);
    MessageTimelineView(const QTimeZone &zone, Clock &clock, QWidget *parent = nullptr);
    ~MessageTimelineView() override;

    void setInput(MessageTimelineInput input);
    [[nodiscard]] const MessageTimelineInput &input() const;
    [[nodiscard]] MessageTimelineModel *timelineModel() const { return m_model; }
    [[nodiscard]] MessageTimelineDelegate *timelineDelegate() const { return m_delegate; }
    [[nodiscard]] MessageDeliveryIndicator *deliveryIndicator() const { return m_indicator; }
    // Avatars and pictures load through this loader; by default the window's (ImageLoaderScope).
    void setImageLoader(ImageLoader *loader);
    // Saves a previewed picture where the user picks (saveChatAttachment with the page's context); without
    // one the preview offers no save action.
    void setImageSaver(std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)> saver);

    // Where the web page cards of links get their previews; without one no card shows. The page hands in the
    // session's.
    void setLinkPreviewSource(const ChatLinkPreviewSource &source);
    [[nodiscard]] MessageTimelineLinkPreviews *linkPreviews() const { return m_linkPreviews; }

    // The link of a message text that has the keyboard focus: the row's identity and the link's index among the
    // text's links; none while no link has it. Tab and Shift+Tab walk the links of the timeline, oldest first,
    // and leave the timeline after the last (before the first); Enter or Space opens the focused link, the
    // context-menu key or Shift+F10 opens its menu.
    [[nodiscard]] std::optional<std::pair<QString, int>> focusedLink() const;

    // The C2C peer's read state: its read time replaces the input's peerReadTime, and the read labels follow
    // its changes. Null detaches; not owned.
    void setPeerReadState(C2cReadState *state);

    // The page's history header (loading spinner or "加载更早消息"), drawn above the oldest message; null
    // removes it. Not owned beyond being parented to the view.
    void setHistoryHeader(QWidget *header);
    [[nodiscard]] QWidget *historyHeader() const { return m_historyHeader; }

    // Pixels between the bottom of the viewport and the end of the list.
    [[nodiscard]] int distanceFromEnd() const;
    // Jumps to the end, or glides there over 180 ms (ease-out).
    void scrollToBottom(bool animated = false);
    // Places the message's row in the middle of the view, gliding over 240 ms (ease-out cubic) when asked;
    // false when the message is not loaded.
    bool scrollToIdentity(const QString &identity, bool animated = false);
    // Glides to a scroll position; a new glide or a jump replaces a running one.
    void animateScrollTo(int value, int durationMs, const QEasingCurve &curve);
    [[nodiscard]] NuvoImagePreview *imagePreview() const;
    // The row under a point of the viewport and which of its areas the point is in.
    [[nodiscard]] MessageRowHitKind hitAt(QPoint viewportPoint, int *row = nullptr) const;

Q_SIGNALS:
    void actionsRequested(const ImMessage &message, QPoint globalPosition);
    void linkActivated(const ImMessage &message, const ChatMessageLink &link);
    void linkContextMenuRequested(const ImMessage &message, const ChatMessageLink &link, QPoint globalPosition);
    // A mention chip: the mentioned user's numeric id (the page ignores 0 and below).
    void mentionActivated(qint64 userId);
    void replyLocateRequested(const ImReplyReference &reply);
    void senderOpened(const ImMessage &message);
    void failureRequested(const ImMessage &message);
    void readMembersRequested(const ImMessage &message);
    void voiceToggled(const ImMessage &message);
    void fileOpened(const ImMessage &message);
    void shareOpened(const ImMessage &message);
    void imageOpened(const ImMessage &message);
    // A short notice for the page's toast.
    void messageShown(const QString &text);
    // The reader started scrolling: the composer closes its panels and gives up the keyboard.
    void inputDismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Anchor {
        QString identity;
        int bottom = 0; // in viewport coordinates
    };

    void build();
    [[nodiscard]] Anchor captureAnchor() const;
    void restoreAnchor(const Anchor &anchor);
    void activate(int row, MessageRowHitKind kind, QPoint viewportPoint);
    void updateAnchorFill();
    void updateSpinnerTimer();
    void openImage(const ImMessage &message);
    [[nodiscard]] const ImMessage *messageAtRow(int row) const;
    // The previews of the links on screen.
    void schedulePreviewUpdate();
    void updateShownPreviews();
    void applyWebPreview(const QString &urlText, const std::optional<WebPagePreview> &preview, const QSet<QString> &identities);
    void applySharePreview(const QString &token, const ChatSharePreviewFetch &fetched, const QSet<QString> &identities);

    MessageTimelineModel *m_model = nullptr;
    MessageTimelineDelegate *m_delegate = nullptr;
    MessageTimelineImages *m_images = nullptr;
    MessageDeliveryIndicator *m_indicator = nullptr;
    MessageTimelineLinkPreviews *m_linkPreviews = nullptr;
    std::unique_ptr<MessageTimelinePointer> m_pointer;
    std::unique_ptr<MessageTimelineLinkFocus> m_linkFocus;
    bool m_previewUpdatePending = false;
    QTimer *m_spinnerTimer = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    int m_spinnerPhase = 0;
    QWidget *m_headerBox = nullptr;
    QVBoxLayout *m_headerLayout = nullptr;
    QPointer<QWidget> m_historyHeader;
    QPointer<C2cReadState> m_peerReadState;
    QPointer<NuvoImagePreview> m_preview; // the last opened; replaced by the next
    int m_fill = 0;
    int m_viewportHeight = 0; // as of the last resize
    bool m_openedAtBottom = false;
    std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)> m_imageSaver;
};
