/*
 * Builds the income tab as one column: balance, withdrawal panel, payout account row, withdrawal
 * records with appeals, and the cash ledger. The two account panels are registered with the kit as
 * builders, so they are rebuilt from fresh account data without this tab taking part. The record
 * lists come from the kit too, each bound to its own path. Navigation, withdrawal and appeals are
 * handed to the kit through guarded pointers, since taps arrive long after construction.
 */
#include "pages/companion/companion_benefits_income_tab.h"

#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_labels.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_benefits_kit.h"
#include "viewmodels/companion/companion_withdrawal_state.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CompanionBenefitsIncomeTab::CompanionBenefitsIncomeTab(CompanionBenefitsKit &kit, QWidget *parent)
    : CompanionBenefitsTabView(kit, parent)
{
    // Each helper appends to the same column, so the order of these calls is the order on the
    // page.
    addBalance();
    addWithdrawal();
    column()->addSpacing(12);
    QPointer<CompanionBenefitsKit> shared(&kit);
    MineSettingRowOptions row;
    row.title = QStringLiteral("收款账户");
    row.subtitle = QStringLiteral("查看账户及核验状态");
    row.leading = companionProviderIcon(NuvoIconShape::AccountBalance, CompanionStyle::standard().rowIconSize);
    row.key = QStringLiteral("companion-income-recipients");
    // The options are copied into the row below, so the handler has to be set before the row is
    // created.
    row.onTap = [shared] {
        if (shared)
            shared->push(QStringLiteral("/companion/benefits/recipients"));
    };
    auto *recipients = new CompanionPanel;
    recipients->addView(new MineSettingRow(row));
    column()->addWidget(recipients);
    column()->addSpacing(24);
    addRecords();
    endColumn();
}

void CompanionBenefitsIncomeTab::addBalance()
{
    // The builder captures nothing and works from the account it is given alone, so the kit can
    // run it again whenever the account changes. Every run makes a new panel.
    kit().addAccountView(column(), [](const CompanionAccount &account) -> QWidget * {
        const CompanionStyle &style = CompanionStyle::standard();
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("companion-income-balance"));
        panel->addView(companionBenefitText(QStringLiteral("可提现余额"), style.benefitNotice));
        panel->addView(new CompanionBenefitAmount(
            companionMoney(account.availableCashMinor), style.incomeAmountSize, style.benefitGreen));
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.benefitDivider)));
        panel->addView(line);
        QString held = QStringLiteral("冻结金额 ") + companionMoney(account.frozenCashMinor);
        // A debt is mentioned only when there is one: with a cashDebtMinor of 0 the line ends
        // after the frozen amount, with 500 the second part is appended to the same line.
        if (account.cashDebtMinor > 0)
            held += QStringLiteral("    待抵扣金额 ") + companionMoney(account.cashDebtMinor);
        panel->addView(companionBenefitText(held, style.benefitBody));
        panel->addView(companionBenefitText(
            QStringLiteral("余额、冻结金额与实际到账记录分别展示，以提现处理结果为准。"), style.benefitCaption));
        // The points debt is separate from the cash debt above and is a plain count, so it is
        // printed as a number and not run through companionMoney.
        if (account.pointsDebt > 0)
            panel->addView(companionBenefitText(QStringLiteral("待抵扣积分 ") + QString::number(account.pointsDebt)
                    + QStringLiteral("，可在我的积分查看详情。"),
                style.benefitCaption));
        return panel;
    });
}

void CompanionBenefitsIncomeTab::addWithdrawal()
{
    QPointer<CompanionBenefitsKit> shared(&kit());
    kit().addAccountView(column(), [shared](const CompanionAccount &account) -> QWidget * {
        const CompanionStyle &style = CompanionStyle::standard();
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("companion-income-withdrawal"));
        // The notices and the maximum below are both derived from the account by
        // CompanionWithdrawalRules, so the panel holds no arithmetic of its own. A change to the
        // withdrawal limits belongs there, but the fixed sentence about amounts further down has
        // to be kept in step by hand.
        for (const QString &line : CompanionWithdrawalRules::notices(account, false))
            panel->addView(companionBenefitText(line, style.benefitBody));
        panel->addView(companionBenefitText(
            QStringLiteral("按余额计算最多可提 ") + companionMoney(CompanionWithdrawalRules::maximum(account)),
            style.benefitBody));
        panel->addView(companionBenefitText(
            QStringLiteral("100元起提，每次须为100元整数倍；每天只能申请一次。"), style.benefitCaption));
        if (account.cashChannelEnabled)
            panel->addView(companionBenefitText(
                QStringLiteral("提交后预计次日到账，实际以渠道打款结果为准。"), style.benefitCaption));
        auto *apply = companionButton(
            QStringLiteral("申请提现"), QStringLiteral("companion-income-withdraw"), NuvoButtonKind::Filled);
        // This has to be set before commandButton, which reads the property at once and again on
        // each command update. Without it, an ineligible account would get its button enabled as
        // soon as no command is running.
        apply->setProperty(
            "benefitsDisabled", !CompanionWithdrawalRules::eligible(AsyncValue<CompanionAccount>::data(account)));
        QObject::connect(apply, &QPushButton::clicked, apply, [shared] {
            if (shared)
                shared->withdraw();
        });
        // Registering returns the same button, now disabled while a command runs. If the kit is
        // gone, the plain button is used.
        panel->addView(shared ? shared->commandButton(apply) : apply);
        return panel;
    });
}

void CompanionBenefitsIncomeTab::addRecords()
{
    QPointer<CompanionBenefitsKit> shared(&kit());
    column()->addWidget(companionSectionTitle(QStringLiteral("提现记录")));
    // Each withdrawal record becomes a panel with its own appeal button. The reason line is added
    // even when its text is empty.
    column()->addWidget(kit().benefitList(QStringLiteral("/withdrawals"), QStringLiteral("暂无记录"),
        [shared](const CompanionBenefitItem &item) -> QWidget * {
            const CompanionStyle &style = CompanionStyle::standard();
            auto *panel = new CompanionPanel;
            panel->addView(companionBenefitText(companionMoney(item.amountMinor), style.benefitWithdrawalAmount));
            panel->addView(companionBenefitText(companionBenefitStatus(item.status), style.benefitStatusLine));
            panel->addView(companionBenefitText(item.label, style.benefitBody));
            panel->addView(companionBenefitText(item.reason, style.benefitCaption));
            auto *appeal = companionButton(
                QStringLiteral("申诉提现记录"), QStringLiteral("companion-withdrawal-appeal"), NuvoButtonKind::Text);
            // The id is copied because item is a reference meant for this builder call, while the
            // tap comes later.
            const QString id = item.id;
            QObject::connect(appeal, &QPushButton::clicked, appeal, [shared, id] {
                if (shared)
                    shared->appeal(QStringLiteral("withdrawal"), id);
            });
            panel->addView(appeal);
            return panel;
        }));
    // The appeals follow the withdrawal records as a list of their own, so an appeal sent from a
    // record shows its progress here and not inside that record's panel.
    column()->addWidget(kit().appeals());
    column()->addWidget(companionSectionTitle(QStringLiteral("收入流水")));
    // The query is part of the path, and the kit keeps the list under that whole string, so a
    // lookup has to use it with "?asset=cash" included.
    column()->addWidget(kit().ledgerList(QStringLiteral("/benefits/ledger?asset=cash"), QStringLiteral("暂无记录")));
}
