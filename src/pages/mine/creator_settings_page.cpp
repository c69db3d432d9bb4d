/*
 * Shows a creator's settings as sections of tappable rows and saves what the user picks in the
 * sheets they open. Each state from the view model passes through render(), which chooses between
 * spinner, error view and content, and rebuilds the rows from scratch. A tap starts a coroutine
 * that copies the current value, awaits a sheet and passes the choice to the view model; the page
 * does not change its rows itself, they follow with the next state. The page owns the view model
 * and can be destroyed while a sheet is open, so these coroutines test a QPointer before using it
 * again.
 */
#include "pages/mine/creator_settings_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_style.h"
#include "components/post/post_watermark_sheet_show.h"
#include "constants/theme/nuvo_css.h"
#include "pages/auth/interest_multi_select_sheet.h"
#include "pages/auth/interest_multi_select_sheet_show.h"
#include "pages/mine/creator_settings_sheets.h"
#include "platform/lifecycle/app_foreground.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_settings_page_view_model.h"
#include "viewmodels/post/post_watermark_sheet_source.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The values for one row. The order of the fields matters, because buildContent() fills them by
// position: a trailing false, false means no divider and no chevron. An empty onTap marks a row
// without an action.
struct CreatorSettingsRowContent {
    QString title;
    QString value;
    std::function<void()> onTap;
    QString key;
    bool divider = true;
    bool chevron = true;
    bool loading = false;
};

// Builds one row and, if asked, a wrapper that holds the row with a thin line under it. The last
// row of a section passes divider as false and comes back without the wrapper, so no line runs
// along the bottom of the card.
QWidget *creatorSettingsRow(CreatorSettingsRowContent content)
{
    const MineStyle &style = MineStyle::standard();
    MineSettingRowOptions options;
    options.title = content.title;
    options.value = content.value;
    options.onTap = std::move(content.onTap);
    options.showChevron = content.chevron;
    options.busy = content.loading;
    options.key = content.key;
    options.minHeight = style.settings.compactMinHeight;
    auto *row = new MineSettingRow(std::move(options));
    if (!content.divider)
        return row;
    auto *framed = new QWidget;
    auto *layout = new QVBoxLayout(framed);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row);
    auto *line = new QWidget;
    line->setFixedHeight(style.settings.dividerThickness);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(style.hairline)));
    layout->addWidget(line);
    return framed;
}

// Puts a bold caption above a card that holds the rows. The caption is indented on the left by the
// same gap that, doubled, separates it from the card.
QWidget *creatorSettingsSection(const QString &title, const QList<QWidget *> &rows)
{
    const MineStyle &style = MineStyle::standard();
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.settings.subtitleGap * 2);
    auto *caption = new NuvoLabel(title);
    QFont font = style.account.caption.font;
    font.setBold(true);
    caption->setFont(font);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    caption->setContentsMargins(style.settings.subtitleGap, 0, 0, 0);
    layout->addWidget(caption);
    MineSectionCardOptions card;
    card.children = rows;
    card.cornerRadius = style.cardRadius;
    layout->addWidget(new MineSectionCard(std::move(card)));
    return box;
}

} // namespace

// Builds the fixed frame once: a thin progress strip above a scroll area, inside the scaffold's
// async body. Only the widget within the scroll area is replaced later, by render(). The views
// have to exist before the subscription, since render() uses the strip, the scroll area and the
// body.
CreatorSettingsPage::CreatorSettingsPage(ProviderContainer &container,
    std::unique_ptr<CreatorSettingsPageViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("creator-settings-page"));
    const MineStyle &style = MineStyle::standard();
    m_content = new QWidget;
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("creator-settings-progress"));
    m_progress->setFixedHeight(style.home.progressHeight);
    m_progress->setAttribute(Qt::WA_StyledBackground);
    m_progress->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(style.brand)));
    outer->addWidget(m_progress);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("creator-settings-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll, 1);

    MineDetailScaffoldOptions frame;
    frame.title = QStringLiteral("创作者设置");
    frame.key = objectName();
    auto *scaffold = MineDetailScaffold::on(this, std::move(frame));
    scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
    m_body = scaffold->asyncBody();
    auto *spinner = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinner);
    spinnerLayout->addWidget(
        new NuvoSpinner(style.account.spinnerSize, style.account.spinnerStroke, style.brand), 0, Qt::AlignCenter);
    // The content is handed over first and loading is shown last, so the page starts on the
    // spinner until a state brings a value.
    m_body->setLoadingView(spinner);
    m_body->showContent(m_content);
    m_body->showLoading();

    m_viewModel->subscribe(this, [this](const CreatorSettingsPageState &state) { render(state); });
    // With this as the context object the connection ends with the page, so the lambda cannot run
    // on a destroyed one.
    connect(&AppForeground::instance(), &AppForeground::resumed, this, [this] { onResumed(); });
    // An earlier load has ended: read the latest settings once the page is shown.
    if (!m_viewModel->state().settings.isLoading()) {
        // Runs from the event loop, after the constructor has returned, and is dropped if the page
        // is destroyed before that. A load still in progress skips this, as its result arrives
        // through the subscription anyway.
        QTimer::singleShot(0, this, [this] { fireAndForget(m_viewModel->refreshLatest()); });
    }
}

CreatorSettingsPage::~CreatorSettingsPage() = default;

// Reads the settings again on return to the foreground only while an interest change is under
// review, as the outcome may have arrived in the meantime. Otherwise coming back causes no
// request.
void CreatorSettingsPage::onResumed()
{
    if (m_viewModel->state().interestPending())
        fireAndForget(m_viewModel->refreshLatest());
}

void CreatorSettingsPage::push(const QString &location)
{
    fireAndForget(GuardedNavigation::pushGuarded(navigator(), location));
}

// Null when the page navigation is gone. The result is looked up for each use and not stored, so
// callers get the navigator of the moment.
RouteNavigator *CreatorSettingsPage::navigator() const
{
    return m_navigation ? m_navigation->navigatorOf(this) : nullptr;
}

// Applies one state to the page. The toast is handled before the early return below, so a message
// also appears when there are no settings to show.
void CreatorSettingsPage::render(const CreatorSettingsPageState &state)
{
    if (state.toastSerial != m_shownToast) {
        m_shownToast = state.toastSerial;
        if (!state.toast.isEmpty())
            NuvoToast::show(this, state.toast);
    }
    // The strip is for a reload over settings already on screen. A first load has no value yet and
    // uses the spinner instead.
    m_progress->setVisible(state.settings.isLoading() && state.settings.hasValue());
    if (!state.settings.hasValue()) {
        // An error is shown only once loading has ended, so pressing retry brings the spinner
        // back. A state with neither value nor error also counts as loading.
        if (state.settings.isLoading() || !state.settings.hasError()) {
            m_body->showLoading();
        } else {
            // Built anew for each failure, because its icon, text and button depend on the error.
            m_body->setErrorView(buildLoadError(state));
            m_body->showError(QString());
        }
        return;
    }
    // The rows are replaced as a whole, so the scroll offset is read before the old widget leaves
    // and would otherwise be lost.
    const int position = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands ownership to the caller, so the old rows must be deleted here.
    // deleteLater() postpones that to the event loop, because this state may have been caused by a
    // click whose handler is still running inside one of those rows.
    QWidget *old = m_scroll->takeWidget();
    if (old)
        old->deleteLater();
    m_scroll->setWidget(buildContent(state));
    // The scaffold's background is the page's.
    NuvoScreenFrame::showBackgroundThrough(m_scroll);
    // Needs the new widget in place, because the scroll bar limits the value to the range it has
    // at that moment.
    m_scroll->verticalScrollBar()->setValue(position);
    m_body->showContent(m_content);
}

// Builds the rows for a state that has settings; render() returns early when there are none, which
// is what allows the dereference below.
QWidget *CreatorSettingsPage::buildContent(const CreatorSettingsPageState &state)
{
    const MineStyle &style = MineStyle::standard();
    const CreatorSettings &settings = *state.settings.maybeValue();
    const bool pending = state.interestPending();
    const bool loading = state.settings.isLoading();

    QList<QWidget *> preferences;
    // While a change is under review the row gets an empty handler, so a second change cannot be
    // started from it. Its busy mark is held back too: a reload during review leaves this row
    // plain, and the status row below tells the user what is going on.
    preferences.append(creatorSettingsRow({ QStringLiteral("主营行业标签"),
        CreatorSettingsPageViewModel::interestSummary(settings.mainInterests),
        pending ? std::function<void()>() : std::function<void()>([this] { fireAndForget(showInterests()); }),
        QStringLiteral("creator-setting-domain"), true, true, loading && !pending }));
    // At most one of these two rows appears, and a pending review takes precedence over a
    // rejection.
    if (pending) {
        preferences.append(creatorSettingsRow({ QStringLiteral("标签变更状态"), QStringLiteral("审核中"),
            [this] { fireAndForget(showPendingInterests()); }, QStringLiteral("creator-setting-interest-pending") }));
    } else if (state.interestRejected()) {
        // Reads pendingInterestChange without a test, so interestRejected() may be true only when
        // that field is set. A missing or empty note falls back to the general text in the row.
        const std::optional<QString> note = settings.pendingInterestChange->reviewReasonNote;
        preferences.append(creatorSettingsRow({ QStringLiteral("上次审核结果"),
            note && !note->isEmpty() ? *note : QStringLiteral("未通过，可重新选择提交"), {},
            QStringLiteral("creator-setting-interest-rejection"), true, false }));
    }
    preferences.append(creatorSettingsRow({ QStringLiteral("水印设置"), state.watermarkLabel(),
        [this] { fireAndForget(showWatermark()); }, QStringLiteral("creator-setting-watermark") }));
    // The visibility has its own load state, apart from the settings. Until it has a value the row
    // has no handler, as the sheet would have no current choice to mark.
    preferences.append(creatorSettingsRow({ QStringLiteral("动态可见范围"), state.visibilityLabel(),
        state.visibility.hasValue() ? std::function<void()>([this] { fireAndForget(showVisibility()); })
                                    : std::function<void()>(),
        QStringLiteral("creator-setting-visibility"), true, true, state.visibility.isLoading() }));
    preferences.append(creatorSettingsRow({ QStringLiteral("专属主页编辑"), {},
        [this] { push(QStringLiteral("/mine/creator-homepage-settings")); },
        QStringLiteral("creator-setting-exclusive-homepage"), false }));

    QList<QWidget *> interaction;
    interaction.append(creatorSettingsRow({ QStringLiteral("内容管理"), {},
        [this] { push(QStringLiteral("/mine/creator-content-management")); }, QStringLiteral("creator-setting-comments") }));
    interaction.append(creatorSettingsRow({ QStringLiteral("设置管理员"), {},
        [this] { push(QStringLiteral("/mine/creator-managers")); }, QStringLiteral("creator-setting-admins") }));
    interaction.append(creatorSettingsRow({ QStringLiteral("私信设置"),
        CreatorSettingsPageViewModel::directMessageLabel(settings.directMessagePolicy),
        [this] { fireAndForget(showDirectMessage()); }, QStringLiteral("creator-setting-dm") }));
    interaction.append(creatorSettingsRow({ QStringLiteral("自动回复"),
        settings.autoReplyEnabled ? QStringLiteral("已开启") : QStringLiteral("已关闭"),
        [this] { fireAndForget(showAutoReply()); }, QStringLiteral("creator-setting-auto-reply"), false }));

    QList<QWidget *> certification;
    // Both rows here are for reading only: they have an empty handler and no chevron.
    certification.append(creatorSettingsRow({ QStringLiteral("认证类型"), settings.certificationName, {},
        QStringLiteral("creator-setting-certification"), true, false }));
    certification.append(creatorSettingsRow({ QStringLiteral("认证时间"),
        CreatorSettingsPageViewModel::dateLabel(settings.certifiedAt), {},
        QStringLiteral("creator-setting-certified-at"), false, false }));

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("creator-settings-content"));
    column->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the background does not spread to the rows and cards
    // inside it.
    column->setStyleSheet(QStringLiteral("#creator-settings-content { background: %1; }").arg(nuvoCssColor(style.pageBackground)));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.home.pageInset, style.home.pageInset, style.home.pageInset, style.home.pageInset);
    layout->setSpacing(style.home.pageInset + style.home.quickGap);
    layout->addWidget(creatorSettingsSection(QStringLiteral("创作偏好"), preferences));
    layout->addWidget(creatorSettingsSection(QStringLiteral("互动管理"), interaction));
    layout->addWidget(creatorSettingsSection(QStringLiteral("认证信息"), certification));
    // Takes up the spare height, so a short page keeps its sections at the top.
    layout->addStretch(1);
    return column;
}

// Builds the view for a failed load in one of two forms: an account that is not a creator yet is
// told so and led back, while other failures offer another try. The state must hold an error,
// which render() has checked, because rethrowing a null exception pointer is undefined behaviour.
QWidget *CreatorSettingsPage::buildLoadError(const CreatorSettingsPageState &state)
{
    const MineStyle &style = MineStyle::standard();
    bool notCreator = false;
    // Rethrowing is the way to learn the type behind an exception pointer. Anything other than an
    // ApiException lands in the second handler and leaves notCreator false.
    try {
        std::rethrow_exception(state.settings.error());
    } catch (const ApiException &error) {
        // Both numbers have to match: a 404 with a different code is treated as an ordinary
        // failure with a retry button.
        notCreator = error.code() == 40401 && error.statusCode() == 404;
    } catch (...) {
    }
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("creator-settings-load-error"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(style.home.pageInset * 2, 0, style.home.pageInset * 2, 0);
    layout->setSpacing(style.home.quickGap * 2);
    layout->addStretch(1);
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(notCreator ? NuvoIconShape::Person : NuvoIconShape::CloudOff, style.muted,
        style.home.errorIconSize * 2)
                        .pixmap(style.home.errorIconSize * 2));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new NuvoLabel(notCreator ? QStringLiteral("创作者身份尚未生效") : QStringLiteral("创作者设置加载失败"));
    title->setFont(style.home.errorTitle.font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.ink)));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    if (notCreator) {
        auto *text = new NuvoLabel(QStringLiteral("当前账号暂时无法使用创作者设置，请返回“我的”页面刷新账号状态。"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setFont(style.home.body.font);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
        layout->addWidget(text);
    }
    auto *button = new QPushButton(notCreator ? QStringLiteral("返回我的") : QStringLiteral("重新加载"));
    button->setObjectName(QStringLiteral("creator-settings-load-error-action"));
    button->setMinimumHeight(style.settings.compactMinHeight);
    button->setCursor(Qt::PointingHandCursor);
    // The first arg() fills both places marked %1, the text and the border, and the second sets
    // the radius. Half the minimum height gives fully round ends: a height of 44 would make it 22.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; padding: 0 24px; }")
                              .arg(nuvoCssColor(style.brand))
                              .arg(style.settings.compactMinHeight / 2));
    // Leaving asks for a refresh of the account's own page first, while this page and its view
    // model still exist. The other branch keeps the page open and loads again.
    connect(button, &QPushButton::clicked, this, [this, notCreator] {
        if (notCreator) {
            m_viewModel->refreshMine();
            if (m_navigation)
                m_navigation->leave(this);
        } else {
            fireAndForget(m_viewModel->refreshLatest());
        }
    });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    // With one part of stretch above and two below, the block sits above the middle: 300 pixels to
    // spare become 100 over it and 200 under it.
    layout->addStretch(2);
    return box;
}

QCoro::Task<void> CreatorSettingsPage::showDirectMessage()
{
    const QPointer<CreatorSettingsPage> self(this);
    const std::optional<CreatorSettings> &settings = m_viewModel->state().settings.maybeValue();
    if (!settings)
        co_return;
    // Copied out of the state before the wait, because settings refers into the view model and its
    // content may be replaced while the sheet is open.
    const QString current = settings->directMessagePolicy;
    auto showing = GuardedNavigation::runGuardedModal(navigator(), [this, current] {
        return showCreatorSettingsChoiceSheet(this, QStringLiteral("私信设置"),
            { { QStringLiteral("所有人"), {}, QStringLiteral("everyone") },
                { QStringLiteral("仅关注的人"), {}, QStringLiteral("following") },
                { QStringLiteral("仅互相关注"), {}, QStringLiteral("mutual") },
                { QStringLiteral("关闭私信"), {}, QStringLiteral("closed") } },
            current, QStringLiteral("creator-dm-"));
    });
    const auto outcome = co_await std::move(showing);
    // The result is an optional inside an optional: the outer one comes from the guarded modal,
    // the inner one from the sheet. If either is empty, nothing is saved.
    if (!self || !outcome || !*outcome)
        co_return;
    co_await self->m_viewModel->saveDirectMessage(**outcome);
}

QCoro::Task<void> CreatorSettingsPage::showVisibility()
{
    const QPointer<CreatorSettingsPage> self(this);
    const std::optional<PostVisibility> &visibility = m_viewModel->state().visibility.maybeValue();
    if (!visibility)
        co_return;
    // The sheet works with strings, so the enum is turned into its API value here to mark the
    // current entry, and the chosen string is turned back by fromApiValue() before saving.
    const QString current = PostVisibilities::apiValue(*visibility);
    auto showing = GuardedNavigation::runGuardedModal(navigator(), [this, current] {
        return showCreatorSettingsChoiceSheet(this, QStringLiteral("动态可见范围"),
            { { QStringLiteral("所有人"), QStringLiteral("所有已登录用户可查看"), QStringLiteral("public") },
                { QStringLiteral("好友与粉丝"), QStringLiteral("好友或关注你的粉丝可以查看"), QStringLiteral("friends") },
                { QStringLiteral("仅自己"), QStringLiteral("仅自己可以查看"), QStringLiteral("private") } },
            current, QStringLiteral("creator-visibility-"));
    });
    const auto outcome = co_await std::move(showing);
    if (!self || !outcome || !*outcome)
        co_return;
    co_await self->m_viewModel->saveVisibility(PostVisibilities::fromApiValue(**outcome));
}

// The returned policy is tested only for being there and is not passed on; the view model is
// merely told that the watermark has changed. A sheet closed without a result leaves it alone.
QCoro::Task<void> CreatorSettingsPage::showWatermark()
{
    const QPointer<CreatorSettingsPage> self(this);
    auto showing = showPostWatermarkSheet(this, PostWatermarkSheetSource(m_container), navigator());
    const std::optional<PostWatermarkPolicy> saved = co_await std::move(showing);
    if (self && saved)
        self->m_viewModel->watermarkChanged();
}

QCoro::Task<void> CreatorSettingsPage::showAutoReply()
{
    const QPointer<CreatorSettingsPage> self(this);
    const std::optional<CreatorSettings> &settings = m_viewModel->state().settings.maybeValue();
    if (!settings)
        co_return;
    const bool enabled = settings->autoReplyEnabled;
    // An absent reply text becomes an empty string, so the sheet gets a plain value in either
    // case.
    const QString content = settings->autoReplyContent.value_or(QString());
    auto showing = GuardedNavigation::runGuardedModal(
        navigator(), [this, enabled, content] { return CreatorAutoReplySheet::ask(this, enabled, content); });
    const auto outcome = co_await std::move(showing);
    if (!self || !outcome || !*outcome)
        co_return;
    co_await self->m_viewModel->saveAutoReply((*outcome)->enabled, (*outcome)->content);
}

// Only shows the interests under review. Nothing of the page is used after the wait, so no
// QPointer is needed here, unlike in the methods that save.
QCoro::Task<void> CreatorSettingsPage::showPendingInterests()
{
    const std::optional<CreatorSettings> &settings = m_viewModel->state().settings.maybeValue();
    if (!settings || !settings->pendingInterestChange)
        co_return;
    const QList<CreatorInterest> interests = settings->pendingInterestChange->interests;
    auto showing = GuardedNavigation::runGuardedModal(
        navigator(), [this, interests] { return showCreatorPendingInterestSheet(this, interests); });
    (void)co_await std::move(showing);
}

// Runs in three steps: the view model prepares a plan, the user picks from its catalogue starting
// at its base ids, and the choice is submitted together with that same plan. Keeping the plan in
// the coroutine means the submission refers to what the user was shown, even if the settings
// reload meanwhile. Each of the first two steps can end the run by returning nothing.
QCoro::Task<void> CreatorSettingsPage::showInterests()
{
    const QPointer<CreatorSettingsPage> self(this);
    auto preparing = m_viewModel->prepareInterestChange();
    const std::optional<CreatorInterestPlan> plan = co_await std::move(preparing);
    if (!self || !plan)
        co_return;
    InterestSheetOptions options;
    options.creatorSettingsStyle = true;
    auto picking = showInterestMultiSelectSheet(this, plan->catalogue, plan->baseIds, options);
    const std::optional<QStringList> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    (void)co_await self->m_viewModel->submitInterestChange(*plan, *chosen);
}
