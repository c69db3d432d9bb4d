/*
 * Presents the invitation campaign, the invitation balance and the two actions of sharing a code
 * and entering someone else's. The constructor lays out the fixed parts once, while render()
 * refills the campaign area and decides whether sharing is offered. The balance card is a builder
 * kept by the kit and takes its rules link from the current campaign, so render() also makes the
 * kit forget the account it has shown. Dialogs and requests run as detached coroutines, which hold
 * guarded pointers and check them again after a wait, because the page may close meanwhile.
 */
#include "pages/companion/companion_benefits_invite_tab.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_bottom_sheet.h"
#include "components/common/nuvo_content_height_scroll_area.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_benefits_kit.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_benefits_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

CompanionBenefitsInviteTab::CompanionBenefitsInviteTab(CompanionBenefitsKit &kit, QWidget *parent)
    : CompanionBenefitsTabView(kit, parent)
{
    const CompanionStyle &style = CompanionStyle::standard();
    // The kit stores the balance builder among its account views and may call it later, so the
    // builder must be able to tell that the tab is gone.
    QPointer<CompanionBenefitsInviteTab> self(this);
    column()->addWidget(new CompanionGiftIllustration);
    // The cast is unchecked and relies on companionBenefitText creating a QLabel. It is needed
    // because the alignment is set on the label, not on a plain widget.
    auto *headline = static_cast<QLabel *>(
        companionBenefitText(QStringLiteral("邀请新用户下载，领取奖励"), style.benefitHeadline));
    headline->setAlignment(Qt::AlignCenter);
    column()->addWidget(headline);
    // Nothing is put into this view here; it stays without campaign content until render() runs.
    m_campaignView = new CompanionAsyncView;
    m_campaignView->setObjectName(QStringLiteral("companion-invite-campaign"));
    connect(
        m_campaignView, &CompanionAsyncView::retryRequested, this, [this] { this->kit().state().retryCampaigns(); });
    column()->addWidget(m_campaignView);
    column()->addWidget(new CompanionInvitationSteps);
    // The kit shows the view during this call, so balance() may run before the constructor has
    // finished. It reads the kit and the account but none of the tab's own members, and should
    // stay that way.
    kit.addAccountView(column(),
        [self](const CompanionAccount &account) -> QWidget * { return self ? self->balance(account) : nullptr; });
    auto *share
        = companionButton(QStringLiteral("分享邀请"), QStringLiteral("companion-invite-share"), NuvoButtonKind::Filled);
    connect(share, &QPushButton::clicked, this, [this] { shareCode(); });
    // commandButton returns the button it was given, so m_shareButton is the share button itself.
    // The kit controls whether it is enabled and render() whether it is visible, and neither
    // touches the other's setting.
    m_shareButton = kit.commandButton(share);
    column()->addWidget(share);
    column()->addWidget(new CompanionBenefitNote(QStringLiteral(
        "邀请新用户下载并首次打开，按活动规则核验资格。奖励不要求下单，经平台审核与复核后发放，提交邀请来源不代表已到账。")));
    auto *bindButton = companionButton(
        QStringLiteral("填写邀请来源"), QStringLiteral("companion-invite-bind"), NuvoButtonKind::Text);
    // Binding needs no campaign, so unlike the share button this one stays visible whatever
    // render() finds.
    connect(bindButton, &QPushButton::clicked, this, [this] { bind(); });
    column()->addWidget(kit.commandButton(bindButton));
    endColumn();
}

// Builds a new card on each call from the account and from the campaign current at that moment.
// Nothing in the card updates itself afterwards; a change reaches the screen only by building it
// again.
QWidget *CompanionBenefitsInviteTab::balance(const CompanionAccount &account)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPointer<CompanionBenefitsKit> shared(&kit());
    auto *card = new CompanionPanel;
    card->setObjectName(QStringLiteral("companion-invitation-balance"));
    auto *amountsBox = new CompanionBreakpointBox(280);
    QBoxLayout *amounts = amountsBox->box();
    auto *pending = new QVBoxLayout;
    pending->addWidget(companionBenefitText(QStringLiteral("待审核"), style.benefitCaption));
    // The pending reward may be absent, which is different from zero: a present 0 is shown as a
    // money amount, while an absent value shows a pointer to the records instead of claiming that
    // nothing is pending.
    pending->addWidget(new CompanionBenefitAmount(account.pendingInvitationRewardMinor
            ? companionMoney(*account.pendingInvitationRewardMinor)
            : QStringLiteral("查看记录"),
        style.benefitBalanceAmountSize, style.benefitAmber));
    auto *available = new QVBoxLayout;
    available->addWidget(companionBenefitText(QStringLiteral("可提现"), style.benefitCaption));
    available->addWidget(new CompanionBenefitAmount(
        companionMoney(account.availableCashMinor), style.benefitBalanceAmountSize, style.benefitGreen));
    // A thin line between the two amounts, turning with them.
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("companion-invitation-balance-divider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.benefitDivider)));
    amountsBox->setOnArrange(
        [divider](bool sideBySide) { divider->setFrameShape(sideBySide ? QFrame::VLine : QFrame::HLine); });
    // Equal stretch factors give both amounts the same share of the space, and the divider between
    // them takes only what it needs.
    amounts->addLayout(pending, 1);
    amounts->addWidget(divider);
    amounts->addLayout(available, 1);
    card->addView(amountsBox);
    auto *links = new QHBoxLayout;
    // This stretch and the one after the links keep them centred, whether there is one link or
    // two.
    links->addStretch(1);
    auto *records = companionButton(
        QStringLiteral("奖励记录 ›"), QStringLiteral("companion-invite-records"), NuvoButtonKind::Text);
    QObject::connect(records, &QPushButton::clicked, records, [shared] {
        if (shared)
            shared->openTab(QStringLiteral("records"));
    });
    links->addWidget(records);
    // Without a campaign there are no rules to open, so the link is left out. This read is what
    // ties the card to the campaign.
    if (const std::optional<CompanionBenefitItem> campaign = kit().state().currentCampaign()) {
        auto *rules = companionButton(
            QStringLiteral("活动规则 ›"), QStringLiteral("companion-invite-rules"), NuvoButtonKind::Text);
        // Title and rules are copied into the handler, so the dialog shows the campaign this card
        // was built for even if the state has moved on.
        const QString title = QStringLiteral("活动规则 · ") + campaign->title;
        const QString text = campaign->rules;
        QObject::connect(rules, &QPushButton::clicked, rules, [shared, title, text] {
            if (shared)
                shared->showRules(title, text);
        });
        links->addWidget(rules);
    }
    links->addStretch(1);
    // addView takes a widget, so the row of links goes straight into the panel's column as a
    // layout.
    card->column()->addLayout(links);
    auto *withdraw = companionButton(
        QStringLiteral("查看提现"), QStringLiteral("companion-invite-income"), NuvoButtonKind::Outlined);
    QObject::connect(withdraw, &QPushButton::clicked, withdraw, [shared] {
        if (shared)
            shared->openTab(QStringLiteral("income"));
    });
    card->addView(withdraw);
    return card;
}

// Compares the state with what was last drawn, then shows one of four things: loading, an error, a
// notice that no campaign runs, or the reward with an optional switch. The share button is settled
// before the early exits, so it is right in each of these cases.
void CompanionBenefitsInviteTab::render()
{
    const CompanionStyle &style = CompanionStyle::standard();
    const CompanionBenefitsView &view = kit().state().state();
    // Skipping needs all three: something was drawn before, the campaigns are equal, and no
    // campaign is selected. A selection is not part of m_shownCampaigns, so comparing the
    // campaigns alone would miss a switch from one campaign to another.
    if (m_campaignsShown && m_shownCampaigns == view.campaigns && !view.selectedCampaign)
        return;
    m_campaignsShown = true;
    m_shownCampaigns = view.campaigns;
    const std::optional<CompanionBenefitItem> campaign = kit().state().currentCampaign();
    // With no current campaign there is nothing to request a code for, and the button is hidden
    // rather than disabled.
    if (m_shareButton)
        m_shareButton->setVisible(campaign.has_value());
    if (!m_campaignView)
        return;
    // Loading or a failure takes over the area only while nothing is selected. Once the user has
    // picked a campaign, reloading the list does not wipe it from the screen.
    if (view.campaigns.isLoading() && !view.selectedCampaign) {
        m_campaignView->showLoading();
        return;
    }
    if (view.campaigns.hasError() && !view.selectedCampaign) {
        // Only the error display with its retry is wanted from this call, so the content builder
        // supplies no widget.
        m_campaignView->show(view.campaigns, [](const auto &) { return nullptr; });
        return;
    }
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    // A finished load without a campaign is a normal result and not an error, so it gets a notice
    // and no retry.
    if (!campaign) {
        auto *none
            = static_cast<QLabel *>(companionBenefitText(QStringLiteral("暂无进行中的邀请活动，已有奖励记录仍可查询"),
                style.benefitNotice, QStringLiteral("companion-invite-no-campaign")));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    } else {
        auto *reward = static_cast<QLabel *>(
            companionBenefitText(QStringLiteral("每位有效新用户奖励 ") + companionMoney(campaign->rewardMinor),
                style.benefitReward, QStringLiteral("companion-invite-reward")));
        reward->setAlignment(Qt::AlignCenter);
        column->addWidget(reward);
        // The button names the current campaign as well as the action, so the user sees which one
        // the reward above belongs to.
        if (kit().state().offersCampaignSwitch()) {
            auto *change = companionButton(campaign->title + QStringLiteral(" · 切换活动"),
                QStringLiteral("companion-invite-switch"), NuvoButtonKind::Text);
            connect(change, &QPushButton::clicked, this, [this] { selectCampaign(); });
            column->addWidget(change, 0, Qt::AlignHCenter);
        }
    }
    m_campaignView->showContent(area);
    // The kit skips accounts that have not changed, so a new campaign alone would leave the old
    // rules link on the balance card. The loading and error exits above do not come this far.
    kit().forgetAccount();
}

// Opens a bottom sheet with the campaigns and passes the picked one to the state. It changes no
// widget of the tab itself; the new selection becomes visible when render() runs again.
void CompanionBenefitsInviteTab::selectCampaign()
{
    QPointer<QWidget> page = kit().page();
    if (!kit().router() || !page)
        return;
    QPointer<CompanionBenefitsKit> shared(&kit());
    fireAndForget(
        GuardedNavigation::runGuardedModal(kit().router()->navigatorOf(page), [shared, page]() -> QCoro::Task<void> {
            // The kit and page are checked again because the modal's body may start later than the
            // tap. There is no wait between here and the use of the kit below, so one check covers
            // the whole construction of the sheet.
            if (!shared || !page)
                co_return;
            const CompanionStyle &style = CompanionStyle::standard();
            const NuvoMenuStyle &menu = NuvoMenuStyle::standard();
            auto *sheet = new NuvoBottomSheet(
                page, menu.surface, menu.sheetBarrier, menu.sheetCornerRadius, style.campaignSheetHeightFraction);
            sheet->setObjectName(QStringLiteral("companion-campaign-picker"));
            auto *content = new QWidget;
            auto *outer = new QVBoxLayout(content);
            outer->setContentsMargins(16, 12, 8, 0);
            outer->setSpacing(8);
            auto *header = new QHBoxLayout;
            header->addWidget(companionBenefitText(QStringLiteral("选择邀请活动"), style.benefitHeadline), 1);
            auto *close = new QToolButton;
            close->setObjectName(QStringLiteral("companion-campaign-close"));
            close->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.benefitDark, style.benefitCloseIconSize));
            close->setIconSize(QSize(style.benefitCloseIconSize, style.benefitCloseIconSize));
            close->setToolTip(nuvoPlainToolTip(QStringLiteral("关闭活动选择")));
            close->setAccessibleName(QStringLiteral("关闭活动选择"));
            close->setAutoRaise(true);
            QPointer<NuvoBottomSheet> sheetPointer(sheet);
            // Closing finishes the sheet without a result and leaves the choice empty, so the
            // current campaign stays.
            QObject::connect(close, &QToolButton::clicked, sheet, [sheetPointer] {
                if (sheetPointer)
                    sheetPointer->finish(std::nullopt);
            });
            header->addWidget(close, 0, Qt::AlignTop);
            outer->addLayout(header);
            auto *column = new QWidget;
            auto *rows = new QVBoxLayout(column);
            // The right margin is split in two: 8 here plus 8 on the outer layout make 16, equal
            // to the left side. The scroll area thus reaches 8 pixels further right than the rows.
            // The bottom margin of 16 lies inside the scrolled content.
            rows->setContentsMargins(0, 0, 8, 16);
            // The sheet's result only says that it was finished, so the campaign travels through
            // this shared holder. Row handlers write it and the coroutine reads it after the sheet
            // has closed; shared ownership keeps it alive for both.
            auto chosen = std::make_shared<std::optional<CompanionBenefitItem>>();
            // The kit keeps this list under its path, so opening the picker again replaces the
            // entry of the previous sheet.
            NuvoPagedListBase *list = shared->benefitList(QStringLiteral("/invitation-campaigns"),
                QStringLiteral("暂无记录"), [chosen, sheetPointer](const CompanionBenefitItem &item) -> QWidget * {
                    const CompanionStyle &look = CompanionStyle::standard();
                    auto *panel = new CompanionPanel;
                    panel->addView(companionBenefitText(item.title, look.benefitRowTitle));
                    panel->addView(companionBenefitText(
                        QStringLiteral("有效邀请奖励 ") + companionMoney(item.rewardMinor), look.benefitBody));
                    auto *pick = companionButton(QStringLiteral("选择此活动"),
                        QStringLiteral("companion-campaign-pick"), NuvoButtonKind::Filled);
                    QObject::connect(pick, &QPushButton::clicked, pick, [chosen, sheetPointer, item] {
                        // A second tap while the sheet is closing must not replace the choice
                        // already made.
                        if (!sheetPointer || sheetPointer->isFinished())
                            return;
                        *chosen = item;
                        // The choice is stored before finishing, because finishing is what lets
                        // the waiting coroutine go on and read it.
                        sheetPointer->finish(NuvoAlertDialog::kConfirmed);
                    });
                    panel->addView(pick);
                    return panel;
                });
            rows->addWidget(list);
            // Takes up spare height, so a short list stays at the top instead of spreading out.
            rows->addStretch(1);
            auto *scroll = new NuvoContentHeightScrollArea;
            scroll->setObjectName(QStringLiteral("companion-campaign-scroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // The campaigns lie on the sheet's own white, not on the page's background.
            scroll->setStyleSheet(
                QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
            scroll->setWidget(column);
            // The scroll area gets the remaining height, while the header above keeps its own and
            // does not scroll away.
            outer->addWidget(scroll, 1);
            sheet->setContent(content);
            // The sheet grows with the campaigns as their pages arrive, up to its limit.
            QObject::connect(list, &NuvoPagedListBase::rendered, sheet, [sheetPointer] {
                if (sheetPointer)
                    sheetPointer->refitContent();
            });
            auto choosing = sheet->result();
            (void)co_await std::move(choosing);
            // The wait may have outlived the kit, and the holder is empty when the sheet was
            // closed without a pick. In both cases the state is left alone.
            if (shared && *chosen)
                shared->state().selectCampaign(**chosen);
        }));
}

// Requests a code for the campaign current at the tap, then shows a dialog with the code, its
// rules and expiry, and the ways to pass it on. The campaign is copied into the coroutine, so
// switching campaigns during the request does not mix two of them.
void CompanionBenefitsInviteTab::shareCode()
{
    const std::optional<CompanionBenefitItem> campaign = kit().state().currentCampaign();
    if (!campaign)
        return;
    QPointer<CompanionBenefitsKit> shared(&kit());
    // Pointer and campaign are parameters and not captures. Parameters are copied into the
    // coroutine's frame, while captures would live in this temporary lambda, which is gone after
    // the first suspension.
    fireAndForget([](QPointer<CompanionBenefitsKit> shared, CompanionBenefitItem campaign) -> QCoro::Task<void> {
        auto requesting = shared->state().requestInviteCode(campaign);
        const std::optional<CompanionInvitationCode> code = co_await std::move(requesting);
        // No code means no dialog. The page is checked as well, because it becomes the dialog's
        // parent.
        if (!shared || !shared->page() || !code)
            co_return;
        const CompanionStyle &style = CompanionStyle::standard();
        QPointer<QWidget> page = shared->page();
        CompanionBenefitsState &state = shared->state();
        // The link may be missing even when there is a code. The dialog then drops the link text,
        // the WeChat button and the copy link button, and offers only the code.
        const std::optional<QUrl> link = state.inviteLink(*code);
        auto *dialog = new NuvoAlertDialog(page);
        dialog->setObjectName(QStringLiteral("companion-invite-dialog"));
        dialog->setTitle(QStringLiteral("分享邀请"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto *codeLabel = static_cast<QLabel *>(companionBenefitText(code->code, style.benefitCode));
        codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(codeLabel);
        if (link) {
            // Fully encoded text is the form to paste elsewhere: a space, for example, reads %20
            // and does not cut the link short. The same form is used for sharing and copying
            // below.
            auto *linkLabel
                = static_cast<QLabel *>(companionBenefitText(link->toString(QUrl::FullyEncoded), style.benefitSmall));
            linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(linkLabel);
        }
        column->addWidget(companionBenefitText(code->rules, style.benefitCaption));
        column->addWidget(
            companionBenefitText(QStringLiteral("有效至 ") + companionTime(code->expiresAt), style.benefitCaption));
        dialog->setContentWidget(content);
        const bool wechat = state.offersWechatShare();
        // Sending needs both a link to send and the state's word that WeChat sharing is offered.
        if (link && wechat) {
            auto *send = new QPushButton(QStringLiteral("发送给微信好友"));
            const QString linkText = link->toString(QUrl::FullyEncoded);
            const QString title = campaign.title;
            QObject::connect(send, &QPushButton::clicked, send, [shared, linkText, title] {
                if (!shared)
                    return;
                // As above, the strings are parameters so that the coroutine owns them; they can
                // then be moved into the request without emptying the handler's copies, and a
                // second tap works the same way.
                fireAndForget([](QPointer<CompanionBenefitsKit> shared, QString link,
                                  QString title) -> QCoro::Task<void> {
                    auto sharing = shared->state().shareInviteToWechat(std::move(link), std::move(title));
                    const QString message = co_await std::move(sharing);
                    // The message is shown whatever the outcome was, since the state words both
                    // success and failure. Without a page there is nowhere to show it.
                    if (shared && shared->page())
                        NuvoToast::show(shared->page(), message, std::nullopt, CompanionBenefitsState::kNoticeDuration);
                }(shared, linkText, title));
            });
            dialog->addAction(send);
        }
        // Builds one copy button per text. The dialog is captured as a plain pointer, which holds
        // because the helper is used only in the lines below; the click handler does not touch it.
        auto copyAction = [dialog, shared](const QString &label, const QString &text, const QString &message) {
            auto *copy = new QPushButton(label);
            QObject::connect(copy, &QPushButton::clicked, copy, [shared, text, message] {
                if (!shared)
                    return;
                shared->state().copyText(text);
                if (shared->page())
                    NuvoToast::show(shared->page(), message);
            });
            dialog->addAction(copy);
        };
        if (link)
            copyAction(
                QStringLiteral("复制邀请链接"), link->toString(QUrl::FullyEncoded), QStringLiteral("已复制邀请链接"));
        copyAction(QStringLiteral("复制邀请码"), code->code, QStringLiteral("已复制邀请码"));
        // Of the actions added here only this one carries a result value.
        dialog->addAction(QStringLiteral("关闭"), NuvoAlertDialog::kCancelled);
        // The result is not used, because the buttons do their work in their own handlers.
        auto choosing = dialog->choose();
        (void)co_await std::move(choosing);
    }(shared, *campaign));
}

// Asks for an inviter's code and hands it to the state. The format is not checked here, and the
// text is passed on as the dialog returned it.
void CompanionBenefitsInviteTab::bind()
{
    QPointer<CompanionBenefitsKit> shared(&kit());
    fireAndForget([](QPointer<CompanionBenefitsKit> shared) -> QCoro::Task<void> {
        CompanionTextDialogOptions options;
        options.label = QStringLiteral("邀请码");
        auto asking = companionTextDialog(shared ? shared->page() : nullptr, QStringLiteral("填写邀请来源"), options);
        const std::optional<QString> code = co_await std::move(asking);
        // No value means there is nothing to bind, so no request is sent.
        if (!shared || !code)
            co_return;
        // The outcome is dropped here, so this method shows no message about success or failure.
        auto binding = shared->state().bindInviter(*code);
        (void)co_await std::move(binding);
    }(shared));
}
