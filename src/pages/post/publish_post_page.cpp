/*
 * Builds the editor screen for a new post and keeps it in step with the PublishPostPageState it
 * owns. Input goes one way, from widget signals into the state; the state then emits stateChanged,
 * and render() copies its fields back to the widgets. Pickers and sheets run asynchronously and
 * hand their result to the state, so they hold the page or the state through QPointer. Leaving
 * goes through mayLeave(), which lets the state decide whether to go, ask or stay. The draft is
 * read by start(), which runs once, after the page is first shown.
 */
#include "pages/post/publish_post_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_form_errors.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_inline_notice.h"
#include "components/mine/mine_setting_row.h"
#include "components/post/post_image_sort_sheet.h"
#include "components/post/post_watermark_sheet_show.h"
#include "components/post/publish_community_sheet.h"
#include "components/post/publish_editor_style.h"
#include "components/post/publish_image_grid.h"
#include "components/post/publish_location_sheet.h"
#include "components/post/publish_topic_chip.h"
#include "components/post/publish_topic_sheet.h"
#include "constants/theme/nuvo_theme.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/post/post_watermark_sheet_source.h"
#include "viewmodels/post/publish_community_picker_state.h"
#include "viewmodels/post/publish_image_queue.h"
#include "viewmodels/post/publish_post_page_state.h"
#include "viewmodels/post/publish_post_publisher.h"
#include "viewmodels/post/publish_topic_picker_state.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kPublishRowIconSize = 20;

// Returns a label without a parent, so the caller must pass it to a row or layout that takes it
// over.
QLabel *publishRowIcon(NuvoIconShape shape)
{
    const NuvoTheme theme = NuvoTheme::light();
    auto *label = new NuvoLabel;
    label->setPixmap(NuvoIcons::icon(shape, theme.colors().muted, kPublishRowIconSize)
            .pixmap(kPublishRowIconSize, kPublishRowIconSize));
    return label;
}

// mayLeave() tells the dialog's buttons apart by these values. They must differ from each other
// and from NuvoAlertDialog::kCancelled, or choosing to go on editing would discard or save the
// draft.
constexpr int kPublishExitDiscard = 10;
constexpr int kPublishExitSave = 11;

// A free coroutine that takes its arguments by value: they live in the coroutine's own frame, and
// the QPointers show after the wait whether the page and its state still exist.
QCoro::Task<void> runPublishImageSort(QPointer<QWidget> anchor, QPointer<RouteNavigator> navigator,
    QPointer<PublishPostPageState> state, QList<PostSortableImage> images)
{
    // Through the modal guard: a double click opens one sheet.
    auto show = [anchor, images = std::move(images)]() { return PostImageSortSheet::show(anchor, images); };
    auto sorting = GuardedNavigation::runGuardedModal(std::move(navigator), std::move(show));
    auto outcome = co_await std::move(sorting);
    // Two results are unwrapped here, the guard's and inside it the sheet's. If either is empty,
    // or the state is gone, the images keep their order.
    if (state && outcome && *outcome)
        state->images().applyOrder(**outcome);
}

// The container is a plain pointer, so it has to outlive the call. It is read before the first
// wait, to build the sheet's source.
QCoro::Task<void> runPublishWatermarkSheet(QPointer<QWidget> anchor, ProviderContainer *container,
    QPointer<RouteNavigator> navigator, QPointer<PublishPostPageState> state, std::optional<PostWatermarkPolicy> policy)
{
    auto editing = showPostWatermarkSheet(
        anchor, PostWatermarkSheetSource(*container), std::move(navigator), std::move(policy), true);
    const std::optional<PostWatermarkPolicy> saved = co_await std::move(editing);
    // An empty result means that no policy came back from the sheet, and the images keep the one
    // they have.
    if (state && saved)
        state->images().applyPolicy(*saved);
}

// Turns a picked image of the state into what the grid draws. A missing error becomes an empty
// string, and preparedUrl is empty while there is no prepared version of the image.
PublishImageGridItem publishGridItem(const PublishPickedImage &image, const QString &preparedUrl)
{
    PublishImageGridItem item;
    item.localId = image.localId;
    item.bytes = image.bytes;
    item.progress = image.progress;
    item.error = image.error.value_or(QString());
    item.preparedUrl = preparedUrl;
    // There is no default case: a status added to PublishPickedImage needs its own case here, or
    // the item keeps its initial status.
    switch (image.status) {
    case PublishPickedImage::Status::Queued:
        item.status = PublishImageGridItem::Status::Queued;
        break;
    case PublishPickedImage::Status::Uploading:
        item.status = PublishImageGridItem::Status::Uploading;
        break;
    case PublishPickedImage::Status::Uploaded:
        item.status = PublishImageGridItem::Status::Uploaded;
        break;
    case PublishPickedImage::Status::Failed:
        item.status = PublishImageGridItem::Status::Failed;
        break;
    }
    return item;
}

QCoro::Task<void> runPublishDraftDeletion(QPointer<QWidget> anchor, QPointer<PublishPostPageState> state)
{
    auto asking = NuvoAlertDialog::confirm(anchor, QStringLiteral("删除本机草稿？"),
        QStringLiteral("这份草稿的正文和图片将从本机删除，无法恢复。"), QStringLiteral("删除"), true);
    const bool confirmed = co_await std::move(asking);
    // The state is tested again because the page can be destroyed while the dialog is open.
    if (!state || !confirmed)
        co_return;
    auto deleting = state->deleteUnreadableDraft();
    co_await std::move(deleting);
}

} // namespace

// The order matters: build() creates the widgets that the slots and render() use, and the first
// render() comes last so that the page shows the state's starting fields before a signal arrives.
// The navigation may be null; the methods that use it test for that.
PublishPostPage::PublishPostPage(
    ProviderContainer &container, PageNavigation *navigation, std::unique_ptr<PublishPostPageState> state, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_state(std::move(state))
{
    build();
    connect(m_state.get(), &StateHolderBase::stateChanged, this, &PublishPostPage::render);
    connect(m_state.get(), &PublishPostPageState::publishRefused, this, [this](PublishPostPageState::Refused field) {
        // Only a refusal over the images leads to the grid; any other refused field brings the
        // editor into view.
        if (field == PublishPostPageState::Refused::images)
            NuvoFormErrors::reveal(m_imageGrid);
        else
            NuvoFormErrors::reveal(m_editor);
    });
    connect(m_state.get(), &PublishPostPageState::toastRequested, this,
        [this](const QString &message) { NuvoToast::show(this, message); });
    // The holder asks for the leave question only from mayLeave(), which shows it and lets the router leave.
    connect(m_state.get(), &PublishPostPageState::exitDialogRequested, this,
        [this](const QString &message) { m_exitMessage = message; });
    connect(m_state.get(), &PublishPostPageState::replaceRequested, this, [this](const QString &location) {
        // The post's page takes the editor's place, so going back returns to the screen that opened it.
        QPointer<PublishPostPage> self(this);
        // Put off to the next turn of the event loop, so that the router swaps the pages after the
        // state's signal has returned and not in the middle of it. The page may be gone by then,
        // hence the QPointer.
        QTimer::singleShot(0, this, [self, location] {
            if (self && self->m_navigation)
                self->m_navigation->replace(location);
        });
    });
    connect(m_state.get(), &PublishPostPageState::contentReplaced, this, [this](const QString &content) {
        // Equal text is left alone, because setPlainText() resets the cursor and the undo history
        // and emits textChanged again.
        if (m_editor->toPlainText() != content)
            m_editor->setPlainText(content);
    });
    render();
}

// Defined here, where PublishPostPageState is a complete type, as the unique_ptr needs in order to
// delete it.
PublishPostPage::~PublishPostPage() = default;

// Registers the factory for the publish route; each call of it builds a new page with a new state
// taken from the route. The factory keeps a plain pointer to the container, which therefore has to
// outlive the router's use of it.
void PublishPostPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/publish"), [navigation, providers](const RouteState &state) -> QWidget * {
        return new PublishPostPage(
            *providers, navigation, std::make_unique<PublishPostPageState>(*providers, PublishPostRoute::fromRoute(state)));
    });
}

// Creates the widgets once; render() later only updates them, apart from the notice and the topic
// chips, which it replaces. The body stack must get the notice first and the editor second, since
// render() selects them by index 0 and 1.
void PublishPostPage::build()
{
    const NuvoTheme theme = NuvoTheme::light();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = m_state->title();
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    NuvoSecondaryAppBar *bar = frame->appBar();
    m_publish = new NuvoAppBarTextAction(QStringLiteral("发布"));
    m_publish->setObjectName(QStringLiteral("publish-post-action"));
    // The publication runs detached; its progress and outcome come back through the state's
    // signals.
    connect(m_publish, &QPushButton::clicked, this, [this] { fireAndForget(m_state->publisher().publish()); });
    bar->addAction(m_publish);
    frame->setBackAction([this] { goBack(); });
    m_appBar = bar;

    // The body: a thin progress line while the draft is read or written, over the notice or the editor.
    auto *body = new QWidget;
    auto *root = new QVBoxLayout(body);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    frame->setBody(body);

    m_progress = new QProgressBar;
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    root->addWidget(m_progress);

    m_body = new QStackedWidget;
    root->addWidget(m_body, 1);

    // The notice body: account changed, or a draft that could not be read.
    m_noticeBox = new QWidget;
    auto *noticeLayout = new QVBoxLayout(m_noticeBox);
    noticeLayout->setContentsMargins(16, 16, 16, 16);
    m_noticeText = new NuvoLabel;
    m_noticeActions = new QWidget;
    auto *actions = new QHBoxLayout(m_noticeActions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_retryRead = new QPushButton(QStringLiteral("重试读取"));
    m_deleteDraft = new QPushButton(QStringLiteral("删除本机草稿"));
    NuvoTheme::setButtonKind(m_retryRead, NuvoButtonKind::Text);
    NuvoTheme::setButtonKind(m_deleteDraft, NuvoButtonKind::Text);
    actions->addWidget(m_retryRead);
    actions->addWidget(m_deleteDraft);
    actions->addStretch();
    noticeLayout->addWidget(m_noticeText);
    noticeLayout->addWidget(m_noticeActions);
    noticeLayout->addStretch();
    // Not shown to the user: the label only remembers the last message, so that render() can tell
    // whether the visible MineInlineNotice has to be replaced.
    m_noticeText->hide();
    connect(m_retryRead, &QPushButton::clicked, this, [this] { fireAndForget(m_state->restoreDraft()); });
    connect(m_deleteDraft, &QPushButton::clicked, this, &PublishPostPage::confirmDeleteDraft);
    m_body->addWidget(m_noticeBox);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_scrollContent = new QWidget;
    auto *list = new QVBoxLayout(m_scrollContent);
    list->setContentsMargins(0, 0, 0, 16);
    list->setSpacing(0);

    const PublishEditorStyle &editorStyle = PublishEditorStyle::standard();
    m_editor = new QPlainTextEdit;
    m_editor->setPlaceholderText(QStringLiteral("分享你的想法…"));
    m_editor->setFrameShape(QFrame::NoFrame);
    // The text lines up with the rows below it: the page's inset, none of the document's own margin.
    m_editor->document()->setDocumentMargin(0);
    QFont editorFont = m_editor->font();
    editorFont.setPixelSize(16);
    m_editor->setFont(editorFont);
    // Room for six lines plus 16 pixels: with a line spacing of 22 that is 6 * 22 + 16 = 148.
    m_editor->setMinimumHeight(QFontMetrics(editorFont).lineSpacing() * 6 + 16);
    // Typing goes to the state, which has the last word on the content. If it keeps "abc" when
    // "abcd" was typed, the editor is set back to "abc"; that emits textChanged once more, and the
    // nested call finds both texts equal and stops.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text != m_state->state().content)
            m_state->setContent(text);
        if (m_editor->toPlainText() != m_state->state().content)
            m_editor->setPlainText(m_state->state().content);
    });
    auto *editorArea = new QVBoxLayout;
    editorArea->setContentsMargins(
        editorStyle.contentInset, editorStyle.editorTopInset, editorStyle.contentInset, 0);
    editorArea->addWidget(m_editor);
    // Without images there is no watermark notice to say that the last publish waits for its outcome.
    m_pendingNotice = new MineInlineNotice({ .message = PublishImageQueue::kPendingNotice,
        .key = QStringLiteral("publish-pending-notice") });
    editorArea->addWidget(m_pendingNotice);
    list->addLayout(editorArea);

    m_imageArea = new QVBoxLayout;
    m_imageArea->setContentsMargins(16, 0, 16, 0);
    m_imageGrid = new PublishImageGrid;
    // The grid only reports what was asked for. The image queue makes the change, and the grid is
    // filled again by renderImages().
    connect(m_imageGrid, &PublishImageGrid::addRequested, this, [this] { fireAndForget(m_state->images().pickImages(this)); });
    connect(m_imageGrid, &PublishImageGrid::sortRequested, this, &PublishPostPage::openSortSheet);
    connect(m_imageGrid, &PublishImageGrid::deleteRequested, this, [this](int id) { m_state->images().deleteImage(id); });
    connect(m_imageGrid, &PublishImageGrid::retryRequested, this, [this](int id) { m_state->images().retryUpload(id); });
    m_imageArea->addWidget(m_imageGrid);
    list->addLayout(m_imageArea);

    // The watermark notice: what the prepared images will carry.
    m_watermarkBox = new QWidget;
    auto *watermark = new QVBoxLayout(m_watermarkBox);
    watermark->setContentsMargins(0, 8, 0, 0);
    watermark->setSpacing(0);
    // The title is a placeholder until render() puts in the queue's own notice. The tap handler
    // checks again whether the watermark can be edited.
    m_watermarkRow = new MineSettingRow({ .title = QStringLiteral("正在读取图片水印设置…"),
        .leading = publishRowIcon(NuvoIconShape::Info), .onTap = [this] { openWatermarkSheet(); },
        .key = QStringLiteral("publish-watermark-notice") });
    m_watermarkRow->titleLabel()->setWordWrap(true);
    watermark->addWidget(m_watermarkRow);
    m_retryPreparation = new QPushButton(QStringLiteral("重试图片处理"));
    NuvoTheme::setButtonKind(m_retryPreparation, NuvoButtonKind::Text);
    connect(m_retryPreparation, &QPushButton::clicked, this, [this] { m_state->images().startPreparation(); });
    watermark->addWidget(m_retryPreparation, 0, Qt::AlignLeft);
    m_previewLine = new NuvoLabel(QStringLiteral("上方为实际发布图片预览，已发布内容不受设置变化影响。"));
    m_previewLine->setWordWrap(true);
    m_previewLine->setContentsMargins(16, 0, 16, 0);
    QFont small = m_previewLine->font();
    small.setPixelSize(12);
    m_previewLine->setFont(small);
    m_previewLine->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().muted.name()));
    watermark->addWidget(m_previewLine);
    list->addWidget(m_watermarkBox);
    list->addSpacing(24);

    m_locationValue = new NuvoLabel;
    m_locationValue->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().muted.name()));
    m_locationRow = new MineSettingRow({ .title = QStringLiteral("添加位置"), .leading = publishRowIcon(NuvoIconShape::Compass),
        .onTap = [this] { openLocationPicker(); }, .trailing = m_locationValue });
    list->addWidget(m_locationRow);

    // Appears only while a location is set. The row above it stays, and opens the same picker to
    // add or change the location.
    m_locationLine = new QWidget;
    auto *line = new QHBoxLayout(m_locationLine);
    line->setContentsMargins(16, 4, 8, 4);
    m_locationText = new NuvoLabel;
    m_locationText->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().muted.name()));
    auto *removeLocation = new QToolButton;
    removeLocation->setIcon(NuvoIcons::icon(NuvoIconShape::Close, theme.colors().muted, 16));
    removeLocation->setToolTip(QStringLiteral("移除位置"));
    removeLocation->setAutoRaise(true);
    connect(removeLocation, &QToolButton::clicked, this, [this] { m_state->removeLocation(); });
    line->addWidget(m_locationText, 1);
    line->addWidget(removeLocation);
    list->addWidget(m_locationLine);

    list->addWidget(new MineSettingRow({ .title = QStringLiteral("添加话题"), .leading = publishRowIcon(NuvoIconShape::Plus),
        .onTap = [this] { openTopicPicker(); } }));
    const PublishEditorStyle &chipStyle = PublishEditorStyle::standard();
    m_topicChips = new NuvoFlowRow(chipStyle.chipGap);
    m_topicChips->setObjectName(QStringLiteral("publish-topic-chips"));
    m_topicChips->setContentsMargins(
        chipStyle.contentInset, chipStyle.chipRowInset, chipStyle.contentInset, chipStyle.chipRowInset);
    list->addWidget(m_topicChips);

    auto *visibility = new NuvoLabel(QStringLiteral("公开"));
    visibility->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().muted.name()));
    list->addWidget(new MineSettingRow({ .title = QStringLiteral("可见范围"), .leading = publishRowIcon(NuvoIconShape::Eye),
        .interactive = false, .showChevron = false, .trailing = visibility }));
    // Creator posts get no community row. m_communityValue is then not created, which is why
    // render() tests it before use.
    if (m_state->route().postType != QLatin1String("creator")) {
        m_communityValue = new NuvoLabel;
        m_communityValue->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().muted.name()));
        m_communityRow = new MineSettingRow({ .title = QStringLiteral("选择社区"),
            .leading = publishRowIcon(NuvoIconShape::CompassFilled), .onTap = [this] { openCommunityPicker(); },
            .trailing = m_communityValue });
        list->addWidget(m_communityRow);
    }
    // Takes up the spare height, so the rows stay together at the top of a tall window.
    list->addStretch();
    scroll->setWidget(m_scrollContent);
    m_body->addWidget(scroll);
}

// Runs on each stateChanged and once from the constructor, so it has to give the same result when
// repeated. The app bar and the progress line are updated first because they apply to both bodies;
// the notice body then returns early and leaves the editor's widgets as they were.
void PublishPostPage::render()
{
    const PublishPostPageFields &s = m_state->state();
    const PublishPostPublisher &publisher = m_state->publisher();
    m_publish->setText(publisher.actionText());
    m_publish->setEnabled(publisher.actionEnabled());
    // The action's text may have changed length, so the bar's layout is told to ask for its size
    // again.
    m_publish->updateGeometry();
    if (auto *bar = qobject_cast<NuvoSecondaryAppBar *>(m_appBar))
        bar->leadingButton()->setEnabled(m_state->backEnabled());
    // Hidden after an account change even if a read or write is still marked as running, since the
    // page then offers nothing but going back.
    m_progress->setVisible((s.restoring || s.draftBusy) && !s.sessionChanged);

    // Either flag replaces the editor with the notice. If both are set, the account change wins:
    // it chooses the message and hides the retry and delete buttons.
    const bool notice = s.sessionChanged || s.draftReadFailed;
    if (notice) {
        const QString message = s.sessionChanged ? QStringLiteral("账号已变化，请返回后重新进入发布页")
                                                 : QStringLiteral("本机草稿读取失败，原内容未被覆盖。请重试读取。");
        // Without this comparison each render would build a new notice, though the text had stayed
        // the same.
        if (m_noticeText->text() != message) {
            m_noticeText->setText(message);
            auto *layout = static_cast<QVBoxLayout *>(m_noticeBox->layout());
            // The old notice is deleted once control is back in the event loop; the new one goes
            // to index 0, above the hidden label and the buttons.
            if (auto *old = m_noticeBox->findChild<MineInlineNotice *>())
                old->deleteLater();
            layout->insertWidget(0, new MineInlineNotice({ .message = message }));
        }
        m_noticeActions->setVisible(!s.sessionChanged);
        m_retryRead->setEnabled(!s.restoring && !s.draftBusy);
        m_deleteDraft->setEnabled(!s.restoring && !s.draftBusy);
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentIndex(1);
    const bool locked = m_state->editorLocked();
    // Disables all rows as well as the editor while the post or draft is busy, after leaving, and
    // while an earlier publication waits for its outcome. editorLocked() separately makes the text
    // read-only.
    m_scrollContent->setEnabled(!(s.publishing || s.restoring || s.draftBusy || s.left || s.pendingPublicationId));
    m_editor->setReadOnly(locked);
    m_pendingNotice->setVisible(s.pendingPublicationId.has_value() && s.images.isEmpty());
    m_locationLine->setVisible(s.locationText.has_value());
    m_locationValue->setText(s.locationText ? QStringLiteral("修改") : QString());
    if (s.locationText) {
        const QString suffix = s.locationVisible ? QStringLiteral("将展示") : QStringLiteral("仅记录");
        // Only the location is shortened; the suffix is added afterwards and stays whole. 140
        // pixels are kept for the rest of the line: a width of 400 leaves 260 for the text, while
        // 200 would leave 60 and is raised to the minimum of 80, which also covers a line that has
        // no proper width yet.
        m_locationText->setText(m_locationText->fontMetrics().elidedText(*s.locationText, Qt::ElideRight,
                                    qMax(80, m_locationLine->width() - 140))
            + QStringLiteral(" · ") + suffix);
    }
    if (m_communityValue)
        m_communityValue->setText(m_state->communityValue().value_or(QString()));
    renderTopics();
    renderImages();
}

// Rebuilds the grid's items from the state and sets the watermark box to match. The box is hidden
// as a whole when there are no images.
void PublishPostPage::renderImages()
{
    const PublishPostPageFields &s = m_state->state();
    const PublishImageQueue &images = m_state->images();
    QList<PublishImageGridItem> items;
    for (qsizetype i = 0; i < s.images.size(); ++i) {
        // Prepared addresses belong to the images by position. With three images and two
        // addresses, the third gets an empty string, as do all of them when nothing is prepared;
        // the bounds test keeps at() within the list.
        const QString prepared = s.prepared && i < s.prepared->imageUrls.size() ? s.prepared->imageUrls.at(i) : QString();
        items << publishGridItem(s.images.at(i), prepared);
    }
    // The flag blocks changes in the grid while the editor is locked or a pick is under way.
    m_imageGrid->setContent(items, !m_state->editorLocked() && !s.picking);
    m_watermarkBox->setVisible(!s.images.isEmpty());
    m_watermarkRow->titleLabel()->setText(images.watermarkNotice());
    m_watermarkRow->setEnabled(images.canEditWatermark());
    m_retryPreparation->setVisible(images.canRetryPreparation());
    m_previewLine->setVisible(s.prepared.has_value());
}

void PublishPostPage::renderTopics()
{
    // Chips are rebuilt only when the topics differ, as render() also runs for unrelated changes.
    // m_renderedTopics is an optional so that the first call goes through even with no topics, and
    // hides the empty row.
    if (m_renderedTopics && *m_renderedTopics == m_state->state().topics)
        return;
    m_renderedTopics = m_state->state().topics;
    QList<QWidget *> chips;
    for (const ContentTopic &topic : m_state->state().topics) {
        // The topic the route came with as its activity cannot be removed: its chip gets false
        // here and no click handler.
        auto *chip = new PublishTopicChip(topic.name, topic.id != m_state->route().activityTopicId);
        if (chip->isRemovable()) {
            // The id is copied for the handler, because the loop's reference is no longer valid
            // when the click comes.
            const qint64 id = topic.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id] { m_state->removeTopic(id); });
        }
        chips << chip;
    }
    m_topicChips->setItems(chips);
    m_topicChips->setVisible(!m_state->state().topics.isEmpty());
}

void PublishPostPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events repeat whenever the page is shown again; the flag keeps the focus change and
    // start() to the first one.
    if (m_started)
        return;
    m_started = true;
    m_editor->setFocus();
    QPointer<PublishPostPage> self(this);
    // start() waits for the next turn of the event loop, so that the show event is finished before
    // the state begins its work and emits changes.
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->m_state->start());
    });
}

// Escape and the Back key take the same way out as the app bar's button, including the question
// about unsaved content. Other keys go on to QWidget.
void PublishPostPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PublishPostPage::openTopicPicker()
{
    // The check is made at the tap, since the row may have been drawn before the state changed.
    // open() does not wait: the chosen topics arrive later through done.
    if (!m_state->canOpenPicker())
        return;
    QPointer<PublishPostPage> self(this);
    auto *sheet = new PublishTopicSheet(this,
        m_state->topicPicker());
    connect(sheet, &PublishTopicSheet::done, this, [self](const QList<ContentTopic> &topics) {
        if (self)
            self->m_state->applyTopics(topics);
    });
    sheet->open();
}

void PublishPostPage::openLocationPicker()
{
    if (!m_state->canOpenPicker())
        return;
    QPointer<PublishPostPage> self(this);
    const PublishPostPageFields &s = m_state->state();
    // The sheet starts from the current location, or from an empty text if none is set, together
    // with the present visibility.
    auto *sheet = new PublishLocationSheet(this, s.locationText.value_or(QString()), s.locationVisible);
    connect(sheet, &PublishLocationSheet::confirmed, this, [self](const QString &text, bool show) {
        if (!self)
            return;
        // confirmLocation() turns the input into a selection or into nothing; in the latter case
        // the location in the state stays as it is.
        if (const auto selection = PublishPostPageState::confirmLocation(text, show))
            self->m_state->applyLocation(*selection);
    });
    sheet->open();
}

void PublishPostPage::openCommunityPicker()
{
    if (!m_state->canOpenPicker())
        return;
    QPointer<PublishPostPage> self(this);
    auto *sheet = new PublishCommunitySheet(this, m_state->communityPicker());
    connect(sheet, &PublishCommunitySheet::chosen, this, [self](const CommunitySummary &community) {
        // The state gets the id and the name together, as render() shows the community's value
        // from the state and not from the sheet.
        if (self)
            self->m_state->applyCommunity(community.id, community.name);
    });
    sheet->open();
}

void PublishPostPage::openSortSheet()
{
    if (!m_state->images().canSort())
        return;
    m_editor->clearFocus();
    // The sheet works on a copy of the ids and bytes, so the state's list can change while it is
    // open; the result is applied through the queue's applyOrder().
    QList<PostSortableImage> images;
    for (const PublishPickedImage &image : m_state->state().images)
        images << PostSortableImage { image.localId, image.bytes };
    QPointer<RouteNavigator> navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    fireAndForget(runPublishImageSort(this, navigator, m_state.get(), std::move(images)));
}

void PublishPostPage::openWatermarkSheet()
{
    if (!m_state->images().canEditWatermark())
        return;
    // Without a navigation the navigator is null, and the sheet function receives it as such.
    QPointer<RouteNavigator> navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    fireAndForget(runPublishWatermarkSheet(this, &m_container, navigator, m_state.get(), m_state->state().policy));
}

void PublishPostPage::confirmDeleteDraft()
{
    // The same condition is checked before the question appears, so the user is not asked about a
    // deletion that the state would not allow now.
    if (!m_state->canDeleteUnreadableDraft())
        return;
    fireAndForget(runPublishDraftDeletion(this, m_state.get()));
}

// Does nothing if another page is on top, so a late key or click cannot close the wrong one. With
// a page below, the router is asked to pop; otherwise, as when the editor was opened directly,
// there is nothing to return to and the discover page is opened.
void PublishPostPage::goBack()
{
    if (!m_navigation || !m_navigation->isCurrent(this))
        return;
    if (m_navigation->canPop())
        fireAndForget(m_navigation->askToPop());
    else
        m_navigation->go(QStringLiteral("/discover"));
}

// Gives true if the page may be left. It can wait for the user's answer and for the draft to be
// written, so the page may be destroyed before it resumes.
QCoro::Task<bool> PublishPostPage::mayLeave()
{
    // While the draft is read nothing has been typed (the editor is locked) and the draft stays on this device:
    // a navigation from elsewhere loses nothing, though the back button waits for the read.
    const PublishPostPageFields &fields = m_state->state();
    if (m_state->canPopDirectly() || (fields.restoring && !fields.draftBusy && !m_state->hasEdits()))
        co_return true;
    // The holder leaves at once (nothing typed, the account changed), asks for the question, or keeps the page
    // (a draft read or write, a publication, a picked image still being read).
    m_exitMessage.reset();
    // The slot connected in the constructor runs inside this call and fills m_exitMessage. The
    // reset before it keeps a message from an earlier attempt from being taken for a new question.
    m_state->requestExit();
    if (m_state->state().left)
        co_return true;
    // Neither left nor a question: the state keeps the page, and no dialog is shown.
    if (!m_exitMessage)
        co_return false;
    QPointer<PublishPostPage> self(this);
    m_editor->clearFocus();
    auto *dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("publish-exit-dialog"));
    dialog->setTitle(QStringLiteral("保留未发布内容？"));
    dialog->setMessage(*m_exitMessage);
    dialog->addAction(QStringLiteral("放弃"), kPublishExitDiscard);
    dialog->addAction(QStringLiteral("保存草稿并退出"), kPublishExitSave);
    dialog->addAction(QStringLiteral("继续编辑"), NuvoAlertDialog::kCancelled);
    const std::optional<int> chosen = co_await dialog->choose();
    // The page was destroyed while the dialog was open. No member may be touched any more, and
    // there is no page left to hold back.
    if (!self)
        co_return true;
    // Stays empty if the user goes on editing or the dialog ends without a choice. The state is
    // told in that case too, so that it can end the exit it was asked for.
    std::optional<PublishPostPageState::ExitAnswer> answer;
    if (chosen == kPublishExitDiscard)
        answer = PublishPostPageState::ExitAnswer::Discard;
    else if (chosen == kPublishExitSave)
        answer = PublishPostPageState::ExitAnswer::Save;
    // Saving or clearing the draft may fail: the page then stays with the holder's message.
    auto answering = m_state->answerExit(answer);
    co_await std::move(answering);
    if (!self)
        co_return true;
    // The result follows the state and not the button: after a choice to save, a failed write
    // leaves this flag false and the page open.
    co_return m_state->state().left;
}
