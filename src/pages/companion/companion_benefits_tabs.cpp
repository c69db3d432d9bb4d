// The invitation, records and income tabs of the benefits page.
#include "pages/companion/companion_benefits_page.h"

#include "api/companion/companion_labels.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_bottom_sheet.h"
#include "components/common/nuvo_content_height_scroll_area.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_menu_style.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"
#include "config/app_config.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/share/share_system.h"
#include "platform/share/share_system_error.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/companion/companion_invite_link.h"
#include "services/share/share_service_providers.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_benefits_state.h"
#include "viewmodels/companion/companion_withdrawal_state.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Green marks money that can be withdrawn, a reward in the records and a withdrawal's status;
// amber marks rewards still to be earned or reviewed; grey is for captions and notes.
constexpr QColor kTabsGreen(0x24, 0x8A, 0x52);
constexpr QColor kTabsAmber(0xC2, 0x7C, 0x1A);
constexpr QColor kTabsGrey(0x7A, 0x82, 0x7D);

// The button is made without a parent, so the caller must put it into a layout or panel that takes
// it over. The key becomes the object name, by which the widget can be looked up.
QPushButton *tabsButton(const QString &text, const QString &key, NuvoButtonKind kind)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Lays out the fixed parts of the invitation tab. The campaign view stays empty here and is filled
// by renderInvite(), which also decides whether the share button shows; the balance card is drawn
// by a callback once there is an account to draw.
void CompanionBenefitsPage::buildInvite(QVBoxLayout *column)
{
    // The callbacks below can run later than this method, so they hold a QPointer that turns null
    // when the page is destroyed, and test it before they use the page.
    QPointer<CompanionBenefitsPage> self(this);
    column->addWidget(new CompanionGiftIllustration);
    auto *headline = static_cast<QLabel *>(companionBenefitText(QStringLiteral("邀请新用户下载，领取奖励"), 20, 600));
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    m_campaignView = new CompanionAsyncView;
    m_campaignView->setObjectName(QStringLiteral("companion-invite-campaign"));
    connect(m_campaignView, &CompanionAsyncView::retryRequested, this, [this] { m_state->retryCampaigns(); });
    column->addWidget(m_campaignView);
    column->addWidget(new CompanionInvitationSteps);
    // The card reads the current campaign at the moment it is built, not later. That is why
    // renderInvite() marks the account as not shown after a campaign change: without a new card
    // the rules link would keep the old campaign's text.
    addAccountView(column, [self](const CompanionAccount &account) -> QWidget * {
        auto *card = new CompanionPanel;
        card->setObjectName(QStringLiteral("companion-invitation-balance"));
        auto *amountsBox = new CompanionBreakpointBox(280);
        QBoxLayout *amounts = amountsBox->box();
        auto *pending = new QVBoxLayout;
        pending->addWidget(companionBenefitText(QStringLiteral("待审核"), 12, 400, kTabsGrey));
        // The test is on whether the account carries a pending figure, not on its size: a pending
        // reward of 0 is still written as money, while a missing figure shows "查看记录" so that it is
        // not mistaken for zero.
        pending->addWidget(new CompanionBenefitAmount(account.pendingInvitationRewardMinor
                ? companionMoney(*account.pendingInvitationRewardMinor)
                : QStringLiteral("查看记录"),
            22, kTabsAmber));
        auto *available = new QVBoxLayout;
        available->addWidget(companionBenefitText(QStringLiteral("可提现"), 12, 400, kTabsGrey));
        available->addWidget(new CompanionBenefitAmount(companionMoney(account.availableCashMinor), 22, kTabsGreen));
        // A thin line between the two amounts, turning with them.
        auto *divider = new QFrame;
        divider->setObjectName(QStringLiteral("companion-invitation-balance-divider"));
        divider->setFrameShape(QFrame::VLine);
        divider->setStyleSheet(QStringLiteral("color: #E5E8E6;"));
        // Side by side the amounts need an upright line between them; stacked, the same frame
        // becomes a horizontal one. The upright shape set above is just the start value.
        amountsBox->setOnArrange([divider](bool sideBySide) {
            divider->setFrameShape(sideBySide ? QFrame::VLine : QFrame::HLine);
        });
        amounts->addLayout(pending, 1);
        amounts->addWidget(divider);
        amounts->addLayout(available, 1);
        card->addView(amountsBox);
        auto *links = new QHBoxLayout;
        links->addStretch(1);
        auto *records = tabsButton(QStringLiteral("奖励记录 ›"), QStringLiteral("companion-invite-records"), NuvoButtonKind::Text);
        // The button itself is the context object of the connection, so the handler goes away with
        // the card when the card is replaced.
        QObject::connect(records, &QPushButton::clicked, records, [self] {
            if (self)
                self->open(QStringLiteral("records"));
        });
        links->addWidget(records);
        if (self) {
            // Without a current campaign there are no rules to show and the link is left out; the
            // records link stays, since past rewards can still be looked up.
            if (const std::optional<CompanionBenefitItem> campaign = self->m_state->currentCampaign()) {
                auto *rules = tabsButton(QStringLiteral("活动规则 ›"), QStringLiteral("companion-invite-rules"), NuvoButtonKind::Text);
                const QString title = QStringLiteral("活动规则 · ") + campaign->title;
                const QString text = campaign->rules;
                // Title and rules are copied into the handler, as the campaign is a local that
                // ends with this block. The dialog therefore shows the rules of the campaign the
                // card was drawn with.
                QObject::connect(rules, &QPushButton::clicked, rules, [self, title, text] {
                    if (self)
                        self->showRules(title, text);
                });
                links->addWidget(rules);
            }
        }
        links->addStretch(1);
        card->column()->addLayout(links);
        auto *withdraw = tabsButton(QStringLiteral("查看提现"), QStringLiteral("companion-invite-income"), NuvoButtonKind::Outlined);
        QObject::connect(withdraw, &QPushButton::clicked, withdraw, [self] {
            if (self)
                self->open(QStringLiteral("income"));
        });
        card->addView(withdraw);
        return card;
    });
    auto *share = tabsButton(QStringLiteral("分享邀请"), QStringLiteral("companion-invite-share"), NuvoButtonKind::Filled);
    connect(share, &QPushButton::clicked, this, [this] { inviteCode(); });
    // Kept so that renderInvite() can hide the button while no campaign is current.
    m_shareButton = commandButton(share);
    column->addWidget(share);
    column->addWidget(new CompanionBenefitNote(QStringLiteral(
        "邀请新用户下载并首次打开，按活动规则核验资格。奖励不要求下单，经平台审核与复核后发放，提交邀请来源不代表已到账。")));
    auto *bindButton = tabsButton(QStringLiteral("填写邀请来源"), QStringLiteral("companion-invite-bind"), NuvoButtonKind::Text);
    connect(bindButton, &QPushButton::clicked, this, [this] { bind(); });
    column->addWidget(commandButton(bindButton));
}

// Redraws the campaign area from the state: loading, failure, no campaign, or the reward with an
// optional switch. It also keeps the share button and the balance card in step with the current
// campaign.
void CompanionBenefitsPage::renderInvite()
{
    const CompanionBenefitsView &view = m_state->state();
    // The shortcut compares the campaign list alone. Once a campaign is selected it is not taken,
    // because an unchanged list does not tell whether the selection moved from one campaign to
    // another.
    if (m_campaignsShown && m_shownCampaigns == view.campaigns && !view.selectedCampaign)
        return;
    m_campaignsShown = true;
    m_shownCampaigns = view.campaigns;
    const std::optional<CompanionBenefitItem> campaign = m_state->currentCampaign();
    // Set before the early returns below, so the button also follows the campaign while the list
    // is loading or has failed.
    if (m_shareButton)
        m_shareButton->setVisible(campaign.has_value());
    if (!m_campaignView)
        return;
    // A selected campaign outranks the state of the list: while the list reloads or fails, its
    // reward stays on screen instead of giving way to a spinner or an error.
    if (view.campaigns.isLoading() && !view.selectedCampaign) {
        m_campaignView->showLoading();
        return;
    }
    if (view.campaigns.hasError() && !view.selectedCampaign) {
        // The async view draws the failure, and its retry signal was connected in buildInvite().
        // This branch has no content to offer, hence the builder that returns nullptr.
        m_campaignView->show(view.campaigns, [](const auto &) { return nullptr; });
        return;
    }
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    // Having no campaign is a normal result, not an error: the text says that earlier rewards can
    // still be looked up, and the share button was hidden above.
    if (!campaign) {
        auto *none = static_cast<QLabel *>(companionBenefitText(
            QStringLiteral("暂无进行中的邀请活动，已有奖励记录仍可查询"), 13, 400, kTabsGrey,
            QStringLiteral("companion-invite-no-campaign")));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    } else {
        auto *reward = static_cast<QLabel *>(companionBenefitText(
            QStringLiteral("每位有效新用户奖励 ") + companionMoney(campaign->rewardMinor), 18, 600, kTabsAmber,
            QStringLiteral("companion-invite-reward")));
        reward->setAlignment(Qt::AlignCenter);
        column->addWidget(reward);
        // The button carries the title of the campaign in use, so the user sees what a switch
        // would replace.
        if (m_state->offersCampaignSwitch()) {
            auto *change = tabsButton(campaign->title + QStringLiteral(" · 切换活动"),
                QStringLiteral("companion-invite-switch"), NuvoButtonKind::Text);
            connect(change, &QPushButton::clicked, this, [this] { selectCampaign(); });
            column->addWidget(change, 0, Qt::AlignHCenter);
        }
    }
    // Reached with or without a campaign, but not while loading or after a failure; those branches
    // returned earlier and leave the balance card as it was.
    m_campaignView->showContent(area);
    // The balance card's "活动规则" follows the campaign.
    m_accountShown = false;
}

// Opens a sheet with the invitation campaigns and hands the picked one to the state. The navigator
// for the guarded modal comes from the router, so without a router nothing opens.
void CompanionBenefitsPage::selectCampaign()
{
    if (!m_router)
        return;
    QPointer<CompanionBenefitsPage> self(this);
    fireAndForget(GuardedNavigation::runGuardedModal(m_router->navigatorOf(this), [self]() -> QCoro::Task<void> {
        // The page is tested at the start of the body, because the sheet needs it as parent and
        // the list is built through it.
        if (!self)
            co_return;
        const NuvoMenuStyle &menu = NuvoMenuStyle::standard();
        auto *sheet = new NuvoBottomSheet(self, menu.surface, menu.sheetBarrier, menu.sheetCornerRadius,
            CompanionStyle::standard().campaignSheetHeightFraction);
        sheet->setObjectName(QStringLiteral("companion-campaign-picker"));
        auto *content = new QWidget;
        auto *outer = new QVBoxLayout(content);
        // The right margin is 8 here and the rows add 8 of their own, so the cards end 16 px from
        // the edge like the left side (8 + 8 = 16), while the scroll area itself reaches 8 px
        // further out than the cards.
        outer->setContentsMargins(16, 12, 8, 0);
        outer->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->addWidget(companionBenefitText(QStringLiteral("选择邀请活动"), 20, 600), 1);
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("companion-campaign-close"));
        close->setIcon(NuvoIcons::icon(NuvoIconShape::Close, QColor(0x22, 0x2B, 0x26), 22));
        close->setIconSize(QSize(22, 22));
        close->setToolTip(nuvoPlainToolTip(QStringLiteral("关闭活动选择")));
        close->setAccessibleName(QStringLiteral("关闭活动选择"));
        close->setAutoRaise(true);
        QPointer<NuvoBottomSheet> sheetPointer(sheet);
        // Closing this way leaves the shared choice empty, so the state is not touched after the
        // sheet ends.
        QObject::connect(close, &QToolButton::clicked, sheet, [sheetPointer] {
            if (sheetPointer)
                sheetPointer->finish(std::nullopt);
        });
        header->addWidget(close, 0, Qt::AlignTop);
        outer->addLayout(header);
        auto *column = new QWidget;
        auto *rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 8, 16);
        // The sheet's result merely says how it ended; the campaign itself travels through this
        // shared slot. The row handlers and the waiting coroutine both hold it, so it lives as
        // long as either needs it.
        auto chosen = std::make_shared<std::optional<CompanionBenefitItem>>();
        QWidget *list = self->benefitList(QStringLiteral("/invitation-campaigns"), QStringLiteral("暂无记录"),
            [chosen, sheetPointer](const CompanionBenefitItem &item) -> QWidget * {
                auto *panel = new CompanionPanel;
                panel->addView(companionBenefitText(item.title, 14, 600));
                panel->addView(companionBenefitText(QStringLiteral("有效邀请奖励 ") + companionMoney(item.rewardMinor), 13));
                auto *pick = tabsButton(QStringLiteral("选择此活动"), QStringLiteral("companion-campaign-pick"), NuvoButtonKind::Filled);
                QObject::connect(pick, &QPushButton::clicked, pick, [chosen, sheetPointer, item] {
                    // The first pick wins. If the user presses campaign A and then B while the
                    // sheet is still going away, the second press returns here and A stays chosen.
                    if (!sheetPointer || sheetPointer->isFinished())
                        return;
                    *chosen = item;
                    sheetPointer->finish(NuvoAlertDialog::kConfirmed);
                });
                panel->addView(pick);
                return panel;
            });
        rows->addWidget(list);
        // Takes the spare height, so that a short list of campaigns stays at the top of the sheet.
        rows->addStretch(1);
        auto *scroll = new NuvoContentHeightScrollArea;
        scroll->setObjectName(QStringLiteral("companion-campaign-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The campaigns lie on the sheet's own white, not on the page's background.
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        scroll->setWidget(column);
        outer->addWidget(scroll, 1);
        sheet->setContent(content);
        // The sheet grows with the campaigns as their pages arrive, up to its limit.
        if (auto *paged = qobject_cast<NuvoPagedListBase *>(list)) {
            QObject::connect(paged, &NuvoPagedListBase::rendered, sheet, [sheetPointer] {
                if (sheetPointer)
                    sheetPointer->refitContent();
            });
        }
        auto choosing = sheet->result();
        (void)co_await std::move(choosing);
        // The page may have been destroyed during the wait, so it is tested first. One star reads
        // the optional in the shared slot, two read the campaign in it; an empty slot means the
        // sheet was closed without a pick.
        if (self && *chosen)
            self->m_state->selectCampaign(**chosen);
    }));
}

// Requests the invitation code of the current campaign and offers it in a dialog: the code and,
// where one can be made, the link, with buttons to send or copy them. If no code comes back, no
// dialog opens.
void CompanionBenefitsPage::inviteCode()
{
    const std::optional<CompanionBenefitItem> campaign = m_state->currentCampaign();
    if (!campaign)
        return;
    QPointer<CompanionBenefitsPage> self(this);
    // The page pointer and the campaign are passed as parameters, not captured: a coroutine copies
    // its parameters into its own frame, whereas captures would die with this temporary lambda at
    // the end of the statement. The copy also keeps the campaign fixed if the user switches during
    // the request.
    fireAndForget([](QPointer<CompanionBenefitsPage> self, CompanionBenefitItem campaign) -> QCoro::Task<void> {
        // A QCoro task starts running at once, so the page is still there on this line. After the
        // wait that no longer holds, and it is tested again.
        auto requesting = self->m_state->requestInviteCode(campaign);
        const std::optional<CompanionInvitationCode> code = co_await std::move(requesting);
        if (!self || !code)
            co_return;
        // The link is optional. Without it the dialog leaves out the link text, the WeChat button
        // and the copy-link button, and the user can still copy the bare code.
        const std::optional<QUrl> link = companionInviteLink(code->code.trimmed(), AppConfig::current().webOrigin);
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setObjectName(QStringLiteral("companion-invite-dialog"));
        dialog->setTitle(QStringLiteral("分享邀请"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto *codeLabel = static_cast<QLabel *>(companionBenefitText(code->code, 18, 600));
        codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(codeLabel);
        if (link) {
            // The same fully encoded form is used for the label, the copied text and the shared
            // link, so all three are identical.
            auto *linkLabel = static_cast<QLabel *>(companionBenefitText(link->toString(QUrl::FullyEncoded), 12));
            linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(linkLabel);
        }
        column->addWidget(companionBenefitText(code->rules, 12, 400, kTabsGrey));
        column->addWidget(companionBenefitText(QStringLiteral("有效至 ") + companionTime(code->expiresAt), 12, 400, kTabsGrey));
        dialog->setContentWidget(content);
        // Read once while the dialog is being built. If the answer is still loading or has failed,
        // WeChat counts as not installed, and the button does not appear later in this dialog.
        const AsyncValue<bool> wechat = self->m_container.read(wechatInstalledForShareProvider);
        if (link && wechat.hasValue() && !wechat.hasError() && wechat.value()) {
            auto *send = new QPushButton(QStringLiteral("发送给微信好友"));
            const QString linkText = link->toString(QUrl::FullyEncoded);
            const QString title = campaign.title;
            QObject::connect(send, &QPushButton::clicked, send, [self, linkText, title] {
                if (!self)
                    return;
                // The share system is passed on as a shared pointer, so the running share keeps it
                // alive even if the page goes away meanwhile.
                const std::shared_ptr<ShareSystem> share = self->m_container.read(shareSystemProvider);
                fireAndForget([](QPointer<CompanionBenefitsPage> self, std::shared_ptr<ShareSystem> share, QString link,
                                  QString title) -> QCoro::Task<void> {
                    // Starts as the success text and is replaced in the handlers below, so a
                    // single toast at the end covers every outcome. It speaks of a share that was
                    // started, not of one that arrived.
                    QString message = QStringLiteral("已发起微信分享，奖励进度请查看记录");
                    try {
                        const QString origin = AppConfig::current().webOrigin;
                        auto sharing = share->shareLink(SharePlatform::wechat,
                            QStringLiteral("邀请你下载 MaroVane，首次打开后按活动规则参与新用户邀请。"),
                            origin + QStringLiteral("/assets/social-share-card.png"), title, link);
                        co_await std::move(sharing);
                    } catch (const ClientError &error) {
                        // A failure without a text of its own falls back to the general advice to
                        // copy the link.
                        message = shareSystemFailureText(error).value_or(QStringLiteral("暂时无法分享，可复制邀请链接后发送"));
                    } catch (...) {
                        // Nobody awaits this coroutine, so other exceptions are turned into the
                        // same message here instead of leaving it.
                        message = QStringLiteral("暂时无法分享，可复制邀请链接后发送");
                    }
                    // The share may finish after the page is gone; then there is nowhere to show
                    // the toast and the outcome is dropped.
                    if (self)
                        NuvoToast::show(self, message, std::nullopt, CompanionBenefitsState::kNoticeDuration);
                }(self, share, linkText, title));
            });
            dialog->addAction(send);
        }
        // Adds one copy button to the dialog. The handler takes copies of its texts, since it runs
        // after this function has returned. Writing to the clipboard does not need the page; the
        // toast does, so only that is guarded.
        auto copyAction = [dialog, self](const QString &label, const QString &text, const QString &message) {
            auto *copy = new QPushButton(label);
            QObject::connect(copy, &QPushButton::clicked, copy, [self, text, message] {
                QApplication::clipboard()->setText(text);
                if (self)
                    NuvoToast::show(self, message);
            });
            dialog->addAction(copy);
        };
        if (link)
            copyAction(QStringLiteral("复制邀请链接"), link->toString(QUrl::FullyEncoded), QStringLiteral("已复制邀请链接"));
        copyAction(QStringLiteral("复制邀请码"), code->code, QStringLiteral("已复制邀请码"));
        dialog->addAction(QStringLiteral("关闭"), NuvoAlertDialog::kCancelled);
        // The result is not used because the buttons carry their own handlers; the wait just lasts
        // until the dialog closes.
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
    }(self, *campaign));
}

// Asks for an inviter's code and passes it to the state. The page pointer is a coroutine parameter
// for the same reason as in inviteCode(), and a dialog that returns no code ends the action.
void CompanionBenefitsPage::bind()
{
    QPointer<CompanionBenefitsPage> self(this);
    fireAndForget([](QPointer<CompanionBenefitsPage> self) -> QCoro::Task<void> {
        CompanionTextDialogOptions options;
        options.label = QStringLiteral("邀请码");
        auto asking = companionTextDialog(self, QStringLiteral("填写邀请来源"), options);
        const std::optional<QString> code = co_await std::move(asking);
        if (!self || !code)
            co_return;
        // The result is discarded: this method reports neither success nor failure itself.
        auto binding = self->m_state->bindInviter(*code);
        (void)co_await std::move(binding);
    }(self));
}

// Puts the user's own invitations above the appeals. The row callback builds one card per
// invitation, with status and reward on top.
void CompanionBenefitsPage::buildRecords(QVBoxLayout *column)
{
    QPointer<CompanionBenefitsPage> self(this);
    column->addWidget(companionSectionTitle(QStringLiteral("我的邀请与奖励")));
    column->addSpacing(12);
    column->addWidget(benefitList(QStringLiteral("/invitations"), QStringLiteral("暂无邀请记录"),
        [self](const CompanionBenefitItem &item) -> QWidget * {
            auto *panel = new CompanionPanel;
            auto *top = new QHBoxLayout;
            top->addWidget(companionBenefitText(companionBenefitStatus(item.status), 14, 500), 1);
            top->addWidget(companionBenefitText(companionMoney(item.rewardMinor), 14, 700, kTabsGreen));
            panel->column()->addLayout(top);
            // The reason is optional; an empty one would leave a blank line in the card.
            if (!item.reason.isEmpty())
                panel->addView(companionBenefitText(item.reason, 13));
            panel->addView(companionBenefitText(companionTime(item.createdAt), 12, 400, kTabsGrey));
            auto *appeal = tabsButton(QStringLiteral("申请核验与申诉"), QStringLiteral("companion-invitation-appeal"),
                NuvoButtonKind::Text);
            // Only the id is copied for the click. The item is a reference valid during this call,
            // so the handler must not hold on to it.
            const QString id = item.id;
            QObject::connect(appeal, &QPushButton::clicked, appeal, [self, id] {
                if (self)
                    self->appeal(QStringLiteral("invitation"), id);
            });
            panel->addView(appeal);
            return panel;
        }));
    column->addWidget(appeals());
}

// Builds the income tab from the top down: balance, withdrawal, payee accounts, withdrawal
// records, appeals and cash ledger. The first two cards are separate account views, each drawn
// from the account it is handed.
void CompanionBenefitsPage::buildIncome(QVBoxLayout *column)
{
    QPointer<CompanionBenefitsPage> self(this);
    addAccountView(column, [](const CompanionAccount &account) -> QWidget * {
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("companion-income-balance"));
        panel->addView(companionBenefitText(QStringLiteral("可提现余额"), 13, 400, kTabsGrey));
        panel->addView(new CompanionBenefitAmount(companionMoney(account.availableCashMinor), 28, kTabsGreen));
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #E5E8E6;"));
        panel->addView(line);
        QString held = QStringLiteral("冻结金额 ") + companionMoney(account.frozenCashMinor);
        // The debt is added to the line just when there is one: with a debt of 0 the user reads
        // the frozen amount alone.
        if (account.cashDebtMinor > 0)
            held += QStringLiteral("    待抵扣金额 ") + companionMoney(account.cashDebtMinor);
        panel->addView(companionBenefitText(held, 13));
        panel->addView(companionBenefitText(
            QStringLiteral("余额、冻结金额与实际到账记录分别展示，以提现处理结果为准。"), 12, 400, kTabsGrey));
        // Points are a plain count, not money in minor units, so 30 is written as "30" and does
        // not pass through companionMoney().
        if (account.pointsDebt > 0)
            panel->addView(companionBenefitText(QStringLiteral("待抵扣积分 ") + QString::number(account.pointsDebt)
                + QStringLiteral("，可在我的积分查看详情。"), 12, 400, kTabsGrey));
        return panel;
    });
    addAccountView(column, [self](const CompanionAccount &account) -> QWidget * {
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("companion-income-withdrawal"));
        // The notices, the maximum and the state of the button below all come from
        // CompanionWithdrawalRules, so the card works out no limits of its own.
        for (const QString &line : CompanionWithdrawalRules::notices(account, false))
            panel->addView(companionBenefitText(line, 13));
        panel->addView(companionBenefitText(
            QStringLiteral("按余额计算最多可提 ") + companionMoney(CompanionWithdrawalRules::maximum(account)), 13));
        // Fixed text, not read from CompanionWithdrawalRules: a change to the minimum, the step or
        // the daily limit has to be carried here by hand.
        panel->addView(companionBenefitText(QStringLiteral("100元起提，每次须为100元整数倍；每天只能申请一次。"), 12, 400, kTabsGrey));
        // The next-day estimate is shown only while the account's cash channel is enabled.
        if (account.cashChannelEnabled)
            panel->addView(companionBenefitText(QStringLiteral("提交后预计次日到账，实际以渠道打款结果为准。"), 12, 400, kTabsGrey));
        auto *apply = tabsButton(QStringLiteral("申请提现"), QStringLiteral("companion-income-withdraw"), NuvoButtonKind::Filled);
        // The verdict is stored as a property rather than through setEnabled(), and before
        // commandButton() receives the button below. eligible() takes an async value, so the
        // account at hand is wrapped as loaded data.
        apply->setProperty("benefitsDisabled",
            !CompanionWithdrawalRules::eligible(AsyncValue<CompanionAccount>::data(account)));
        QObject::connect(apply, &QPushButton::clicked, apply, [self] {
            if (self)
                self->withdraw();
        });
        // Without the page there is no commandButton() to call, and the bare button goes into the
        // panel.
        panel->addView(self ? self->commandButton(apply) : apply);
        return panel;
    });
    column->addSpacing(12);
    MineSettingRowOptions row;
    row.title = QStringLiteral("收款账户");
    row.subtitle = QStringLiteral("查看账户及核验状态");
    row.leading = companionProviderIcon(NuvoIconShape::AccountBalance, CompanionStyle::standard().rowIconSize);
    row.key = QStringLiteral("companion-income-recipients");
    // The row options are copied into the setting row's life beyond this method, so the tap
    // handler goes through the guarded page pointer as well.
    row.onTap = [self] {
        if (self)
            self->push(QStringLiteral("/companion/benefits/recipients"));
    };
    auto *recipients = new CompanionPanel;
    recipients->addView(new MineSettingRow(row));
    column->addWidget(recipients);
    column->addSpacing(24);
    column->addWidget(companionSectionTitle(QStringLiteral("提现记录")));
    column->addWidget(benefitList(QStringLiteral("/withdrawals"), QStringLiteral("暂无记录"),
        [self](const CompanionBenefitItem &item) -> QWidget * {
            auto *panel = new CompanionPanel;
            panel->addView(companionBenefitText(companionMoney(item.amountMinor), 16, 600));
            panel->addView(companionBenefitText(companionBenefitStatus(item.status), 13, 400, kTabsGreen));
            panel->addView(companionBenefitText(item.label, 13));
            panel->addView(companionBenefitText(item.reason, 12, 400, kTabsGrey));
            auto *appeal = tabsButton(QStringLiteral("申诉提现记录"), QStringLiteral("companion-withdrawal-appeal"),
                NuvoButtonKind::Text);
            const QString id = item.id;
            // The same appeal() serves both kinds of record; the first argument tells it that this
            // id belongs to a withdrawal and not to an invitation.
            QObject::connect(appeal, &QPushButton::clicked, appeal, [self, id] {
                if (self)
                    self->appeal(QStringLiteral("withdrawal"), id);
            });
            panel->addView(appeal);
            return panel;
        }));
    column->addWidget(appeals());
    column->addWidget(companionSectionTitle(QStringLiteral("收入流水")));
    // The query narrows the ledger to cash entries.
    column->addWidget(ledgerList(QStringLiteral("/benefits/ledger?asset=cash"), QStringLiteral("暂无记录")));
}

// Opens the withdrawal page and waits for its result, under the state's guard named
// "withdraw-navigation". The router is needed for the push, so without one the method does
// nothing.
void CompanionBenefitsPage::withdraw()
{
    if (!m_router)
        return;
    QPointer<CompanionBenefitsPage> self(this);
    QPointer<AppRouter> router = m_router;
    fireAndForget(m_state->guard(QStringLiteral("withdraw-navigation")).run([self, router]() -> QCoro::Task<void> {
        // Tested again inside, since the router is held weakly and may have gone before the
        // guarded body runs.
        if (!router)
            co_return;
        auto pushing = router->push(QStringLiteral("/companion/benefits/withdrawal"));
        const QVariant result = co_await std::move(pushing);
        // A result of true stands for a submitted request. An invalid QVariant converts to false,
        // so leaving the page without a result shows no toast.
        if (self && result.toBool())
            NuvoToast::show(self, QStringLiteral("提现申请已提交，请在记录中查看处理进度"), std::nullopt,
                CompanionBenefitsState::kNoticeDuration, &self->m_clock);
    }));
}
