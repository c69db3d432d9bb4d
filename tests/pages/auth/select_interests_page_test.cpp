#include "pages/auth/select_interests_page.h"

#include "api/interests/interest_catalog_providers.h"
#include "components/auth/auth_primary_button.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_providers.h"

#include "support/run_task.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::drainEvents;
using testsupport::runUntil;

namespace {

QList<InterestCategory> catalogue()
{
    return {
        { QStringLiteral("games"), QStringLiteral("游戏"),
            { { QStringLiteral("7"), QStringLiteral("主机") }, { QStringLiteral("pc"), QStringLiteral("端游") } } },
        { QStringLiteral("art"), QStringLiteral("绘画"),
            { { QStringLiteral("ink"), QStringLiteral("国画") }, { QStringLiteral("cg"), QStringLiteral("板绘") } } },
    };
}

class SelectInterestsPageTest : public testing::Test {
protected:
    void build()
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            interestCategoriesProvider.overrideWith([this](Ref) -> QCoro::Task<QList<InterestCategory>> {
                ++fetches;
                if (failFetch)
                    throw std::runtime_error("offline");
                co_return catalogue();
            }),
        });
        page = std::make_unique<SelectInterestsPage>(*container);
        page->resize(390, 800);
        page->show();
        drainEvents();
    }

    void tap(const QString &id)
    {
        auto *tag = page->findChild<QPushButton *>(QStringLiteral("interest-tag-") + id);
        ASSERT_NE(tag, nullptr) << id.toStdString();
        tag->click();
        drainEvents();
    }

    [[nodiscard]] QStringList selected() const { return container->read(onboardingViewModelProvider).interestIds; }

    void TearDown() override
    {
        page.reset();
        drainEvents();
    }

    int fetches = 0;
    bool failFetch = false;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<SelectInterestsPage> page;
};

TEST_F(SelectInterestsPageTest, ThreeSelectionsEnableCompletionInTheOrderChosen)
{
    build();
    AuthPrimaryButton *button = page->completeButton();
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 0/3)"));
    EXPECT_FALSE(button->isEnabled());

    tap(QStringLiteral("7"));
    tap(QStringLiteral("ink"));
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 2/3)"));
    EXPECT_FALSE(button->isEnabled());

    tap(QStringLiteral("7")); // deselected...
    tap(QStringLiteral("cg"));
    tap(QStringLiteral("7")); // ...and chosen again moves to the end
    EXPECT_EQ(selected(), (QStringList { QStringLiteral("ink"), QStringLiteral("cg"), QStringLiteral("7") }));
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 3/3)"));
    EXPECT_TRUE(button->isEnabled());

    tap(QStringLiteral("pc"));
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 4/3)"));
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("interest-tag-pc"))->isChecked());
}

TEST_F(SelectInterestsPageTest, AFailedCatalogueOffersARetry)
{
    failFetch = true;
    build();
    runUntil([this] { return page->findChild<QPushButton *>(QStringLiteral("select-interests-retry")) != nullptr; });
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("interest-tag-7")), nullptr);

    failFetch = false;
    page->findChild<QPushButton *>(QStringLiteral("select-interests-retry"))->click();
    runUntil([this] { return page->findChild<QPushButton *>(QStringLiteral("interest-tag-7")) != nullptr; });
    EXPECT_EQ(fetches, 2);
}

TEST(SelectInterestsLabelTest, SubmittingReplacesTheCount)
{
    EXPECT_EQ(SelectInterestsPage::completeLabel(6, false), QStringLiteral("完成 (已选 6/3)"));
    EXPECT_EQ(SelectInterestsPage::completeLabel(6, true), QStringLiteral("提交中…"));
}

} // namespace
