/*
 * Edits a watermark policy in a bottom sheet whose content follows a view model. buildBody creates
 * the fixed parts once and leaves empty slots; render runs at construction and on stateChanged to
 * fill the slots and update labels and buttons. The buttons, rows and Escape only call the model,
 * and the sheet finishes when render finds the state closed. A saved policy travels through
 * m_answer, which render writes before it calls finish, so chosen can still return it when the
 * sheet is gone.
 */
#include "components/post/post_watermark_sheet.h"

#include "components/common/nuvo_content_height_scroll_area.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_sheet_surface.h"
#include "components/common/nuvo_text_label.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_inline_notice.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "components/post/post_watermark_preview.h"
#include "components/post/post_watermark_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/post/post_watermark_sheet_view_model.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>

#include <algorithm>

namespace {

// Empties a slot before it is refilled. takeAt hands over the layout item but not its widget, so
// the two are released separately.
void clearWatermarkSlot(QLayout *slot)
{
    while (QLayoutItem *item = slot->takeAt(0)) {
        // Deferred, because a rebuild can start inside a callback of the very row being removed;
        // deleting it at once would pull it away under its own running code.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}


// The label has no parent yet, so the row that receives it has to take it over.
QLabel *watermarkScopeIcon(bool selected)
{
    const PostWatermarkStyle &style = PostWatermarkStyle::standard();
    auto *icon = new NuvoLabel;
    const int size = style.scopeIconSize;
    icon->setPixmap(NuvoIcons::icon(selected ? NuvoIconShape::CheckCircle : NuvoIconShape::RadioCircle,
        selected ? style.scopeSelected : style.scopeUnselected, size)
                        .pixmap(size, size));
    icon->setFixedSize(size, size);
    return icon;
}

} // namespace

PostWatermarkSheet::PostWatermarkSheet(QWidget *anchor, std::shared_ptr<PostWatermarkSheetViewModel> model)
    : NuvoBottomSheet(anchor, QColor(Qt::transparent), PostWatermarkStyle::standard().barrier,
        PostWatermarkStyle::standard().topCornerRadius, PostWatermarkStyle::standard().heightFraction)
    , m_model(std::move(model))
    , m_answer(std::make_shared<std::optional<PostWatermarkPolicy>>())
{
    const PostWatermarkStyle &style = PostWatermarkStyle::standard();
    setObjectName(QStringLiteral("post-watermark-sheet"));
    auto *surface = new NuvoSheetSurface;
    surface->setBackground(style.background);
    surface->setTopCornerRadius(style.topCornerRadius);
    // The body has to exist before the first render, which uses the preview, labels, slots and
    // buttons without null checks.
    surface->setChild(buildBody(m_model->fromPublisher()));
    setContent(surface);
    connect(m_model.get(), &PostWatermarkSheetViewModel::stateChanged, this, &PostWatermarkSheet::render);
    render();
}

PostWatermarkSheet::~PostWatermarkSheet() = default;

// Builds what does not change with the state. Texts that do change start empty here and get their
// first value from the render call in the constructor; fromPublisher is read only once, so its
// extra line never comes or goes later.
QWidget *PostWatermarkSheet::buildBody(bool fromPublisher)
{
    const PostWatermarkStyle &style = PostWatermarkStyle::standard();
    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, style.topPadding, 0, style.bottomPadding);
    outer->setSpacing(style.lineGap);

    auto *handle = new QWidget(body);
    handle->setFixedSize(style.handleWidth, style.handleHeight);
    handle->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                              .arg(nuvoCssColor(style.handle))
                              .arg(style.handleHeight / 2));
    outer->addWidget(handle, 0, Qt::AlignHCenter);
    auto *title = nuvoTextLabel(QStringLiteral("水印设置"), style.title, body);
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    m_scroll = new NuvoContentHeightScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("creator-settings-sheet-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the content widget, which sits below the viewport, so the
    // surface's own background shows through.
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(style.horizontalPadding, 0, style.horizontalPadding, 0);
    column->setSpacing(style.lineGap);

    m_switchSlot = new QVBoxLayout;
    m_switchSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_switchSlot);
    // The spacer adds to the column's own spacing: with the defaults, 16 - 6 = 10 px here plus the
    // 6 px line gap make the 16 px section gap.
    column->addSpacing(style.sectionGap - style.lineGap);
    column->addWidget(nuvoTextLabel(QStringLiteral("效果预览"), style.section, content));
    m_preview = new PostWatermarkPreview(QString(), false, content);
    column->addWidget(m_preview);
    m_caption = nuvoTextLabel(QString(), style.caption, content);
    column->addWidget(m_caption);
    column->addWidget(nuvoTextLabel(QStringLiteral("位置：右下角 · 内容：发布时的本人昵称"), style.caption, content));
    column->addSpacing(style.sectionGap - style.lineGap);
    column->addWidget(nuvoTextLabel(QStringLiteral("应用范围（可多选）"), style.section, content));
    m_scopeSlot = new QVBoxLayout;
    m_scopeSlot->setContentsMargins(0, 0, 0, 0);
    m_scopeSlot->setSpacing(0);
    column->addLayout(m_scopeSlot);
    column->addSpacing(style.sectionGap - style.lineGap);
    m_noticeSlot = new QVBoxLayout;
    m_noticeSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_noticeSlot);
    if (fromPublisher) {
        auto *publisher = nuvoTextLabel(
            QStringLiteral("保存后将更新默认设置，并应用于本次尚未发布的图片。"), style.caption, content);
        publisher->setWordWrap(true);
        column->addWidget(publisher);
    }
    m_error = nuvoTextLabel(QString(), style.error, content);
    m_error->setObjectName(QStringLiteral("watermark-sheet-error"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    // Takes up spare height, so the rows stay together at the top when the viewport is taller than
    // the content.
    column->addStretch(1);
    m_scroll->setWidget(content);
    // The scroll area alone has a stretch factor. When the sheet reaches its height limit, this
    // part scrolls while the title and the buttons stay in view.
    outer->addWidget(m_scroll, 1);

    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttons->setContentsMargins(style.horizontalPadding, style.sectionGap, style.horizontalPadding, 0);
    m_buttons->setSpacing(style.buttonGap);
    m_cancel = new QPushButton(QStringLiteral("取消"), body);
    NuvoTheme::setButtonKind(m_cancel, NuvoButtonKind::Outlined);
    m_cancel->setCursor(Qt::PointingHandCursor);
    // Does not close the sheet directly: the model marks its state closed, and render then
    // finishes the sheet.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model->cancel(); });
    m_save = new QPushButton(QStringLiteral("保存"), body);
    m_save->setObjectName(QStringLiteral("creator-settings-sheet-confirm"));
    NuvoTheme::setButtonKind(m_save, NuvoButtonKind::Filled);
    m_save->setCursor(Qt::PointingHandCursor);
    // A click handler cannot await the task. Progress, error and result come back through the
    // model's state.
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(m_model->save()); });
    m_buttons->addWidget(m_cancel, 1);
    m_buttons->addWidget(m_save, 1);
    outer->addLayout(m_buttons);
    return body;
}

QCoro::Task<std::optional<PostWatermarkPolicy>> PostWatermarkSheet::chosen()
{
    // Copied into the coroutine before the await, because the sheet and its members may no longer
    // exist when it resumes.
    const auto answer = m_answer;
    auto closing = result();
    const std::optional<int> closed = co_await std::move(closing);
    // An empty optional also differs from kSaved, so closing without a code counts as not saved.
    if (closed != kSaved)
        co_return std::nullopt;
    co_return *answer;
}

bool PostWatermarkSheet::buttonsSideBySide() const
{
    return m_buttons->direction() == QBoxLayout::LeftToRight;
}

void PostWatermarkSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted even while a save blocks closing, so the key is swallowed and does not travel
        // on to a parent widget.
        event->accept();
        if (isDismissible())
            m_model->cancel();
        return;
    }
    NuvoBottomSheet::keyPressEvent(event);
}

void PostWatermarkSheet::layoutContent()
{
    const PostWatermarkStyle &style = PostWatermarkStyle::standard();
    QWidget *surface = sheet();
    if (!surface)
        return;
    // On a wide desktop window the sheet keeps a readable width, centred along the bottom edge.
    const int sheetWidth = std::min(width(), style.maxSheetWidth);
    const int limit = int(height() * style.heightFraction);
    const int wanted
        = surface->hasHeightForWidth() ? surface->heightForWidth(sheetWidth) : surface->sizeHint().height();
    // In a window of 1280 by 800 the sheet is 560 wide at x = 360 and at most 736 high; if it
    // wants 500, its top is at y = 300.
    const int sheetHeight = std::min(std::max(wanted, 0), limit);
    surface->setGeometry((width() - sheetWidth) / 2, height() - sheetHeight, sheetWidth, sheetHeight);
    // Desktop fonts carry no extra text scale, so only the width decides.
    const bool sideBySide = sheetWidth >= style.sideBySideMinWidth;
    // Only the direction changes, not the order: a 300 px wide sheet shows cancel above save.
    m_buttons->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Brings the whole sheet in line with the model's state. A closed state ends the sheet and draws
// nothing more; an open one is drawn in full, whatever part of it changed.
void PostWatermarkSheet::render()
{
    const PostWatermarkSheetState &state = m_model->state();
    if (state.closed) {
        // The model may report further changes after the sheet has finished; they must not finish
        // it twice or repeat the toast.
        if (isFinished())
            return;
        if (state.result) {
            *m_answer = state.result;
            // Shown on the host, since the sheet itself is about to go away. The answer is stored
            // before finish, which lets chosen go on and read it.
            NuvoToast::show(host(), QStringLiteral("已保存"), NuvoToastType::Success);
            finish(kSaved);
        } else {
            finish(std::nullopt);
        }
        return;
    }
    // Set on each pass, so a failed save makes the sheet dismissible again. Escape checks the same
    // flag.
    setDismissible(!state.saving);
    renderSwitch();
    m_preview->setContent(state.current.watermarkText, state.enabled);
    m_caption->setText(m_model->caption());
    renderScopes();
    renderNotice();
    m_error->setText(state.error.value_or(QString()));
    m_error->setVisible(state.error.has_value());
    m_cancel->setEnabled(!state.saving);
    m_save->setEnabled(!state.saving);
    m_save->setText(state.saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
}

// Replaces the row on each render, so a pointer from switchRow() must not be kept across state
// changes.
void PostWatermarkSheet::renderSwitch()
{
    const PostWatermarkSheetState &state = m_model->state();
    clearWatermarkSlot(m_switchSlot);
    MineSettingSwitchRowOptions options;
    options.title = QStringLiteral("开启水印");
    options.value = state.enabled;
    options.busy = state.saving;
    options.key = QStringLiteral("creator-watermark-switch");
    // Without permission to toggle, the callback stays unset and the row has nothing to call.
    if (m_model->canToggle())
        options.onChanged = [this](bool value) { m_model->setEnabled(value); };
    m_switch = new MineSettingSwitchRow(std::move(options));
    m_switchSlot->addWidget(m_switch);
}

void PostWatermarkSheet::renderScopes()
{
    const PostWatermarkSheetState &state = m_model->state();
    clearWatermarkSlot(m_scopeSlot);
    for (const QString &key : PostWatermarkSheetViewModel::scopeKeys()) {
        const bool selected = state.scopes.contains(key);
        MineSettingRowOptions options;
        options.title = PostWatermarkSheetViewModel::scopeLabel(key);
        options.leading = watermarkScopeIcon(selected);
        options.showChevron = false;
        options.horizontalInset = 0;
        options.enabled = m_model->canEditScopes();
        // The key is captured by value, as the loop's reference ends long before a tap.
        options.onTap = [this, key] { m_model->toggleScope(key); };
        options.key = QStringLiteral("watermark-scope-") + key;
        auto *row = new MineSettingRow(std::move(options));
        // The selection is otherwise visible only in the icon, so it is put into words for screen
        // readers.
        row->setAccessibleDescription(selected ? QStringLiteral("已选中") : QStringLiteral("未选中"));
        m_scopeSlot->addWidget(row);
    }
}

void PostWatermarkSheet::renderNotice()
{
    const QString text = m_model->notice();
    // Unlike the switch and scopes, an unchanged notice is kept. The pointer check makes the first
    // pass build it even when the text is empty and so equals the initial m_noticeText.
    if (m_notice && text == m_noticeText)
        return;
    clearWatermarkSlot(m_noticeSlot);
    m_noticeText = text;
    m_notice = new MineInlineNotice(MineInlineNoticeOptions { text, NuvoIconShape::Info, QColor(), {} });
    m_noticeSlot->addWidget(m_notice);
}
