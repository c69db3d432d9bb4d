// A submit the form refuses brings its first field in error into view, in every scroll area around it, with its
// message, and gives it the focus; the pages at the phone's size against the loopback server.
#include "pages/companion/companion_direct_demand_page.h"
#include "pages/companion/companion_provider_workbench_page.h"
#include "pages/companion/companion_withdrawal_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_benefit_item.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/input_method_typing.h"
#include "support/run_task.h"
#include "support/shown_widgets.h"
#include "viewmodels/companion/companion_direct_demand_state.h"
#include "viewmodels/companion/companion_provider_workbench_state.h"
#include "viewmodels/companion/companion_withdrawal_state.h"
#include "utils/page_navigation.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::inViewOfEveryScrollArea;
using testsupport::RecordedRequest;

namespace {

class CompanionFormErrorsPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true }, { "sales_enabled", true } }));
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/direct-demand-options"),
            FakeResponse::envelope(Json { { "items", Json::array({ { { "service_type", "city_walk" },
                                                { "service_label", "城市漫步" }, { "location_name", "上海外滩" },
                                                { "timezone", "Asia/Shanghai" } } }) },
                { "min_duration_minutes", 120 }, { "max_duration_minutes", 720 }, { "max_adults", 6 },
                { "max_children", 4 }, { "terms_version", 3 }, { "rules", "确认人员后再付款。" } }));
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"),
            FakeResponse::envelope(Json { { "version", 5 }, { "available_cash_minor", 50000 }, { "frozen_cash_minor", 0 },
                { "cash_debt_minor", 0 }, { "points_debt", 0 }, { "cash_channel_enabled", true },
                { "withdrawal_restricted", false }, { "withdrawal_used_today", false } }));
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/provider/profile"),
            FakeResponse::envelope(Json { { "status", "none" }, { "version", 1 } }));
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/"), [this](const RecordedRequest &sent) {
            writes << sent.path;
            return FakeResponse::envelope(Json::object());
        });
    }
    void TearDown() override { net.endRequests(); }

    // Shows the page as the active window, at the phone's size unless a height is given.
    template<typename Page> std::unique_ptr<Page> shown(std::unique_ptr<Page> page, int height = 844)
    {
        page->resize(440, height);
        page->show();
        QApplication::setActiveWindow(page.get());
        testsupport::runUntilSettled();
        return page;
    }

    // Taps the submit button where the user reached it (scrolled to the end of the form when it ends the form), the
    // field out of view then, and expects the field and its message in view in every scroll area and the focus in
    // the field.
    void expectRevealed(QWidget *page, QWidget *field, QWidget *message, QPushButton *submit, bool hiddenBefore = true)
    {
        ASSERT_TRUE(field && message && submit);
        for (QWidget *at = submit->parentWidget(); at; at = at->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(at))
                area->ensureWidgetVisible(submit);
        testsupport::runUntilSettled();
        if (hiddenBefore)
            ASSERT_FALSE(inViewOfEveryScrollArea(field));
        QTest::mouseClick(submit, Qt::LeftButton);
        testsupport::runUntil([&] { return message->isVisible() && QApplication::focusWidget() == field; });
        testsupport::runUntilSettled();
        EXPECT_TRUE(inViewOfEveryScrollArea(field));
        EXPECT_TRUE(inViewOfEveryScrollArea(message));
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(page->focusWidget(), field);
    }

    static QPushButton *named(QWidget *root, const QString &name)
    {
        return testsupport::shownButton(root, name);
    }

    QStringList writes;
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The contact fields, last on the form, do not enter the price: the button takes the submit, and the form
// refuses it with the first of them in error, below the fold.
TEST_F(CompanionFormErrorsPageTest, ADirectDemandBringsItsFirstContactFieldInErrorIntoView)
{
    using Field = CompanionDirectDemandForm::Field;
    struct Row {
        const char *name;
        const char16_t *contactName;
        const char16_t *contactPhone;
        Field first;
        const char16_t *message;
        const char16_t *corrected;
    };
    const std::vector<Row> rows = {
        { "no name", u"", u"13800000001", Field::contactName, u"请填写联系姓名", u"林小雨" },
        { "a phone of five digits", u"林小雨", u"12345", Field::contactPhone, u"请填写有效手机号", u"13800000001" },
        { "both", u"", u"12345", Field::contactName, u"请填写联系姓名", u"林" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto page = shown(std::make_unique<CompanionDirectDemandPage>(
            std::make_unique<CompanionDirectDemandState>(container, net.clock, std::nullopt, std::nullopt),
            QPointer<PageNavigation>()));
        testsupport::runUntil([&] { return page->field(Field::contactPhone) != nullptr; });
        for (const auto &[field, text] : { std::pair { Field::duration, u"180" }, std::pair { Field::offer, u"450" },
                 std::pair { Field::contactName, row.contactName }, std::pair { Field::contactPhone, row.contactPhone } })
            testsupport::typeWithInputMethod(page->field(field), QString::fromUtf16(text));
        page->state()->chooseDate(QDate(2024, 1, 5));
        page->findChild<QCheckBox *>(QStringLiteral("direct-demand-accept"))->click();
        testsupport::runUntil([&] { return page->submitButton()->isEnabled(); });
        testsupport::runUntilSettled();
        QLineEdit *field = page->field(row.first);
        auto *message = page->findChild<QWidget *>(field->objectName() + QStringLiteral("-error"));
        expectRevealed(page.get(), field, message, page->submitButton());
        EXPECT_EQ(static_cast<QLabel *>(message)->text(), QString::fromUtf16(row.message));
        EXPECT_TRUE(writes.isEmpty());

        // The keys typed next land in the field; the message goes once it is right.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        testsupport::typeWithInputMethod(QApplication::focusWidget(), QString::fromUtf16(row.corrected));
        testsupport::runUntil([&] { return !message->isVisible(); });
        EXPECT_EQ(field->text(), QString::fromUtf16(row.corrected));
    }
}

// The payout account and the amount share one message under the amount: the one it speaks of comes into view with
// it and takes the focus; choosing an account or typing clears it. The page fits the phone's height, so neither
// leaves the view there.
TEST_F(CompanionFormErrorsPageTest, AWithdrawalBringsTheRecipientOrTheAmountIntoViewWithItsMessage)
{
    const CompanionBenefitItem verified = CompanionBenefitItem::fromJson(
        Json { { "id", "wr-1" }, { "status", "verified" }, { "recipient_label", "支付宝 ***8812" } });
    struct Row {
        const char *name;
        bool chosen;
        const char16_t *amount;
        const char *field;
        const char16_t *message;
    };
    const std::vector<Row> rows = {
        { "no account", false, u"200", "withdrawal-recipient", u"请选择已核验收款账户" },
        { "no account and no amount", false, u"", "withdrawal-recipient", u"请选择已核验收款账户" },
        { "not a multiple of 100 yuan", true, u"150", "withdrawal-amount", u"请输入不超过可提现余额的100元整数倍" },
        { "above the balance", true, u"600", "withdrawal-amount", u"请输入不超过可提现余额的100元整数倍" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto page = shown(std::make_unique<CompanionWithdrawalPage>(std::make_unique<CompanionWithdrawalState>(container), QPointer<PageNavigation>()));
        auto *submit = named(page.get(), QStringLiteral("withdrawal-submit"));
        testsupport::runUntil([&] { return submit->isEnabled(); });
        if (row.chosen)
            page->state()->setRecipient(verified);
        auto *amount = page->findChild<QLineEdit *>(QStringLiteral("withdrawal-amount"));
        testsupport::typeWithInputMethod(amount, QString::fromUtf16(row.amount));
        testsupport::runUntilSettled();

        auto *message = page->findChild<QLabel *>(QStringLiteral("withdrawal-error"));
        const auto field = [&]() -> QWidget * { return page->findChild<QWidget *>(QString::fromLatin1(row.field)); };
        expectRevealed(page.get(), field(), message, submit, false);
        EXPECT_EQ(message->text(), QString::fromUtf16(row.message));
        EXPECT_TRUE(writes.isEmpty());

        if (row.chosen)
            testsupport::typeWithInputMethod(QApplication::focusWidget(), QStringLiteral("0"));
        else
            page->state()->setRecipient(verified);
        testsupport::runUntil([&] { return !message->isVisible(); });
    }
}

// The staff application's messages stay until the next submit; the first field in error comes into view from the
// submit button at the end of the form, and the next submit brings the next one. In a window 400 px high: at the
// phone's height the form fits it.
TEST_F(CompanionFormErrorsPageTest, TheStaffApplicationBringsItsFirstEmptyFieldIntoView)
{
    auto page = shown(std::make_unique<CompanionProviderWorkbenchPage>(
        std::make_unique<CompanionProviderWorkbenchState>(container, net.clock), nullptr), 400);
    testsupport::runUntil([&] { return named(page.get(), QStringLiteral("provider-form-submit")) != nullptr; });
    const auto input = [&](const char *key) {
        return page->findChild<QWidget *>(QStringLiteral("provider-form:") + QString::fromLatin1(key));
    };
    const auto message = [&](const char *key) {
        return page->findChild<QLabel *>(QStringLiteral("provider-form-error:") + QString::fromLatin1(key));
    };
    // One form through three submits: each row types what it names into the fields still empty.
    struct Row {
        const char *name;
        QStringList typed;
        const char *first;
        // Out of view once the form is scrolled to its button.
        bool hidden;
    };
    const std::vector<Row> rows = {
        { "nothing typed", {}, "real_name", true },
        { "the name", { QStringLiteral("real_name") }, "identity_reference", true },
        { "all but the languages",
            { QStringLiteral("real_name"), QStringLiteral("identity_reference"), QStringLiteral("introduction") }, "languages",
            false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString &key : row.typed) {
            QWidget *field = input(key.toLatin1().constData());
            if (auto *line = qobject_cast<QLineEdit *>(field); line && line->text().isEmpty())
                testsupport::typeWithInputMethod(line, QStringLiteral("林小雨"));
            if (auto *text = qobject_cast<QPlainTextEdit *>(field); text && text->toPlainText().isEmpty())
                testsupport::typeWithInputMethod(text, QStringLiteral("熟悉上海"));
        }
        testsupport::runUntilSettled();
        expectRevealed(page.get(), input(row.first), message(row.first), named(page.get(), QStringLiteral("provider-form-submit")), row.hidden);
        EXPECT_TRUE(writes.isEmpty());
        // Typing leaves the message until the next submit.
        testsupport::typeWithInputMethod(QApplication::focusWidget(), QStringLiteral("李"));
        testsupport::runUntilSettled();
        EXPECT_TRUE(message(row.first)->isVisible());
    }
}

} // namespace
