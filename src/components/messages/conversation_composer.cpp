/*
 * Runs the message input area: text field, emoji, send and attachment buttons, reply bar, staged
 * attachment and a slot below for panels. Setters, key presses, drops and child signals change a
 * few state members, and refresh() maps that state onto the widgets, so a change shows once it has
 * run. The text lives in the mention controller and leaves through sendRequested, while picking,
 * staging and sending files is passed to m_attachments. Deferred steps check on resuming that they
 * are still wanted or that the composer still exists.
 */
#include "components/messages/conversation_composer.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_popup_menu_button.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/conversation_composer_attachments.h"
#include "components/messages/conversation_composer_icons.h"
#include "components/messages/conversation_composer_input.h"
#include "components/messages/conversation_composer_reply_bar.h"
#include "components/messages/conversation_composer_style.h"
#include "components/messages/conversation_emoji_panel.h"
#include "constants/theme/nuvo_css.h"
#include "platform/lifecycle/app_foreground.h"
#include "utils/unicode/im_emoji_editing.h"
#include "viewmodels/messages/conversation_composer_media.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Milliseconds counted from the moment showKeyboard() focuses the field; when they run out, the
// awaiting flag and the reserved height are cleared.
constexpr int kComposerKeyboardFallbackMs = 700;

// The order matters: selectDesktopAttachment() takes a value above kDesktopGalleryAction as the
// file action, so a third entry would need its own test there.
enum DesktopAttachmentAction { kDesktopGalleryAction = 0, kDesktopFileAction = 1 };

// An already finished task for the disabled case, so a caller can await it or hand it to
// fireAndForget() just like a real pick.
QCoro::Task<void> noComposerPick()
{
    co_return;
}

} // namespace

// Builds the children in layout order from top to bottom, then the timer and the remaining
// connections. refresh() comes last because it dereferences the input, buttons, spinner, slot and
// m_attachments without null checks; a widget added to it must be built before that call. A null
// media is replaced by none(), since m_media is dereferenced unchecked as well.
ConversationComposer::ConversationComposer(
    ConversationMentionController *controller, std::shared_ptr<ConversationComposerMedia> media, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_media(media ? std::move(media) : ConversationComposerMedia::none())
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    setObjectName(QStringLiteral("conversation_composer"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style.areaPadding);
    layout->setSpacing(style.rowSpacing);

    m_voiceStrip = new NuvoLabel(this);
    m_voiceStrip->setAlignment(Qt::AlignCenter);
    m_voiceStrip->hide();
    layout->addWidget(m_voiceStrip);

    m_previewHost = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(m_previewHost);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_previewHost->hide();
    layout->addWidget(m_previewHost);
    m_attachments
        = new ConversationComposerAttachments(m_media, this, m_previewHost);
    connect(m_attachments, &ConversationComposerAttachments::messageRequested, this,
        &ConversationComposer::messageRequested);
    // A newly staged attachment closes the open panel, and refresh() then gives the panel's height
    // back.
    connect(m_attachments, &ConversationComposerAttachments::attachmentStaged, this, [this] {
        m_panel = ImComposerPanel::none;
        refresh();
    });
    connect(m_attachments, &ConversationComposerAttachments::cleared, this, &ConversationComposer::refresh);
    connect(m_attachments, &ConversationComposerAttachments::previewCreated, this,
        [this](QWidget *preview) { watchKeys(preview); });

    m_replyBar = new ConversationComposerReplyBar(this);
    connect(
        m_replyBar, &ConversationComposerReplyBar::cancelRequested, this, &ConversationComposer::cancelReplyRequested);
    layout->addWidget(m_replyBar);

    // Has to run before the row is added below, where the row is found as the parent of
    // m_inputFrame.
    buildInputRow();
    layout->addWidget(m_inputFrame->parentWidget());

    m_panelSlot = new QWidget(this);
    m_panelSlot->setObjectName(QStringLiteral("im_panel_slot"));
    auto *slotLayout = new QVBoxLayout(m_panelSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_panelSlot->setFixedHeight(0);
    layout->addWidget(m_panelSlot);

    // The overlay covers the composer without being in its layout, so dragEnterEvent() and
    // resizeEvent() set its geometry by hand.
    m_dropOverlay = new NuvoLabel(QStringLiteral("松开以添加文件"), this);
    m_dropOverlay->setAlignment(Qt::AlignCenter);
    m_dropOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropOverlay->setStyleSheet(QStringLiteral("background: %1; border: %2px solid %3; %4")
                                     .arg(nuvoCssColor(style.dropOverlay))
                                     .arg(style.dropBorderWidth)
                                     .arg(nuvoCssColor(style.dropBorder))
                                     .arg(style.dropText.styleSheet()));
    m_dropOverlay->hide();

    m_keyboardTimer = new QTimer(this);
    m_keyboardTimer->setSingleShot(true);
    m_keyboardTimer->setInterval(kComposerKeyboardFallbackMs);
    connect(m_keyboardTimer, &QTimer::timeout, this, [this] {
        m_awaitingKeyboard = false;
        m_reservedHeight = 0;
        refresh();
    });
    connect(&AppForeground::instance(), &AppForeground::wentToBackground, this, &ConversationComposer::handleWentToBackground);
    // A failure counts here just while the user is still recording or about to cancel; in the
    // stopping and sending phases, or when idle, it is ignored.
    connect(m_media.get(), &ConversationComposerMedia::recordingFailed, this, [this] {
        if (m_voicePhase != ImVoicePhase::recording && m_voicePhase != ImVoicePhase::cancelArmed)
            return;
        fireAndForget(cancelVoice());
        Q_EMIT messageRequested(QStringLiteral("录音已中断，请重新录制"));
    });
    // Covers the children that exist by now. Widgets created later, such as the attachment preview
    // and the two panels, are passed to watchKeys() when they are built; otherwise they could
    // consume Escape or Enter before handleDesktopKey() sees it.
    watchKeys(this);
    refresh();
}

ConversationComposer::~ConversationComposer()
{
    cancelPendingPanelTransition();
    ++m_voiceGeneration;
    // Sent whatever the voice phase, so a listener must cope with it when nothing was being
    // recorded.
    Q_EMIT voiceRecordingChanged(false);
    // Whatever is staged is released now, while the composer still exists.
    delete m_attachments;
    m_attachments = nullptr;
}

void ConversationComposer::buildInputRow()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(style.rowSpacing);

    m_inputFrame = new QWidget(row);
    m_inputFrame->setObjectName(QStringLiteral("composer_input_frame"));
    m_inputFrame->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the border and background on the frame; without it the
    // field and the emoji button inside would inherit them.
    m_inputFrame->setStyleSheet(QStringLiteral("#composer_input_frame { background: %1; border: 1px solid %2; "
                                               "border-radius: %3px; }")
                                    .arg(nuvoCssColor(style.inputBackground), nuvoCssColor(style.inputBorder))
                                    .arg(style.inputRadius));
    auto *frameLayout = new QHBoxLayout(m_inputFrame);
    frameLayout->setContentsMargins(style.inputPadding);
    frameLayout->setSpacing(4);
    m_input = new ConversationComposerInput(m_controller, m_inputFrame);
    // With drops refused by the field, a file dragged over it reaches the composer's own drag
    // handlers instead of being inserted as text.
    m_input->setAcceptDrops(false);
    connect(m_input, &ConversationComposerInput::pressedWhileReadOnly, this, &ConversationComposer::showKeyboard);
    frameLayout->addWidget(m_input, 1, Qt::AlignVCenter);

    m_emojiButton = new QToolButton(m_inputFrame);
    m_emojiButton->setObjectName(QStringLiteral("im_emoji_button"));
    m_emojiButton->setAutoRaise(true);
    m_emojiButton->setToolTip(QStringLiteral("表情"));
    m_emojiButton->setAccessibleName(QStringLiteral("表情"));
    m_emojiButton->setIcon(ConversationComposerIcons::icon(ComposerIconShape::Smiley, style.icon, style.iconSize, style.iconDisabled));
    m_emojiButton->setIconSize(QSize(style.iconSize, style.iconSize));
    m_emojiButton->setFixedSize(style.iconButtonSize, style.iconButtonSize);
    connect(m_emojiButton, &QToolButton::clicked, this, &ConversationComposer::toggleEmojiPanel);
    frameLayout->addWidget(m_emojiButton, 0, Qt::AlignBottom);
    rowLayout->addWidget(m_inputFrame, 1);

    m_sendButton = new QPushButton(QStringLiteral("发送"), row);
    m_sendButton->setObjectName(QStringLiteral("im_send_text_button"));
    m_sendButton->setFixedSize(style.sendButton);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; %3 }"
                                               "QPushButton:disabled { background: %4; }")
                                    .arg(nuvoCssColor(style.sendButtonBackground))
                                    .arg(style.sendButtonRadius)
                                    .arg(style.sendButtonLabel.styleSheet(), nuvoCssColor(style.sendButtonDisabled)));
    // The spinner sits in a layout inside the button, centred where the label is, which refresh()
    // empties while sending.
    auto *spinnerLayout = new QHBoxLayout(m_sendButton);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_sendSpinner = new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.sendButtonLabel.color, m_sendButton);
    spinnerLayout->addWidget(m_sendSpinner, 0, Qt::AlignCenter);
    m_sendSpinner->hide();
    connect(m_sendButton, &QPushButton::clicked, this, [this] {
        if (m_hasText && m_enabled && !m_sending && !voiceBusy())
            Q_EMIT sendRequested(m_controller ? m_controller->text() : QString());
    });
    rowLayout->addWidget(m_sendButton, 0, Qt::AlignBottom);
    buildAttachmentMenu();
    rowLayout->addWidget(m_attachButton, 0, Qt::AlignBottom);
}

void ConversationComposer::buildAttachmentMenu()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    m_attachButton = new NuvoPopupMenuButton(m_inputFrame->parentWidget());
    m_attachButton->setObjectName(QStringLiteral("im_desktop_attachment_menu_button"));
    m_attachButton->setToolTip(QStringLiteral("添加附件"));
    m_attachButton->setAccessibleName(QStringLiteral("添加附件"));
    m_attachButton->setIcon(
        ConversationComposerIcons::icon(ComposerIconShape::Plus, style.icon, style.iconSize, style.iconDisabled));
    m_attachButton->setIconSize(QSize(style.iconSize, style.iconSize));
    m_attachButton->setFixedSize(style.attachButtonSize, style.attachButtonSize);
    // Half the size as radius makes the button round; a size of 36 gives 18.
    m_attachButton->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; background: %3; }")
            .arg(style.inputBorder.name(), QString::number(style.attachButtonSize / 2), style.background.name()));
    m_attachButton->setMenuMinimumWidth(style.attachmentMenuWidth);
    m_attachButton->setMenuMaximumWidth(style.attachmentMenuWidth);
    // The menu opens above the button: from its bottom-left corner up by the button, the gap and two rows.
    const QPoint offset = style.attachmentMenuOffset;
    // If the style gave an offset of 0, a button of 40 and rows of 48, y would be 0 - 40 - 96 - 1
    // = -137. The factor 2 stands for the two entries returned by the builder below, so a further
    // entry has to raise it.
    m_attachButton->setMenuOffset(
        QPoint(offset.x(), offset.y() - style.attachButtonSize - 2 * style.attachmentMenuRowHeight - 1));
    // The builder reads the enabled flags when it runs, not when the button is created.
    m_attachButton->setItemBuilder([this] {
        const ConversationComposerStyle &s = ConversationComposerStyle::standard();
        return QList<NuvoPopupMenuButton::Entry> {
            { kDesktopGalleryAction, QStringLiteral("图片"),
                NuvoIcons::icon(NuvoIconShape::Landscape, s.icon, s.iconSize), m_imagesEnabled },
            { kDesktopFileAction, QStringLiteral("文件"),
                ConversationComposerIcons::icon(ComposerIconShape::Document, s.icon, s.iconSize), m_filesEnabled },
        };
    });
    connect(m_attachButton, &NuvoPopupMenuButton::selected, this,
        [this](const QVariant &value) { selectDesktopAttachment(value.toInt()); });
}

void ConversationComposer::selectDesktopAttachment(int action)
{
    if (action > kDesktopGalleryAction)
        fireAndForget(pickFile());
    else
        fireAndForget(pickImage(ImImagePickSource::gallery));
}

// Called by refresh() the first time the attachments panel opens, after which the panel is kept.
// The buttons take the enabled flags of that moment; pickImage() and pickFile() test them again at
// the click.
QWidget *ConversationComposer::buildAttachmentPanel()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    auto *panel = new QWidget(m_panelSlot);
    panel->setObjectName(QStringLiteral("im_attachment_panel"));
    auto *row = new QHBoxLayout(panel);
    row->setSpacing(style.attachmentActionGap);
    const auto addAction = [&](const char *key, const QString &label, const QIcon &icon, bool enabled, auto onClick) {
        auto *button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(key));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setText(label);
        button->setIcon(icon);
        button->setIconSize(QSize(style.attachmentActionSize, style.attachmentActionSize));
        button->setAutoRaise(true);
        button->setEnabled(enabled);
        button->setStyleSheet(style.attachmentActionLabel.styleSheet());
        connect(button, &QToolButton::clicked, this, onClick);
        row->addWidget(button, 1);
    };
    addAction("im_gallery_action", QStringLiteral("照片"),
        NuvoIcons::icon(NuvoIconShape::Landscape, style.icon, style.attachmentActionSize), m_imagesEnabled,
        [this] { fireAndForget(pickImage(ImImagePickSource::gallery)); });
    addAction("im_camera_action", QStringLiteral("拍照"),
        NuvoIcons::icon(NuvoIconShape::Camera, style.icon, style.attachmentActionSize), m_imagesEnabled,
        [this] { fireAndForget(pickImage(ImImagePickSource::camera)); });
    addAction("im_file_action", QStringLiteral("文件"),
        ConversationComposerIcons::icon(ComposerIconShape::Document, style.icon, style.attachmentActionSize),
        m_filesEnabled, [this] { fireAndForget(pickFile()); });
    m_panelSlot->layout()->addWidget(panel);
    watchKeys(panel);
    return panel;
}

QCoro::Task<void> ConversationComposer::pickImage(ImImagePickSource source)
{
    if (!m_imagesEnabled)
        return noComposerPick();
    return m_attachments->pickImage(source);
}

QCoro::Task<void> ConversationComposer::pickFile()
{
    if (!m_filesEnabled)
        return noComposerPick();
    return m_attachments->pickFile();
}

void ConversationComposer::dragEnterEvent(QDragEnterEvent *event)
{
    // Refuses drags without URLs, such as selected text, and any drag while the composer is
    // disabled or sending; ignoring the event leaves it to a parent widget.
    if (!m_enabled || m_sending || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dragging = true;
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->show();
    // Raised on each drag because previews and panels created after the overlay would otherwise
    // lie above it.
    m_dropOverlay->raise();
}

void ConversationComposer::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dragging = false;
    m_dropOverlay->hide();
}

void ConversationComposer::dropEvent(QDropEvent *event)
{
    m_dragging = false;
    m_dropOverlay->hide();
    event->acceptProposedAction();
    handleDesktopDrop(event->mimeData()->urls());
}

void ConversationComposer::handleDesktopDrop(const QList<QUrl> &urls)
{
    // Tested again at the drop, since the composer may have been disabled or begun sending after
    // the drag entered.
    if (!m_enabled || m_sending)
        return;
    m_attachments->handleDrop(urls);
}

QCoro::Task<void> ConversationComposer::discardDesktopAttachment()
{
    return m_attachments->discard();
}

void ConversationComposer::sendDesktopAttachment()
{
    m_attachments->send();
}

// Installs the filter on root and the descendants it has at this moment. Calling it twice for a
// widget does no harm: Qt moves an installed filter to the front instead of adding it again.
void ConversationComposer::watchKeys(QWidget *root)
{
    root->installEventFilter(this);
    for (QWidget *child : root->findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Receives the events of the watched children, of the composer itself and of its window. Returning
// true consumes a key before the widget gets it; the resize and focus cases just react and let the
// event pass on.
bool ConversationComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        handleWindowMetricsChanged();
    // Only keys with the focus inside the composer count; the window is watched for its size alone.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress && widget && (widget == this || isAncestorOf(widget))
        && handleDesktopKey(static_cast<QKeyEvent *>(event)))
        return true;
    // The call is put off to the next event loop turn so that the focus change under way ends
    // first. When showKeyboard() later focuses the field itself, the panel is already closed, so
    // this condition fails and no loop arises.
    if (watched == m_input && event->type() == QEvent::FocusIn && (m_panel != ImComposerPanel::none || m_pendingPanel)) {
        // A click into the field while a panel is open closes the panel and returns to typing.
        QTimer::singleShot(0, this, [this] { showKeyboard(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true for a key that is used up here; false lets it go on to the focused widget.
bool ConversationComposer::handleDesktopKey(QKeyEvent *event)
{
    // A held key sends or discards once, not again with each repeat.
    if (event->isAutoRepeat())
        return false;
    if (event->key() == Qt::Key_Escape) {
        // Escape undoes one thing at a time: with both an attachment staged and a panel open, the
        // first press discards the attachment and a later one closes the panel. It is used up even
        // when there is nothing to undo.
        if (m_attachments->staged())
            fireAndForget(discardDesktopAttachment());
        else if (m_panel != ImComposerPanel::none)
            dismissInput();
        return true;
    }
    if (event->key() == Qt::Key_Return) {
        // Shift+Enter is left to the field, as is Enter when there is no text, the composer is
        // disabled or a message is being sent.
        if (event->modifiers() & Qt::ShiftModifier)
            return false;
        // Enter that confirms an input method's composition belongs to the input method.
        if (m_input->isComposing())
            return false;
        if (m_hasText && m_enabled && !m_sending) {
            Q_EMIT sendRequested(m_controller ? m_controller->text() : QString());
            return true;
        }
    }
    return false;
}

// Disabling also closes the panel and cancels a running recording. Enabling again restores
// neither.
void ConversationComposer::setInputEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        cancelPendingPanelTransition();
        m_panel = ImComposerPanel::none;
        if (voiceBusy())
            fireAndForget(cancelVoice());
    }
    refresh();
}

void ConversationComposer::setSending(bool sending)
{
    m_sending = sending;
    m_attachments->setSending(sending);
    refresh();
}

void ConversationComposer::setHasText(bool hasText)
{
    m_hasText = hasText;
    refresh();
}

void ConversationComposer::setImagesEnabled(bool enabled)
{
    m_imagesEnabled = enabled;
    refresh();
}

void ConversationComposer::setFilesEnabled(bool enabled)
{
    m_filesEnabled = enabled;
    refresh();
}

void ConversationComposer::setSubmitMediaHandler(SubmitMedia handler)
{
    m_attachments->setSubmitMediaHandler(std::move(handler));
}

const std::optional<DesktopAttachmentDraft> &ConversationComposer::stagedAttachment() const
{
    return m_attachments->staged();
}

void ConversationComposer::setNameResolver(NameResolver resolver)
{
    m_replyBar->setNameResolver(std::move(resolver));
}

void ConversationComposer::setReplyTo(const std::optional<ImMessage> &message)
{
    // Compared before m_replyTo is overwritten. Setting the message with the same id again, or
    // clearing the reply, leaves panel and focus alone; just a different message returns to
    // typing.
    const bool changed = message && (!m_replyTo || m_replyTo->id != message->id);
    m_replyTo = message;
    if (changed) {
        cancelPendingPanelTransition();
        m_mode = ImComposerMode::text;
        m_panel = ImComposerPanel::none;
        // Focus is taken in the next event loop turn, after refresh() below has made the field
        // writable; the enabled flag is read then, not now.
        QTimer::singleShot(0, this, [this] {
            if (m_enabled)
                m_input->setFocus(Qt::OtherFocusReason);
        });
    }
    m_replyBar->setReplyTo(m_replyTo);
    refresh();
}

void ConversationComposer::toggleEmojiPanel()
{
    if (!canEdit())
        return;
    // A second click closes the panel, and a click while the panel is still pending withdraws it.
    if (m_panel == ImComposerPanel::emoji || m_pendingPanel == ImComposerPanel::emoji)
        showKeyboard();
    else
        showPanel(ImComposerPanel::emoji);
}

// Opens a panel in place of typing: it stops the keyboard wait and moves focus from the field to
// the composer. Clearing the awaiting flag also stops a focus request that showKeyboard() has
// already queued.
void ConversationComposer::showPanel(ImComposerPanel panel)
{
    m_keyboardTimer->stop();
    // No on-screen keyboard on this desktop: the panel takes the slot at once.
    const bool keyboardVisible = false;
    if (m_input->hasFocus())
        setFocus(Qt::OtherFocusReason); // keeps Esc and Enter inside the composer
    m_awaitingKeyboard = false;
    m_mode = ImComposerMode::text;
    m_voicePhase = ImVoicePhase::idle;
    if (keyboardVisible) {
        m_reservedHeight = computedPanelHeight();
        m_pendingPanel = panel;
        m_panel = ImComposerPanel::none;
    } else {
        m_reservedHeight = 0;
        m_pendingPanel.reset();
        m_panel = panel;
    }
    refresh();
}

// Closes the panel and returns to typing. refresh() has to run before the queued focus request: it
// lifts the read-only state set for the panel, and a disabled field could not take focus.
void ConversationComposer::showKeyboard()
{
    m_keyboardTimer->stop();
    m_reservedHeight = 0;
    m_pendingPanel.reset();
    m_panel = ImComposerPanel::none;
    m_awaitingKeyboard = true;
    refresh();
    QTimer::singleShot(0, this, [this] {
        // Another action may have come first: opening a panel, disabling the composer or going to
        // the background clears the flag, and the field is then left without focus.
        if (!m_awaitingKeyboard || !m_enabled || voiceBusy())
            return;
        m_input->setFocus(Qt::OtherFocusReason);
        m_keyboardTimer->start();
    });
}

// Unlike showKeyboard(), this closes the panel without giving the field focus.
void ConversationComposer::dismissInput()
{
    cancelPendingPanelTransition();
    if (m_input->hasFocus())
        m_input->clearFocus();
    m_panel = ImComposerPanel::none;
    refresh();
}

// Drops a pending panel, an awaited focus and the reserved height, but leaves an open panel as it
// is. It does not call refresh(), so the caller does that where the change must show.
void ConversationComposer::cancelPendingPanelTransition()
{
    m_pendingPanel.reset();
    m_awaitingKeyboard = false;
    m_reservedHeight = 0;
    if (m_keyboardTimer)
        m_keyboardTimer->stop();
}

// An emoji replaces the current selection and an empty optional deletes; both work on the
// controller's value, so the field needs no focus.
void ConversationComposer::editEmoji(const std::optional<QString> &emoji)
{
    if (!canEdit() || !m_controller)
        return;
    const ImTextEditingValue current = m_controller->value();
    m_controller->setValue(emoji ? replaceImEmojiSelection(current, *emoji) : deleteImEmojiSelection(current));
}

// The wanted height is the last keyboard height, or the default if there is none, cut to what the
// window leaves. With a window of 500, a reserve of 300 and a maximum of 320 the ceiling is 200,
// so a wanted 280 becomes 200; a window of 250 would give -50, raised to 0.
int ConversationComposer::computedPanelHeight() const
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    const qreal wanted = m_lastKeyboardHeight > 0 ? m_lastKeyboardHeight : style.defaultPanelHeight;
    const QWidget *host = window();
    // A composer that is its own window cannot measure the room around it, so a height is assumed
    // that leaves exactly the default panel height.
    const int windowHeight = host && host != this ? host->height() : style.defaultPanelHeight + style.panelCeilingReserve;
    const qreal ceiling = std::clamp<qreal>(windowHeight - style.panelCeilingReserve, 0, style.maxPanelHeight);
    return int(std::clamp<qreal>(wanted, 0, ceiling));
}

// Without a panel the slot keeps the reserved height, so it collapses once that is 0.
int ConversationComposer::panelSlotHeight() const
{
    if (m_panel == ImComposerPanel::none)
        return int(std::clamp<qreal>(m_reservedHeight, 0, m_reservedHeight));
    return computedPanelHeight();
}

void ConversationComposer::handleWindowMetricsChanged()
{
    // No on-screen keyboard here: its height is 0, so a pending panel takes the slot and the window's
    // height only changes the panel's ceiling.
    if (m_pendingPanel) {
        m_panel = *m_pendingPanel;
        m_pendingPanel.reset();
        m_reservedHeight = 0;
    }
    refresh();
}

void ConversationComposer::handleWentToBackground()
{
    // Hidden, suspended or minimised (AppForeground); a window that only lost focus keeps recording.
    cancelPendingPanelTransition();
    // Can be called without looking at the voice phase, as cancelVoice() returns at once when no
    // voice work is running.
    fireAndForget(cancelVoice());
}

// The phase goes back to idle after the media has finished cancelling, so the field and buttons
// stay disabled until then.
QCoro::Task<void> ConversationComposer::cancelVoice()
{
    if (!voiceBusy())
        co_return;
    // The composer can be destroyed during the await; after it, no member may be touched before
    // this pointer is checked.
    QPointer<ConversationComposer> self(this);
    ++m_voiceGeneration;
    // The local copy keeps the media alive until the cancel ends, even if the composer and its own
    // reference are gone.
    const std::shared_ptr<ConversationComposerMedia> media = m_media;
    QCoro::Task<void> cancel = media->cancelRecording();
    co_await std::move(cancel);
    if (!self)
        co_return;
    Q_EMIT voiceRecordingChanged(false);
    m_voicePhase = ImVoicePhase::idle;
    refresh();
}

void ConversationComposer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dropOverlay->setGeometry(rect());
    // The window is known once the composer sits in it and can change when it is moved to another,
    // so it is compared at each resize. The filter moves along, which keeps the old window's
    // resizes from reaching this composer.
    if (window() != m_watchedWindow && window() != this) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
        refresh();
    }
}

void ConversationComposer::paintEvent(QPaintEvent *)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), style.background);
    // Drawn after the background, which would otherwise cover this one-pixel line.
    painter.fillRect(QRect(0, 0, width(), 1), style.topBorder);
}

// Brings the widgets in line with the state members and can be called any number of times. It
// reads the state without changing it, apart from creating a panel the first time it is needed.
void ConversationComposer::refresh()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    const bool busy = voiceBusy();
    m_input->setEnabled(m_enabled && !busy);
    // Read-only while a panel is open or pending; a press on the field then arrives as
    // pressedWhileReadOnly and leads to showKeyboard().
    m_input->setReadOnly(m_panel != ImComposerPanel::none || m_pendingPanel.has_value());
    m_emojiButton->setEnabled(canEdit());
    // Send and attachment buttons share one place: the first shows when there is text, the second
    // when there is none.
    m_sendButton->setVisible(m_hasText);
    m_sendButton->setEnabled(m_enabled && !m_sending && !busy);
    m_sendButton->setText(m_sending ? QString() : QStringLiteral("发送"));
    m_sendSpinner->setVisible(m_sending);
    m_attachButton->setVisible(!m_hasText);
    m_attachButton->setEnabled(m_enabled && !busy);

    if (busy) {
        const bool warning = m_voicePhase == ImVoicePhase::cancelArmed;
        const QString text = warning ? QStringLiteral("松开手指，取消发送")
            : m_voicePhase == ImVoicePhase::stopping ? QStringLiteral("正在处理录音…")
            : m_voicePhase == ImVoicePhase::sending  ? QStringLiteral("正在发送语音…")
                                                     : QStringLiteral("正在录音 00:00 · 上滑取消");
        m_voiceStrip->setText(text);
        m_voiceStrip->setStyleSheet(QStringLiteral("background: %1; %2 color: %3;")
                                        .arg(nuvoCssColor(warning ? style.voiceWarningBackground : style.voiceStatusBackground),
                                            style.voiceStatus.styleSheet(),
                                            nuvoCssColor(warning ? style.voiceWarning : style.voiceStatus.color)));
    }
    // The text above is set just while voice work runs; hiding the strip afterwards keeps the last
    // one from staying on screen.
    m_voiceStrip->setVisible(busy);

    // Created on first use and then shown or hidden, so the panel keeps its own state between
    // openings. watchKeys() runs here because the panel did not exist when the constructor called
    // it.
    if (m_panel == ImComposerPanel::emoji && !m_emojiPanel) {
        m_emojiPanel = new ConversationEmojiPanel(m_panelSlot);
        m_panelSlot->layout()->addWidget(m_emojiPanel);
        connect(m_emojiPanel, &ConversationEmojiPanel::emojiSelected, this, [this](const QString &emoji) { editEmoji(emoji); });
        connect(m_emojiPanel, &ConversationEmojiPanel::deleteRequested, this, [this] { editEmoji(std::nullopt); });
        connect(m_emojiPanel, &ConversationEmojiPanel::keyboardRequested, this, &ConversationComposer::showKeyboard);
        watchKeys(m_emojiPanel);
    }
    if (m_emojiPanel) {
        // Follows the enabled and sending state even while the panel is hidden, so it is right
        // when the panel shows again.
        m_emojiPanel->setEditingEnabled(m_enabled && !m_sending);
        m_emojiPanel->setVisible(m_panel == ImComposerPanel::emoji);
    }
    if (m_panel == ImComposerPanel::attachments && !m_attachmentPanel)
        m_attachmentPanel = buildAttachmentPanel();
    if (m_attachmentPanel)
        m_attachmentPanel->setVisible(m_panel == ImComposerPanel::attachments);
    // Comes after the panels are created and shown, and fits the slot to the open one or closes
    // the gap left by the last.
    m_panelSlot->setFixedHeight(panelSlotHeight());
    m_attachments->refreshPreview();
}
