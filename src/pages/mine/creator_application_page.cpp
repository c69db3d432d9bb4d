/*
 * Builds the whole widget tree once and then redraws it from view model states. Input goes the
 * other way: the widgets call the view model, whose new state comes back through render(). That
 * method picks the body's view, shows either the top block or the form, and passes the parts that
 * need rebuilding to renderStatus(), renderInterests() and renderPortfolio(). Those three remember
 * what they drew last, so typing in the intro doesn't recreate cards, chips or thumbnails. The
 * interest sheet and the rules sheet run as coroutines that must cope with the page being
 * destroyed while they wait.
 */
#include "pages/mine/creator_application_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/creator_application_hero.h"
#include "components/mine/creator_application_status_card.h"
#include "components/mine/creator_application_style.h"
#include "components/mine/creator_benefit_card.h"
#include "components/mine/creator_portfolio_add_tile.h"
#include "components/mine/mine_bottom_sheet.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_inline_notice.h"
#include "components/mine/profile_loading_state.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/auth/interest_multi_select_sheet_show.h"
#include "pages/mine/feedback_evidence_tile.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/creator_application_view_model.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Plain text is forced because interest names also pass through here; QLabel's automatic detection
// could otherwise read a name as rich text.
QLabel *applicationLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent = nullptr)
{
    auto *label = new NuvoLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    label->setWordWrap(true);
    return label;
}

void clearApplicationCardSlot(QVBoxLayout *slot)
{
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately;
    // it returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = slot->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once because deleteLater() only takes effect back in the event loop, and
            // the old card would stay visible beside its replacement until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

CreatorApplicationStatusCardContent applicationCardContentOf(const MineCreatorApplication &application)
{
    CreatorApplicationStatusCardContent content;
    content.status = application.status;
    for (const MineInterest &interest : application.mainInterests)
        content.interestNames << interest.name;
    // An application without a review note gives the card an empty string.
    content.reviewNote = application.reviewReasonNote.value_or(QString());
    return content;
}

// The rules of the review, in a sheet that may grow to the window's height.
class CreatorApplicationRulesSheet final : public MineBottomSheet {
public:
    explicit CreatorApplicationRulesSheet(QWidget *anchor)
        : MineBottomSheet(anchor, QStringLiteral("UP主认证规则与要求"))
    {
        setObjectName(QStringLiteral("creator-application-rules"));
        const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
        for (const QString &line : { QStringLiteral("· 账号状态正常，提交的资料真实有效。"),
                 QStringLiteral("· 创作简介应说明持续创作方向和内容特色。"),
                 QStringLiteral("· 代表作品需为申请人原创，不得侵犯他人权益。"),
                 QStringLiteral("· 审核中不可重复提交；驳回后可按审核说明修改并重新申请。") })
            body()->addWidget(applicationLabel(line, s.body));
    }
};

// Closes with nothing to answer; a page gone before it opens shows nothing.
QCoro::Task<std::optional<int>> showApplicationRules(QPointer<QWidget> anchor)
{
    if (!anchor)
        co_return std::nullopt;
    auto *sheet = new CreatorApplicationRulesSheet(anchor);
    const std::optional<int> result = co_await sheet->result();
    co_return result;
}

} // namespace

CreatorApplicationPage::CreatorApplicationPage(
    std::unique_ptr<CreatorApplicationViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("creator-application"));
    m_loading = new ProfileLoadingState(false);
    m_failed = new ProfileLoadingState(true);
    m_failed->setObjectName(QStringLiteral("creator-application-failed"));
    // Needs m_viewModel already set, since buildForm() connects widgets straight to it; the member
    // initializers have done that by now.
    QWidget *content = buildContent();
    m_scaffold = MineDetailScaffold::on(
        this, MineDetailScaffoldOptions { QStringLiteral("申请成为UP主"), nullptr, nullptr, {}, nullptr, true, {} });
    m_body = m_scaffold->asyncBody();
    m_body->setLoadingView(m_loading);
    m_body->setErrorView(m_failed);
    // The content is handed to the body first and then covered by the loading view. Later,
    // render() brings it back by setting the status to data, without passing the widget again.
    m_body->showContent(content);
    m_body->showLoading();
    m_scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
    connect(m_failed, &ProfileLoadingState::retryRequested, m_viewModel.get(), &CreatorApplicationViewModel::reload);
    // Must stay last: render() uses m_body and nearly every widget that buildContent() creates,
    // without null checks.
    m_viewModel->subscribe(this, [this](const CreatorApplicationState &state) { render(state); });
}

CreatorApplicationPage::~CreatorApplicationPage() = default;

const CreatorApplicationState &CreatorApplicationPage::state() const
{
    return m_viewModel->state();
}

QWidget *CreatorApplicationPage::buildContent()
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("creator-application-content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    scroll->setWidget(m_content);
    // The scaffold's background is the page's.
    NuvoScreenFrame::showBackgroundThrough(scroll);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, s.pageInset);
    column->setSpacing(s.blockGap);

    auto *top = new QWidget;
    m_top = top;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(s.pageInset, s.pageInset, s.pageInset, 0);
    topColumn->setSpacing(s.blockGap);
    // Starts empty. renderStatus() fills it when the application is shown without the form; a
    // rejected application's card goes into m_formCardSlot instead.
    m_topCardSlot = new QVBoxLayout;
    topColumn->addLayout(m_topCardSlot);
    m_pendingNotice = new MineInlineNotice(
        MineInlineNoticeOptions { QStringLiteral("申请正在审核中。当前接口不支持撤回或重复提交，请耐心等待审核结果。"),
            NuvoIconShape::Info, s.brand, QStringLiteral("creator-application-pending-notice") });
    m_ineligibleNotice = new MineInlineNotice(MineInlineNoticeOptions {
        QStringLiteral("当前账号暂不具备 UP 主申请资格，请确认账号状态正常且尚未成为创作者。"), NuvoIconShape::Info,
        s.pending, QStringLiteral("creator-application-ineligible") });
    topColumn->addWidget(m_pendingNotice);
    topColumn->addWidget(m_ineligibleNotice);
    column->addWidget(top);
    column->addWidget(buildForm());
    column->addStretch(1);
    return scroll;
}

QWidget *CreatorApplicationPage::buildForm()
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("creator-application-form"));
    auto *outer = new QVBoxLayout(m_form);
    // No margins here, so the hero spans the full width; the inner body layout carries the side
    // insets for everything below it.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(s.blockGap);
    outer->addWidget(new CreatorApplicationHero);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(s.pageInset, 0, s.pageInset, 0);
    body->setSpacing(s.smallGap);
    outer->addLayout(body);
    m_formCardSlot = new QVBoxLayout;
    body->addLayout(m_formCardSlot);
    const auto heading = [&](const QString &text) {
        QLabel *label = applicationLabel(text, s.heading);
        body->addSpacing(s.smallGap);
        body->addWidget(label);
    };

    heading(QStringLiteral("专属UP主特权"));
    auto *grid = new QGridLayout;
    grid->setSpacing(s.benefitGap);
    const struct {
        MineGlyph glyph;
        const char16_t *title;
        const char16_t *subtitle;
    } benefits[] = {
        { MineGlyph::Home, u"专属主页", u"多维度展示作品" },
        { MineGlyph::Groups, u"粉丝社群", u"一键直达核心人群" },
        { MineGlyph::Bolt, u"动态推荐", u"获得更多曝光权重" },
        { MineGlyph::Verified, u"黄V标识", u"彰显创作者身份" },
    };
    // Fills two columns row by row: index 2 gives row 1, column 0, and index 3 gives row 1, column
    // 1. The bound of 4 must match the length of benefits.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new CreatorBenefitCard(benefits[i].glyph, QString::fromUtf16(benefits[i].title),
                            QString::fromUtf16(benefits[i].subtitle)),
            i / 2, i % 2);
    }
    body->addLayout(grid);

    heading(QStringLiteral("主营行业标签"));
    auto *progress = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(s.smallGap / 2);
    m_catalogLoading = progress;
    body->addWidget(progress);
    m_catalogRetry = new QPushButton(QStringLiteral("标签加载失败，点击重试"));
    m_catalogRetry->setObjectName(QStringLiteral("creator-application-catalog-retry"));
    NuvoTheme::setButtonKind(m_catalogRetry, NuvoButtonKind::Outlined);
    body->addWidget(m_catalogRetry);
    connect(m_catalogRetry, &QPushButton::clicked, m_viewModel.get(), &CreatorApplicationViewModel::retryCatalog);
    m_chips = new NuvoFlowRow(s.smallGap);
    m_chips->setObjectName(QStringLiteral("creator-application-chips"));
    body->addWidget(m_chips);
    m_interestButton = new QPushButton;
    m_interestButton->setObjectName(QStringLiteral("creator-application-interests"));
    m_interestButton->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, s.brand, s.statusIconSize));
    NuvoTheme::setButtonKind(m_interestButton, NuvoButtonKind::Outlined);
    body->addWidget(m_interestButton);
    connect(m_interestButton, &QPushButton::clicked, this, [this] { fireAndForget(chooseInterests()); });

    heading(QStringLiteral("创作简介"));
    m_intro = new QPlainTextEdit;
    m_intro->setObjectName(QStringLiteral("creator-application-intro"));
    m_intro->setPlaceholderText(QStringLiteral("介绍一下你的创作方向和特色…"));
    m_intro->setFont(s.body.font);
    const int line = QFontMetrics(s.body.font).lineSpacing();
    // The field's height is bounded in text lines plus a gap above and below. With a 20 px line, 4
    // lines and a 12 px gap, for example, the bound would be 20 * 4 + 2 * 12 = 104 px. Longer text
    // scrolls inside the field.
    m_intro->setMinimumHeight(line * s.introMinLines + 2 * s.blockGap);
    m_intro->setMaximumHeight(line * s.introMaxLines + 2 * s.blockGap);
    body->addWidget(m_intro);
    m_counter = applicationLabel(QString(), s.note);
    m_counter->setObjectName(QStringLiteral("creator-application-intro-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    body->addWidget(m_counter);
    // Every edit goes to the view model, and render() writes back only if the state's intro
    // differs from what the field holds.
    connect(m_intro, &QPlainTextEdit::textChanged, this, [this] { m_viewModel->setIntro(m_intro->toPlainText()); });

    heading(QStringLiteral("代表作上传（选填）"));
    body->addWidget(applicationLabel(QStringLiteral("最多上传 6 张图片，每张不超过 10 MB"), s.note));
    m_thumbnails = new NuvoFlowRow(s.thumbnailGap);
    m_thumbnails->setObjectName(QStringLiteral("creator-application-portfolio"));
    body->addWidget(m_thumbnails);
    m_addTile = new CreatorPortfolioAddTile;
    body->addWidget(m_addTile);
    // The page is passed along as the parent for the image picker.
    connect(m_addTile, &CreatorPortfolioAddTile::clicked, this,
        [this] { fireAndForget(m_viewModel->pickPortfolio(this)); });

    auto *rules = new QPushButton(QStringLiteral("阅读认证规则与要求"));
    rules->setObjectName(QStringLiteral("creator-application-rules-button"));
    rules->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronRight, s.brand, s.statusIconSize));
    // Right-to-left layout moves the chevron behind the text; the alignment in addWidget() still
    // keeps the button on the left.
    rules->setLayoutDirection(Qt::RightToLeft);
    NuvoTheme::setButtonKind(rules, NuvoButtonKind::Text);
    body->addWidget(rules, 0, Qt::AlignLeft);
    connect(rules, &QPushButton::clicked, this, [this] { fireAndForget(showRules()); });

    m_submit = new QPushButton(QStringLiteral("提交申请"));
    m_submit->setObjectName(QStringLiteral("creator-application-submit"));
    NuvoTheme::setButtonKind(m_submit, NuvoButtonKind::Filled);
    body->addWidget(m_submit);
    CreatorApplicationViewModel *model = m_viewModel.get();
    // The view model is both the connection's context and the captured pointer, so the connection
    // ends with the object the lambda uses.
    connect(m_submit, &QPushButton::clicked, model, [model] { fireAndForget(model->submit()); });
    return m_form;
}

void CreatorApplicationPage::render(const CreatorApplicationState &state)
{
    // Decides which view and which block show. The steps below run for every content, so hidden
    // widgets are kept up to date as well and are right when they appear.
    const CreatorApplicationContent content = state.content();
    if (content == CreatorApplicationContent::loading)
        m_body->showLoading();
    else if (content == CreatorApplicationContent::failed)
        m_body->showError(QString());
    else
        m_body->setStatus(AsyncBody::Status::data);
    renderStatus(state);
    // Other statuses that show without the form get only their card, not this notice.
    m_pendingNotice->setVisible(
        content == CreatorApplicationContent::statusOnly && state.application.status == QLatin1String("pending"));
    m_ineligibleNotice->setVisible(content == CreatorApplicationContent::ineligible);
    // The form opens with its band at the top edge.
    m_top->setVisible(content != CreatorApplicationContent::form);
    m_form->setVisible(content == CreatorApplicationContent::form);
    renderInterests(state);
    // The text is compared first because setPlainText() resets the cursor and the undo history,
    // which would disrupt normal typing. The blocker stops the write from coming back through
    // textChanged into setIntro() in the middle of a render.
    if (m_intro->toPlainText() != state.intro) {
        // Filled from a read, or cut at the limit.
        const QSignalBlocker blocker(m_intro);
        m_intro->setPlainText(state.intro);
        // setPlainText() leaves the cursor at the start; after a cut at the limit the user expects
        // to go on at the end.
        m_intro->moveCursor(QTextCursor::End);
    }
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two.
    m_counter->setText(QStringLiteral("%1/%2").arg(state.intro.size()).arg(CreatorApplicationState::kMaxIntro));
    renderPortfolio(state);
    m_submit->setEnabled(!state.busy());
    m_submit->setText(state.submitting ? QStringLiteral("提交中…") : QStringLiteral("提交申请"));
    // The serial is compared rather than the text, so the same message raised twice gives two
    // toasts, while a redraw for another reason gives none. A serial of 0 shows nothing, as
    // m_shownMessage starts there.
    if (state.messageSerial != m_shownMessage) {
        m_shownMessage = state.messageSerial;
        NuvoToast::show(this, state.message);
    }
}

void CreatorApplicationPage::renderStatus(const CreatorApplicationState &state)
{
    const bool loaded = state.latestLoad == CreatorApplicationLoad::loaded;
    // An empty m_drawnApplication never equals an application, so the first loaded state always
    // gets past this check.
    if (loaded && m_drawnApplication == state.application)
        return;
    // Forgetting the application when nothing is loaded makes the next successful load draw its
    // card again, even if the application is the same as before.
    m_drawnApplication = loaded ? std::optional<MineCreatorApplication>(state.application) : std::nullopt;
    clearApplicationCardSlot(m_topCardSlot);
    clearApplicationCardSlot(m_formCardSlot);
    // Both slots are already cleared here, so a reload or a failure leaves no old card behind.
    if (!loaded)
        return;
    const CreatorApplicationContent content = state.content();
    // At most one slot gets a card: the top one when only the status shows, or the one inside the
    // form when a rejected application is being revised.
    if (content == CreatorApplicationContent::statusOnly)
        m_topCardSlot->addWidget(new CreatorApplicationStatusCard(applicationCardContentOf(state.application)));
    else if (state.application.status == QLatin1String("rejected"))
        m_formCardSlot->addWidget(new CreatorApplicationStatusCard(applicationCardContentOf(state.application)));
}

void CreatorApplicationPage::renderInterests(const CreatorApplicationState &state)
{
    // The progress bar, the retry button and the interest button each stand for one state of the
    // catalog load, so no two of them show together.
    m_catalogLoading->setVisible(state.catalogLoad == CreatorApplicationLoad::loading);
    m_catalogRetry->setVisible(state.catalogLoad == CreatorApplicationLoad::failed);
    const bool loaded = state.catalogLoad == CreatorApplicationLoad::loaded;
    m_interestButton->setVisible(loaded);
    m_interestButton->setText(state.interestButtonText());
    // Chips count as empty until the catalog is loaded, which also clears the drawn ones when it
    // is loaded again.
    const QStringList chips = loaded ? state.chipNames() : QStringList();
    m_chips->setVisible(!chips.isEmpty());
    if (chips == m_drawnChips)
        return;
    m_drawnChips = chips;
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    QList<QWidget *> items;
    for (const QString &name : chips) {
        QLabel *chip = applicationLabel(name, s.body);
        chip->setObjectName(QStringLiteral("creator-application-chip"));
        // Undoes the wrapping set by applicationLabel(), so a chip keeps its name on one line.
        chip->setWordWrap(false);
        chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 4px 10px;")
                                .arg(nuvoCssColor(s.brand), nuvoCssColor(s.benefitTint))
                                .arg(s.cardRadius));
        items << chip;
    }
    m_chips->setItems(items);
}

void CreatorApplicationPage::renderPortfolio(const CreatorApplicationState &state)
{
    // Updated before the early return below, because busy() can change while the pictures stay the
    // same, for instance during a submit.
    m_addTile->setVisible(state.offersAddTile());
    m_addTile->setEnabled(!state.busy());
    // The asset ids stand for the pictures here, so new bytes under unchanged ids don't trigger a
    // redraw. The uploading flag is compared too, as it adds or removes the busy tile.
    if (m_drawnPortfolio == state.portfolioAssetIds && m_drawnUploading == state.uploading)
        return;
    m_drawnPortfolio = state.portfolioAssetIds;
    m_drawnUploading = state.uploading;
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    QList<QWidget *> items;
    for (qsizetype i = 0; i < state.portfolioBytes.size(); ++i) {
        auto *tile = new FeedbackEvidenceTile(state.portfolioBytes.at(i), true);
        tile->setObjectName(QStringLiteral("creator-application-thumbnail"));
        tile->setFixedSize(s.thumbnailSize, s.thumbnailSize);
        QToolButton *remove = tile->removeButton();
        remove->setToolTip(QStringLiteral("删除图片"));
        remove->setAccessibleName(QStringLiteral("删除图片"));
        // Places the button in the top right corner, half a small gap from both edges. With a tile
        // of 80, a button of 20 and a gap of 8, x would be 80 - 20 - 4 = 56 and y would be 4.
        remove->move(s.thumbnailSize - remove->width() - s.smallGap / 2, s.smallGap / 2);
        // The tile keeps the position it was drawn at. This holds because a changed id list
        // rebuilds every tile: once the second of three pictures is removed, the third is redrawn
        // with index 1 instead of 2.
        const int index = int(i);
        connect(tile, &FeedbackEvidenceTile::removeRequested, m_viewModel.get(),
            [model = m_viewModel.get(), index] { model->removePortfolio(index); });
        items << tile;
    }
    // The busy tile comes after the pictures, so the row is visible during a first upload even
    // though there is no picture yet.
    if (state.uploading) {
        auto *busy = new ProfileLoadingState(false);
        busy->setObjectName(QStringLiteral("creator-application-uploading"));
        busy->setFixedSize(s.thumbnailSize, s.thumbnailSize);
        items << busy;
    }
    m_thumbnails->setItems(items);
    m_thumbnails->setVisible(!items.isEmpty());
}

QCoro::Task<void> CreatorApplicationPage::chooseInterests()
{
    // Without a loaded catalog there are no categories to offer, so a call from elsewhere than the
    // button also ends here.
    if (state().catalogLoad != CreatorApplicationLoad::loaded)
        co_return;
    // The page can be destroyed while the sheet is open, and `this` would then dangle after the
    // co_await; the guarded pointer is checked before any member is touched.
    QPointer<CreatorApplicationPage> self(this);
    auto choosing = showInterestMultiSelectSheet(this, state().categories, state().selectedInterestIds);
    const std::optional<QStringList> chosen = co_await std::move(choosing);
    // No value means no choice was made, and the selection stays as it is. An empty list is a
    // value and is passed on.
    if (!self || !chosen)
        co_return;
    m_viewModel->chooseInterests(*chosen);
}

QCoro::Task<void> CreatorApplicationPage::showRules()
{
    QPointer<CreatorApplicationPage> self(this);
    // The lambda holds the guarded pointer rather than `this`, so if the page is gone when the
    // modal gets to open, showApplicationRules() receives null and returns at once.
    auto showing = GuardedNavigation::runGuardedModal(m_navigation ? m_navigation->navigatorOf(this) : nullptr,
        [self]() { return showApplicationRules(QPointer<QWidget>(self.data())); });
    (void)co_await std::move(showing);
}
