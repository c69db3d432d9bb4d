// The creator homepage in the real app against the local platform: an active creator opens the homepage editor
// from the mine tab, edits the introduction and the featured works and saves; then opens the homepage settings
// from the own creator page, crops a new cover picked in the file chooser, adds a link and a pinned work,
// previews the draft on the creator page, saves, and the creator page shows what was saved. The crop page opened
// by its location alone crops the current cover and hands it to the settings.
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_app_bar_text_action.h"
#include "components/creator/creator_pill_button.h"
#include "components/creator/creator_profile_header.h"
#include "components/mine/cover_crop_view.h"
#include "components/mine/mine_creator_center.h"
#include "pages/creator/creator_detail_page.h"
#include "pages/mine/cover_crop_page.h"
#include "pages/mine/cover_crop_source_page.h"
#include "pages/mine/creator_homepage_page.h"
#include "pages/mine/creator_homepage_settings_page.h"
#include "pages/mine/creator_homepage_work_picker_sheet.h"
#include "pages/mine/pinned_works_sheet.h"
#include "pages/mine/social_links_sheet.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/creator/cover_crop_view_model.h"
#include "viewmodels/creator/creator_homepage_editor_view_model.h"
#include "viewmodels/creator/creator_homepage_settings_editor_view_model.h"
#include "viewmodels/creator/pinned_works_sheet_view_model.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kActiveCreatorPhone = QStringLiteral("13800000004");
constexpr qint64 kActiveCreatorId = 10004;

class CreatorHomepagePlatformJourneyTest : public MineJourneyTest {
protected:
    void SetUp() override
    {
        platform.setRequestLog(true);
        MineJourneyTest::SetUp();
    }

    static void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Taps the shown widget of that name under root once it is on screen (a rebuilt body shows a turn later).
    void tapNamed(QWidget *root, const QString &name) const
    {
        QWidget *target = nullptr;
        waitFor([&] { return (target = named<QWidget>(root, name)) != nullptr; });
        tap(target);
    }

    template<typename W> [[nodiscard]] W *named(QWidget *root, const QString &name) const
    {
        for (W *widget : root->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

TEST_F(CreatorHomepagePlatformJourneyTest, ACreatorEditsTheHomepageAndItsSettingsAndTheCreatorPageShowsThem)
{
    const QString picture = writePicture(QStringLiteral("cover-night.png"), QColor(0x2c, 0x5f, 0xa3));
    start();
    signInToHome(kActiveCreatorPhone, kSamplePassword);
    openMineTab();
    waitFor([&] { return named<MineCreatorCenter>(router()->currentPage(), QString()) != nullptr; });
    // "我的主页" of the creator center.
    QElapsedTimer sinceTap;
    waitFor([&] {
        if (currentPage<CreatorHomepagePage>())
            return true;
        if (!sinceTap.isValid() || sinceTap.hasExpired(3000)) {
            if (auto *center = named<MineCreatorCenter>(router()->currentPage(), QString()))
                tap(center->button(QStringLiteral("我的主页")));
            sinceTap.start();
        }
        return false;
    });
    auto *editor = currentPage<CreatorHomepagePage>();
    CreatorHomepageEditorViewModel *model = editor->viewModel();
    waitFor([&] { return model->state().record.hasValue() && !model->state().record.isLoading(); });
    const QList<qint64> featured = model->state().workIds();
    ASSERT_FALSE(featured.isEmpty());
    EXPECT_FALSE(editor->saveAction()->isEnabled()) << "nothing to save yet";

    // The introduction, one featured work less and one more from the picker.
    editor->introField()->clear();
    commitWithInputMethod(editor->introField(), QStringLiteral("风光摄影师，新作每周更新。"));
    waitFor([&] { return model->state().intro == QStringLiteral("风光摄影师，新作每周更新。"); });
    tapNamed(editor, QStringLiteral("creator-featured-work-remove-%1").arg(featured.first()));
    waitFor([&] { return !model->state().workIds().contains(featured.first()); });
    waitFor([&] { return named<QWidget>(editor, QStringLiteral("creator-homepage-dirty-notice")) != nullptr; });
    tapNamed(editor, QStringLiteral("creator-featured-work-add"));
    CreatorHomepageWorkPickerSheet *picker = nullptr;
    waitFor([&] { return (picker = shown<CreatorHomepageWorkPickerSheet>(window.get())) != nullptr; });
    QPushButton *candidate = nullptr;
    waitFor([&] {
        for (QPushButton *button : picker->findChildren<QPushButton *>()) {
            if (button->objectName().startsWith(QStringLiteral("creator-work-candidate-")) && button->isVisible())
                candidate = button;
        }
        return candidate != nullptr;
    });
    const qint64 added = candidate->objectName().section(u'-', -1).toLongLong();
    EXPECT_FALSE(model->state().workIds().contains(added)) << "the picker offers only works not featured";
    screenshot(QStringLiteral("creator-homepage-picker"));
    tap(candidate);
    waitFor([&] { return model->state().workIds().contains(added); });
    screenshot(QStringLiteral("creator-homepage-editor"));
    ASSERT_TRUE(editor->saveAction()->isEnabled());
    click(editor->saveAction());
    waitForToast(QStringLiteral("创作者主页已保存"));
    waitFor([&] { return !model->state().dirty() && !model->state().record.isLoading(); });
    EXPECT_EQ(model->state().record.maybeValue()->intro, QStringLiteral("风光摄影师，新作每周更新。"));
    EXPECT_TRUE(model->state().record.maybeValue()->featuredWorks.size() == model->state().works.size());
    goBack();
    waitFor([&] { return currentPage<MinePage>() != nullptr; });

    // The own creator page and its edit button lead to the homepage settings.
    router()->go(QStringLiteral("/creators/%1").arg(kActiveCreatorId));
    waitFor([&] { return currentPage<CreatorDetailPage>() && currentPage<CreatorDetailPage>()->header(); });
    auto *creatorPage = currentPage<CreatorDetailPage>();
    waitFor([&] { return creatorPage->header()->editButton() && creatorPage->header()->editButton()->isVisible(); });
    waitFor([&] {
        if (currentPage<CreatorHomepageSettingsPage>())
            return true;
        tap(creatorPage->header()->editButton());
        return false;
    });
    auto *settings = currentPage<CreatorHomepageSettingsPage>();
    CreatorHomepageSettingsEditorViewModel *draft = settings->viewModel();
    waitFor([&] { return draft->state().record.hasValue() && draft->state().summary.hasValue(); });
    EXPECT_EQ(draft->state().workIds(), model->state().workIds()) << "the featured works are the pinned works";
    screenshot(QStringLiteral("creator-homepage-settings"));

    // A new cover, cropped at 16:9.
    tapNamed(settings, QStringLiteral("exclusive-homepage-cover"));
    chooseFiles({ picture });
    waitFor([&] { return currentPage<CoverCropPage>() != nullptr; });
    auto *crop = currentPage<CoverCropPage>();
    EXPECT_EQ(crop->viewModel()->state().ratio, QStringLiteral("39:19"));
    tapNamed(crop, QStringLiteral("cover-crop-ratio-16:9"));
    waitFor([&] { return crop->viewModel()->state().ratio == QStringLiteral("16:9"); });
    screenshot(QStringLiteral("creator-homepage-cover-crop"));
    tap(crop->doneButton());
    waitFor([&] { return currentPage<CreatorHomepageSettingsPage>() == settings && draft->state().pendingCover; });
    EXPECT_EQ(draft->state().ratio, QStringLiteral("16:9"));
    QImage cropped;
    ASSERT_TRUE(cropped.loadFromData(*draft->state().pendingCover, "PNG"));
    EXPECT_NEAR(double(cropped.width()) / cropped.height(), 16.0 / 9.0, 0.01);

    // A link.
    tapNamed(settings, QStringLiteral("exclusive-homepage-social"));
    SocialLinksSheet *links = nullptr;
    waitFor([&] { return (links = shown<SocialLinksSheet>(window.get())) != nullptr; });
    commitWithInputMethod(links->field(2), QStringLiteral("  https://space.bilibili.com/10004  "));
    screenshot(QStringLiteral("creator-homepage-social-links"));
    tapNamed(links, QStringLiteral("social-links-done"));
    waitFor([&] { return draft->state().bilibili == QStringLiteral("  https://space.bilibili.com/10004  "); });
    EXPECT_EQ(draft->state().socialText(), QStringLiteral("已设置 %1 个").arg(draft->state().socialCount()));

    // One more pinned work, if the creator has one left, and the order kept.
    tapNamed(settings, QStringLiteral("exclusive-homepage-pinned"));
    PinnedWorksSheet *pinned = nullptr;
    waitFor([&] { return (pinned = shown<PinnedWorksSheet>(window.get())) != nullptr; });
    waitFor([&] { return pinned->viewModel()->candidates()->count() > 0; });
    for (QCheckBox *box : pinned->findChildren<QCheckBox *>()) {
        if (!box->isChecked() && pinned->viewModel()->state().selected.size() < 3)
            tap(box);
    }
    const QList<CreatorFeaturedWork> chosen = pinned->viewModel()->state().selected;
    screenshot(QStringLiteral("creator-homepage-pinned-works"));
    tapNamed(pinned, QStringLiteral("pinned-works-done"));
    waitFor([&] { return draft->state().works == chosen; });
    screenshot(QStringLiteral("creator-homepage-settings-draft"));

    // The full preview shows the draft on the creator page.
    tapUntil(QStringLiteral("creator-homepage-preview-open"),
        [&] { return currentPage<CreatorDetailPage>() && currentPage<CreatorDetailPage>() != creatorPage; });
    auto *preview = currentPage<CreatorDetailPage>();
    ASSERT_TRUE(preview->previewDraft());
    EXPECT_EQ(preview->previewDraft()->contacts.bilibili, QStringLiteral("https://space.bilibili.com/10004"));
    screenshot(QStringLiteral("creator-homepage-full-preview"));
    goBack();
    waitFor([&] { return currentPage<CreatorHomepageSettingsPage>() == settings; });

    ASSERT_TRUE(settings->saveAction()->isEnabled());
    click(settings->saveAction());
    waitForToast(QStringLiteral("保存成功"));
    waitFor([&] { return !draft->state().dirty() && !draft->state().saving; });
    const CreatorHomepageSettings saved = *draft->state().record.maybeValue();
    EXPECT_EQ(saved.coverCropRatio, QStringLiteral("16:9"));
    EXPECT_EQ(saved.socialLinks.bilibili, QStringLiteral("https://space.bilibili.com/10004"));
    EXPECT_TRUE(saved.coverUrl.contains(QStringLiteral("/media/"))) << saved.coverUrl.toStdString();

    // Back on the creator page, the saved cover, link and pinned works.
    goBack();
    waitFor([&] { return currentPage<CreatorDetailPage>() == creatorPage; });
    waitFor([&] {
        const auto &shownState = creatorPage->state()->snapshot().shown;
        return shownState && shownState->detail.summary.contacts.bilibili == QStringLiteral("https://space.bilibili.com/10004")
            && shownState->detail.summary.coverUrl == saved.coverUrl;
    });
    QList<qint64> pinnedIds;
    for (const CreatorPinnedWork &work : creatorPage->state()->snapshot().shown->detail.pinnedWorks)
        pinnedIds << work.postId;
    EXPECT_EQ(pinnedIds, draft->state().workIds());
    screenshot(QStringLiteral("creator-homepage-creator-page"));
}

// Every creator of the sample world has a cover: opened by its location, the crop page reads the current cover
// and shows it under the frame of the saved ratio; "完成" lands on the homepage settings with the cut as the cover
// to save. (A homepage without a cover goes back to the settings: the holder's and the route's tests show it.)
TEST_F(CreatorHomepagePlatformJourneyTest, TheCropOpenedByItsLocationCropsTheCurrentCoverForTheSettings)
{
    start();
    signInToHome(kActiveCreatorPhone, kSamplePassword);
    router()->go(QString::fromLatin1(CoverCropPage::kLocation));
    waitFor([&] { return currentPage<CoverCropSourcePage>() || currentPage<CoverCropPage>(); });
    if (currentPage<CoverCropSourcePage>())
        screenshot(QStringLiteral("creator-cover-crop-source"));
    waitFor([&] { return currentPage<CoverCropPage>() != nullptr; });
    auto *crop = currentPage<CoverCropPage>();
    EXPECT_EQ(router()->currentLocation(), QString::fromLatin1(CoverCropPage::kLocation));
    EXPECT_EQ(crop->viewModel()->state().ratio, QStringLiteral("39:19"));
    QImage cover;
    ASSERT_TRUE(cover.loadFromData(crop->viewModel()->picture(), "PNG"));
    EXPECT_EQ(cover.size(), QSize(1200, 480)) << "the sample cover at its own size";
    waitFor([&] { return crop->editor()->cropRect().has_value(); });
    screenshot(QStringLiteral("creator-cover-crop-current"));

    tap(crop->doneButton());
    waitFor([&] { return currentPage<CreatorHomepageSettingsPage>() != nullptr; });
    auto *settings = currentPage<CreatorHomepageSettingsPage>();
    CreatorHomepageSettingsEditorViewModel *draft = settings->viewModel();
    waitFor([&] { return draft->state().record.hasValue() && draft->state().pendingCover.has_value(); });
    EXPECT_EQ(draft->state().ratio, QStringLiteral("39:19"));
    QImage cropped;
    ASSERT_TRUE(cropped.loadFromData(*draft->state().pendingCover, "PNG"));
    EXPECT_NEAR(double(cropped.width()) / cropped.height(), 39.0 / 19.0, 0.02);
    EXPECT_TRUE(draft->state().dirty());
    screenshot(QStringLiteral("creator-cover-crop-settings"));
}

} // namespace
} // namespace e2e
