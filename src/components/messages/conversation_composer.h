#pragma once

#include "components/messages/desktop_attachment_draft.h"
#include "models/im/im_binary_source.h"
#include "models/im/im_message.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ConversationComposerAttachments;
class ConversationComposerInput;
class ConversationComposerReplyBar;
class ConversationEmojiPanel;
class ConversationMentionController;
class ConversationComposerMedia;
class ImMediaDraft;
class NuvoPopupMenuButton;
class NuvoSpinner;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

enum class ImComposerPanel { none, emoji, attachments };
enum class ImComposerMode { text };
enum class ImVoicePhase { idle, checkingPermission, starting, recording, cancelArmed, stopping, sending };

// The input area at the bottom of a conversation: staged attachment, reply bar, the text field with its
// emoji button, the send button (or the attachment menu while the field is empty) and the panel slot. It
// owns no conversation state: the page sets the flags below on every change and reacts to the signals; the
// page's send reads and clears the controller. Enter sends, Shift+Enter breaks the line, Esc removes the
// staged attachment or closes the panel. A single file dropped onto it is staged like a picked one. This
// build offers no control that starts a voice recording.
class ConversationComposer final : public QWidget {
    Q_OBJECT

public:
    // The page's media send: true when it took the draft (and with it the source's release).
    using SubmitMedia = std::function<bool(const ImMediaDraft &draft)>;
    // The name shown for a person: the chat user id and the name to fall back on.
    using NameResolver = std::function<QString(const QString &imUserId, const QString &fallback)>;

    // The page's media picks pictures and files and holds the voice recorder (ConversationComposerMedia::platform()
    // for the platform's own); the composer keeps it while it lives. None offers no picking.
    ConversationComposer(ConversationMentionController *controller, std::shared_ptr<ConversationComposerMedia> media,
        QWidget *parent = nullptr);
    ~ConversationComposer() override;

    // The page's inputs.
    void setInputEnabled(bool enabled);
    void setSending(bool sending);
    void setHasText(bool hasText);
    void setImagesEnabled(bool enabled);
    void setFilesEnabled(bool enabled);
    void setReplyTo(const std::optional<ImMessage> &message);
    void setSubmitMediaHandler(SubmitMedia handler);
    void setNameResolver(NameResolver resolver);
    // The page asks the composer to close its panel (the user clicked the message list).
    void dismissInput();

    [[nodiscard]] ImComposerPanel panel() const { return m_panel; }
    [[nodiscard]] const std::optional<DesktopAttachmentDraft> &stagedAttachment() const;
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool voiceBusy() const { return m_voicePhase != ImVoicePhase::idle; }
    [[nodiscard]] int panelSlotHeight() const;
    [[nodiscard]] ConversationComposerInput *input() const { return m_input; }
    [[nodiscard]] ConversationEmojiPanel *emojiPanel() const { return m_emojiPanel; }

    // The emoji button, the emoji panel's cells (an emoji) and its delete button (none).
    void toggleEmojiPanel();
    void editEmoji(const std::optional<QString> &emoji);
    void showKeyboard();
    // The attachment flows; each ends in a staged draft or one message.
    QCoro::Task<void> pickImage(ImImagePickSource source);
    QCoro::Task<void> pickFile();
    // A drop of the given local files; ignored while disabled or sending.
    void handleDesktopDrop(const QList<QUrl> &urls);
    void sendDesktopAttachment();
    QCoro::Task<void> discardDesktopAttachment();
    // Cancels a busy voice recording (never started in this build).
    QCoro::Task<void> cancelVoice();

Q_SIGNALS:
    // The user sends the text typed (the controller's text at that moment).
    void sendRequested(const QString &text);
    void messageRequested(const QString &text);
    void cancelReplyRequested();
    void voiceRecordingChanged(bool recording);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildInputRow();
    void buildAttachmentMenu();
    [[nodiscard]] QWidget *buildAttachmentPanel();
    void selectDesktopAttachment(int action);
    bool handleDesktopKey(QKeyEvent *event);
    void watchKeys(QWidget *root);
    void showPanel(ImComposerPanel panel);
    void cancelPendingPanelTransition();
    void handleWindowMetricsChanged();
    void handleWentToBackground();
    void refresh();
    [[nodiscard]] int computedPanelHeight() const;
    [[nodiscard]] bool canEdit() const { return m_enabled && !m_sending && !voiceBusy(); }

    QPointer<ConversationMentionController> m_controller;
    std::shared_ptr<ConversationComposerMedia> m_media;

    bool m_enabled = true;
    bool m_sending = false;
    bool m_hasText = false;
    bool m_imagesEnabled = true;
    bool m_filesEnabled = true;
    std::optional<ImMessage> m_replyTo;

    ImComposerMode m_mode = ImComposerMode::text;
    ImComposerPanel m_panel = ImComposerPanel::none;
    std::optional<ImComposerPanel> m_pendingPanel;
    qreal m_lastKeyboardHeight = 0;
    qreal m_reservedHeight = 0;
    bool m_awaitingKeyboard = false;
    QTimer *m_keyboardTimer = nullptr;
    ImVoicePhase m_voicePhase = ImVoicePhase::idle;
    int m_voiceGeneration = 0;
    bool m_dragging = false;

    QLabel *m_voiceStrip = nullptr;
    QWidget *m_previewHost = nullptr;
    ConversationComposerAttachments *m_attachments = nullptr;
    ConversationComposerReplyBar *m_replyBar = nullptr;
    QWidget *m_inputFrame = nullptr;
    ConversationComposerInput *m_input = nullptr;
    QToolButton *m_emojiButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    NuvoSpinner *m_sendSpinner = nullptr;
    NuvoPopupMenuButton *m_attachButton = nullptr;
    QWidget *m_panelSlot = nullptr;
    ConversationEmojiPanel *m_emojiPanel = nullptr;
    QWidget *m_attachmentPanel = nullptr;
    QLabel *m_dropOverlay = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
