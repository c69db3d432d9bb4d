/*
 * Previews a share poster and lets the user save it or send it to WeChat. The buttons only start
 * an action on the view model, which calls back into the page for the rendered picture and the
 * save location, then reports through state changes and toasts. render() redraws everything from
 * that state, the session and the capabilities, whichever of them changed. Sizes are worked out
 * separately by layoutPreview() and layoutButtons(), which run on resizes of the page, the preview
 * viewport and the panel.
 */
#include "pages/share/share_poster_preview_page.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/legal/legal_page_stack.h"
#include "components/share/share_poster_canvas.h"
#include "components/share/share_poster_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/share/share_poster_renderer.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/qr_image_saver.h"
#include "services/share/share_service_providers.h"
#include "utils/clock.h"
#include "viewmodels/share/share_poster_view_model.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace {

QPushButton *sharePosterButton(const QString &text, const QString &name, bool filled, QWidget *parent)
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("nuvoButton", filled ? "filled" : "outlined");
    button->setMinimumHeight(style.buttonHeight);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A free coroutine keeps its arguments in its own frame, so they outlive the click handler that
// started it; captures of a coroutine lambda would go with the lambda. No platform means saving to
// a file, as the save button passes it.
QCoro::Task<void> runPosterAction(QPointer<SharePosterViewModel> viewModel, std::optional<SharePlatform> platform,
    WechatShareTarget target)
{
    if (!viewModel)
        co_return;
    auto acting = viewModel->act(platform, target);
    co_await std::move(acting);
}

} // namespace

// Adds the inputs that come from the container to those the page supplies itself. Capabilities and
// identity are passed as functions, so the view model gets the present value at each call, not the
// one from construction. The container is captured by reference and must outlive the view model.
// The link is copied on each call, so the maker can be used more than once.
SharePosterPreviewPage::HolderMaker SharePosterPreviewPage::holderMaker(ProviderContainer &container, ShareLink link)
{
    return [&container, link = std::move(link)](SharePosterViewModel::Dependencies deps) {
        deps.service = container.read(shareServiceProvider);
        deps.capabilities = [&container] { return container.read(shareCapabilitiesProvider); };
        deps.identity = [&container] { return container.read(sessionIdentityProvider); };
        deps.nowMs = [] { return Clock::system().now().toMillis(); };
        return std::make_unique<SharePosterViewModel>(link, std::move(deps));
    };
}

SharePosterPreviewPage::SharePosterPreviewPage(ProviderContainer &container, HolderMaker makeHolder, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    setObjectName(QStringLiteral("share-poster-page"));

    // These two inputs are bound to this page, so the view model cannot exist before it. That is
    // why the constructor takes a maker and not a finished view model.
    SharePosterViewModel::Dependencies ownInputs;
    ownInputs.render = [this] { return renderPoster(); };
    ownInputs.chooseLocation = nativeSaveLocationChooser(this, { QStringLiteral("png") });
    // The maker must not return null: the result is used on the next line and by every render().
    m_viewModel = makeHolder(std::move(ownInputs));
    const ShareLink &link = m_viewModel->link();

    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("分享海报");
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    frame->setBackAction([this] { back(); });

    // The order of the pages matters: render() picks them by index, 0 for the poster content and 1
    // for the notice.
    m_body = new QStackedWidget;
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);

    m_previewScroll = new QScrollArea(content);
    m_previewScroll->setFrameShape(QFrame::NoFrame);
    // The holder follows the viewport's width and there is no horizontal bar, so layoutPreview()
    // has to keep the box narrow enough to fit.
    m_previewScroll->setWidgetResizable(true);
    m_previewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_previewScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *previewHolder = new QWidget;
    auto *previewColumn = new QVBoxLayout(previewHolder);
    previewColumn->setContentsMargins(style.pagePadding, style.pagePadding, style.pagePadding, style.pagePadding);
    m_preview = new QWidget(previewHolder);
    m_preview->setObjectName(QStringLiteral("share-poster-preview"));
    // The canvas is a child of the box without a layout, so it has no useful size until
    // layoutPreview() sets its geometry.
    m_canvas = new SharePosterCanvas(link, m_preview);
    m_canvas->setCornerRadius(style.previewRadius);
    previewColumn->addWidget(m_preview, 0, Qt::AlignHCenter | Qt::AlignTop);
    // Takes up spare height below the box, which keeps the poster at the top of a tall window.
    previewColumn->addStretch(1);
    m_previewScroll->setWidget(previewHolder);
    // The box follows the width the preview area really has, known only once the scroll area is laid out.
    m_previewScroll->viewport()->installEventFilter(this);
    contentColumn->addWidget(m_previewScroll, 1);

    m_panel = new QWidget(content);
    m_panel->setObjectName(QStringLiteral("share-poster-panel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps this background from applying to the widgets inside the panel.
    m_panel->setStyleSheet(QStringLiteral("#share-poster-panel { background: %1; }").arg(nuvoCssColor(style.panel)));
    auto *panelColumn = new QVBoxLayout(m_panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    // The panel's height is capped in layoutPreview(); scrolling keeps all buttons reachable when
    // they need more than that.
    m_panelScroll = new QScrollArea(m_panel);
    m_panelScroll->setFrameShape(QFrame::NoFrame);
    m_panelScroll->setWidgetResizable(true);
    m_panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panelScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *panelInner = new QWidget;
    auto *panelInnerRow = new QHBoxLayout(panelInner);
    panelInnerRow->setContentsMargins(style.pagePadding, style.pagePadding, style.pagePadding, style.pagePadding);
    auto *actions = new QWidget(panelInner);
    actions->setMaximumWidth(style.panelMaxWidth);
    actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *actionsColumn = new QVBoxLayout(actions);
    actionsColumn->setContentsMargins(0, 0, 0, 0);
    actionsColumn->setSpacing(style.buttonGap);
    const NuvoTheme theme = NuvoTheme::light();
    m_status = new NuvoLabel(actions);
    m_status->setObjectName(QStringLiteral("share-poster-status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    // Plain text shows a status as it is, even if it contains characters that look like markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(theme.text(NuvoTextRole::BodySmall).font);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.statusText)));
    m_status->hide();
    actionsColumn->addWidget(m_status);
    // The direction of this layout is switched at run time by layoutButtons(), and
    // buttonsStacked() reads it back.
    m_buttonRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttonRow->setSpacing(style.buttonGap);
    m_save = sharePosterButton(QStringLiteral("另存为文件"), QStringLiteral("share-poster-save"), false, actions);
    m_wechat = sharePosterButton(QStringLiteral("发送给微信好友"), QStringLiteral("share-poster-wechat"), true, actions);
    m_moments = sharePosterButton(QStringLiteral("分享到朋友圈"), QStringLiteral("share-poster-moments"), false, actions);
    // Equal stretch factors give the visible buttons equal shares of a row.
    for (QPushButton *button : { m_save, m_wechat, m_moments })
        m_buttonRow->addWidget(button, 1);
    actionsColumn->addLayout(m_buttonRow);
    // Centred and at most 560 wide; narrower panels give it their whole width.
    panelInnerRow->addStretch(0);
    panelInnerRow->addWidget(actions, 1);
    panelInnerRow->addStretch(0);
    m_panelScroll->setWidget(panelInner);
    panelColumn->addWidget(m_panelScroll);
    contentColumn->addWidget(m_panel);
    m_panel->installEventFilter(this);
    m_body->addWidget(content);

    m_notCurrent = new NuvoLabel(kNotCurrentText);
    m_notCurrent->setObjectName(QStringLiteral("share-poster-not-current"));
    m_notCurrent->setAlignment(Qt::AlignCenter);
    m_notCurrent->setWordWrap(true);
    m_notCurrent->setFont(theme.text(NuvoTextRole::BodyMedium).font);
    m_body->addWidget(m_notCurrent);
    frame->setBody(m_body);

    QPointer<SharePosterViewModel> viewModel(m_viewModel.get());
    connect(m_save, &QPushButton::clicked, this,
        [viewModel] { fireAndForget(runPosterAction(viewModel, std::nullopt, WechatShareTarget::friends)); });
    connect(m_wechat, &QPushButton::clicked, this, [viewModel] {
        fireAndForget(runPosterAction(viewModel, SharePlatform::wechat, WechatShareTarget::friends));
    });
    connect(m_moments, &QPushButton::clicked, this, [viewModel] {
        fireAndForget(runPosterAction(viewModel, SharePlatform::wechat, WechatShareTarget::moments));
    });
    connect(m_viewModel.get(), &SharePosterViewModel::stateChanged, this, &SharePosterPreviewPage::render);
    connect(m_viewModel.get(), &SharePosterViewModel::toastRequested, this,
        [this](const QString &message, SharePosterViewModel::ToastKind kind) {
            // Stays empty for any kind other than success and error, which shows the toast without
            // a type.
            std::optional<NuvoToastType> type;
            if (kind == SharePosterViewModel::ToastKind::success)
                type = NuvoToastType::Success;
            else if (kind == SharePosterViewModel::ToastKind::error)
                type = NuvoToastType::Error;
            NuvoToast::show(this, message, type);
        });
    // The new value is ignored because render() reads the session and capabilities again itself;
    // one handler therefore serves both providers.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen(this, sessionIdentityProvider, redraw);
    m_container.listen(this, shareCapabilitiesProvider, redraw);
    // The connections above report only changes, so the initial state has to be drawn once here.
    render();
}

SharePosterPreviewPage::~SharePosterPreviewPage() = default;

QCoro::Task<void> SharePosterPreviewPage::present(QWidget *context, ProviderContainer &container, ShareLink link)
{
    auto *page = new SharePosterPreviewPage(container, holderMaker(container, std::move(link)));
    auto showing = LegalPageStack::present(context, page);
    co_await std::move(showing);
}

// Called from the app bar's own back handler. Deleting the page directly would destroy the objects
// that handler is still running in, so it is hidden now and deleted from the event loop.
void SharePosterPreviewPage::back()
{
    hide();
    deleteLater();
}

bool SharePosterPreviewPage::buttonsStacked() const
{
    return m_buttonRow->direction() == QBoxLayout::TopToBottom;
}

// The view model's render input. The page can be destroyed during the wait, so everything after it
// goes through the guarded pointer and not through this. A vanished page and an empty renderer
// both end in the same error, thrown to the awaiting caller.
QCoro::Task<QByteArray> SharePosterPreviewPage::renderPoster()
{
    QPointer<SharePosterPreviewPage> self(this);
    // The end of the current frame, no longer: pictures still loading are captured as drawn now.
    Completer<void> frame;
    // The timer has no receiver object on purpose of the wait: it fires even if the page is
    // destroyed, so the coroutine is resumed and can fail properly instead of hanging.
    QTimer::singleShot(0, [frame]() mutable { frame.complete(); });
    auto waiting = frame.future();
    co_await std::move(waiting);
    if (!self || !self->m_canvas)
        throw qrImageSaveError(QStringLiteral("海报生成失败，请稍后重试"));
    const SharePosterRenderer renderer = self->m_container.read(sharePosterRendererProvider);
    if (!renderer)
        throw qrImageSaveError(QStringLiteral("海报生成失败，请稍后重试"));
    // The renderer gets the live canvas of the preview, not a copy made for export.
    co_return renderer(*self->m_canvas);
}

// Sets every visible part from the current values and keeps no memory of what changed, so it may
// be called at any time and any number of times.
void SharePosterPreviewPage::render()
{
    const bool current = m_viewModel->isCurrent();
    m_body->setCurrentIndex(current ? 0 : 1);
    const SharePosterViewState &state = m_viewModel->state();
    const bool wechat = m_container.read(shareCapabilitiesProvider).wechat;
    m_wechat->setVisible(wechat);
    m_moments->setVisible(wechat);
    // One busy flag disables all three buttons, so a running save also blocks both WeChat actions
    // and the reverse.
    for (QPushButton *button : { m_save, m_wechat, m_moments })
        button->setEnabled(!state.busy);
    const QString status = state.status.value_or(QString());
    // render() also runs for session and capability changes. Comparing the text first announces a
    // status once, when it changes, and clearing it announces nothing.
    if (m_status->text() != status) {
        m_status->setText(status);
        if (!status.isEmpty()) {
            // A live region: screen readers read each new status.
            QAccessibleEvent changed(m_status, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
    m_status->setAccessibleName(status);
    m_status->setVisible(!status.isEmpty());
    // Comes last because showing or hiding buttons and the status line changes the height the
    // panel needs.
    layoutButtons();
}

void SharePosterPreviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPreview();
    layoutButtons();
}

bool SharePosterPreviewPage::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport and the panel can change size after the page's own resize event, or without
    // one, for instance when a vertical scroll bar takes some width. The event is then passed on,
    // so the watched widgets still handle it.
    if (event->type() == QEvent::Resize) {
        if (watched == m_previewScroll->viewport())
            layoutPreview();
        else if (watched == m_panel)
            layoutButtons();
    }
    return QWidget::eventFilter(watched, event);
}

void SharePosterPreviewPage::layoutPreview()
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    const int available = m_previewScroll->viewport()->width();
    // Leaves the padding free on both sides and never exceeds the canvas's own width. The lower
    // bound of 1 covers a viewport narrower than its padding, as before the first layout;
    // std::clamp needs canvasWidth to be at least 1.
    const int boxWidth = std::clamp(available - 2 * style.pagePadding, 1, style.canvasWidth);
    // Keeps the poster at 3:4, rounding down: a width of 300 gives 400, and 301 gives 401.
    const int boxHeight = boxWidth * 4 / 3;
    m_preview->setFixedSize(boxWidth, boxHeight);
    m_canvas->setGeometry(0, 0, boxWidth, boxHeight);
    // Caps the panel at a share of the page's height; the preview, which has the stretch, gets the
    // rest.
    m_panel->setMaximumHeight(int(height() * style.panelMaxHeightFraction));
}

void SharePosterPreviewPage::layoutButtons()
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    // Desktop widgets have no text scale of their own: the width alone decides.
    const bool stacked = m_panel->width() < style.panelColumnBelow;
    // The limit itself still counts as wide: a panel exactly panelColumnBelow wide keeps its
    // buttons in a row.
    m_buttonRow->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Measured after the direction is set, since a column of buttons needs more height than a row.
    const int wanted = m_panelScroll->widget()->sizeHint().height();
    // Asks for the full content height up to the cap used in layoutPreview(). With a cap of 240,
    // content wanting 100 gets 100, while content wanting 300 gets 240 and scrolls.
    m_panelScroll->setMinimumHeight(std::min(wanted, int(height() * style.panelMaxHeightFraction)));
}
