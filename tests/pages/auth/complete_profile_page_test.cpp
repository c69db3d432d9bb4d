#include "pages/auth/complete_profile_page.h"

#include "components/auth/auth_primary_button.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_providers.h"

#include "support/run_task.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using testsupport::drainEvents;
using testsupport::runTask;

namespace {

QString toastText()
{
    NuvoToastMessage *toast = NuvoToast::current();
    return toast ? toast->message() : QString();
}

TEST(CompleteProfilePageTest, MimeTypeFollowsTheExtension)
{
    const std::vector<std::pair<QString, QString>> cases {
        { QStringLiteral("face.PNG"), QStringLiteral("image/png") },
        { QStringLiteral("face.webp"), QStringLiteral("image/webp") },
        { QStringLiteral("face.jpeg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("face"), QStringLiteral("image/jpeg") },
        { QStringLiteral("png"), QStringLiteral("image/jpeg") },
    };
    for (const auto &[name, type] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(CompleteProfilePage::mimeType(name), type);
    }
}

class CompleteProfilePageFixture : public testing::Test {
protected:
    void SetUp() override
    {
        NuvoToast::setSystemNoticeActive(false);
        window.resize(390, 800);
        page = new CompleteProfilePage(container, &window);
        page->resize(window.size());
    }

    void TearDown() override
    {
        delete page;
        drainEvents();
    }

    ProviderContainer container;
    QWidget window;
    CompleteProfilePage *page = nullptr;
};

TEST_F(CompleteProfilePageFixture, NicknameIsCountedInCharactersAndCutAtTwelve)
{
    page->nicknameField()->setText(QStringLiteral("ab👨‍👩‍👧"));
    EXPECT_EQ(page->counter()->text(), QStringLiteral("3/12"));
    page->nicknameField()->setText(QStringLiteral("一二三四五六七八九十壹贰叁"));
    EXPECT_EQ(page->nicknameField()->text(), QStringLiteral("一二三四五六七八九十壹贰"));
    EXPECT_EQ(page->counter()->text(), QStringLiteral("12/12"));
}

TEST_F(CompleteProfilePageFixture, BlankNicknameAsksForOneAndSendsNothing)
{
    window.show();
    page->nicknameField()->setText(QStringLiteral("   "));
    runTask(page->next());
    EXPECT_EQ(toastText(), QStringLiteral("请输入昵称"));
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(container.read(onboardingViewModelProvider).nickname, std::nullopt);
}

TEST_F(CompleteProfilePageFixture, RestoreWithoutAUserReportsTheDraftCouldNotBeRead)
{
    window.show();
    runTask(page->restore());
    EXPECT_EQ(toastText(), QStringLiteral("头像草稿读取失败，请重试"));
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->nextButton()->isEnabled());
}

TEST_F(CompleteProfilePageFixture, CancellingThePickerChangesNothing)
{
    page->setImagePicker([](QWidget *) -> QCoro::Task<std::optional<PickedImage>> { co_return std::nullopt; });
    runTask(page->pickAvatar());
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(container.read(onboardingViewModelProvider).avatarBytes, std::nullopt);
}

} // namespace
