/*
 * Tests the guide shown before sign-in: its layout rules, the coloured titles and the paging up to
 * completion. The first two tests call the layout and title functions directly. The others show
 * the page over a container whose starting version and persistence come from one in-memory store.
 * Skip or enter raises the completed version, which is checked both in the provider's state and in
 * the stored preference. The page only records completion and does not leave by itself.
 */
#include "pages/auth/intro_guide_page.h"

#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "pages/auth/guide_canvas.h"
#include "pages/auth/guide_illustration.h"
#include "pages/auth/guide_title.h"
#include "pages/auth/intro_guide_layout.h"
#include "pages/auth/intro_guide_pages.h"
#include "pages/auth/intro_guide_style.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/onboarding/intro_guide_persistence.h"
#include "stores/onboarding/intro_guide_providers.h"

#include "support/run_task.h"

#include <QAbstractButton>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using testsupport::drainEvents;
using testsupport::runUntil;

namespace {

// Written out in full, so a change of the stored key, which would make existing users see the
// guide again, fails a test.
const QString kKey = QStringLiteral("marovane_intro_guide_version");

// One window size and text scale with the layout they must produce. The remaining expected values
// follow from the compact flag.
struct LayoutCase {
    QSizeF available;
    qreal textScale;
    bool compact;
    qreal illustrationHeight;
};

// A width of 349, a height of 699 or a text scale of 1.15 is each enough for the compact form,
// with the other two values at normal size.
TEST(IntroGuideLayoutTest, CompactRulesAndIllustrationHeight)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    const std::vector<LayoutCase> cases {
        { { 390, 800 }, 1.0, false, 600 },
        { { 500, 900 }, 1.0, false, 600 }, // the column stops at 390
        { { 360, 800 }, 1.0, false, 360.0 / 390 * 600 },
        { { 349, 800 }, 1.0, true, 360 }, // 0.48 * 800 = 384, clamped
        { { 390, 699 }, 1.0, true, 0.48 * 699 },
        { { 390, 800 }, 1.15, true, 360 },
        { { 390, 300 }, 1.0, true, 180 },
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.available.width() << "x" << c.available.height() << " @" << c.textScale);
        // The last argument is the side inset of the title. It comes back unchanged in the regular
        // layout and gives way to 24 in the compact one.
        const IntroGuideLayout layout = IntroGuideLayout::compute(style, c.available, c.textScale, 58);
        EXPECT_EQ(layout.compact, c.compact);
        // Regular height scales with the column width: 360 / 390 * 600 is about 554. Compact
        // height is 0.48 of the window height kept within 180 and 360: 699 gives 335.52, 800 gives
        // 384 and so 360, 300 gives 144 and so 180.
        EXPECT_DOUBLE_EQ(layout.illustrationHeight, c.illustrationHeight);
        EXPECT_EQ(layout.titleTilted, !c.compact);
        EXPECT_EQ(layout.topRowTop, c.compact ? 12 : 60);
        EXPECT_EQ(layout.titleSideInset, c.compact ? 24 : 58);
        EXPECT_LE(layout.width, 390);
    }
}

TEST(IntroGuidePagesTest, HighlightedRunsTakeTheAccentColour)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    const auto document = GuideTitle::titleDocument(GuidePageData::all().at(0).titleLines);
    // QTextDocument separates its blocks with a newline in plain text, so the expected string has
    // its paragraph separator replaced to match.
    EXPECT_EQ(document->toPlainText(), QStringLiteral("欢迎闯入\u2029CoBo的小世界").replace(QChar(0x2029), QChar('\n')));
    const QTextBlock second = document->findBlockByNumber(1);
    QList<std::pair<QString, QColor>> fragments;
    // A fragment is a run of text with one character format, so exactly two fragments mean that
    // the colour changes once within the line.
    for (auto it = second.begin(); !it.atEnd(); ++it)
        fragments.append({ it.fragment().text(), it.fragment().charFormat().foreground().color() });
    ASSERT_EQ(fragments.size(), 2);
    EXPECT_EQ(fragments[0], std::make_pair(QStringLiteral("CoBo"), style.titleHighlight));
    EXPECT_EQ(fragments[1], std::make_pair(QStringLiteral("的小世界"), style.title.color));
}

// The page as the router shows it, over a store installed the way start-up installs it.
class IntroGuidePageTest : public testing::Test {
protected:
    // The completed version is read once, before the container exists, and handed in as the
    // starting value. Later writes go through the same persistence object, so the state and the
    // store begin in agreement.
    void SetUp() override
    {
        auto persistence = std::make_shared<SharedPreferencesIntroGuidePersistence>(preferences);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialIntroGuideVersionProvider.overrideWithValue(persistence->readCompletedVersion()),
            introGuidePersistenceProvider.overrideWithValue(persistence),
        });
        page = std::make_unique<IntroGuidePage>(*container);
        page->resize(390, 800);
        page->show();
        drainEvents();
    }

    // The page holds on to the container, so it goes first.
    void TearDown() override { page.reset(); }

    template<class T = QAbstractButton> T *find(const QString &key) const
    {
        T *found = page->findChild<T *>(key);
        // An ASSERT cannot be used in a function that returns a value. A missing widget is
        // reported by name here, and the caller still receives null.
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    }

    [[nodiscard]] int completedVersion() const { return container->read(introGuideStoreProvider).completedVersion; }

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<IntroGuidePage> page;
};

TEST_F(IntroGuidePageTest, SkipOnTheFirstPageCompletesAndStores)
{
    EXPECT_EQ(completedVersion(), 0);
    GuideCanvas *first = page->canvas(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->layout().compact);
    EXPECT_TRUE(first->findChild<GuideTitle *>(QStringLiteral("intro-guide-title-0"))->tilted());
    EXPECT_EQ(first->findChild<QWidget *>(QStringLiteral("intro-guide-illustration-0"))->height(), 600);
    EXPECT_EQ(first->findChild<QWidget *>(QStringLiteral("intro-guide-progress-0")), nullptr);

    find(QStringLiteral("intro-guide-skip-0"))->click();
    // Gives the completion time to reach the store before both places are checked.
    drainEvents();
    EXPECT_EQ(completedVersion(), 1);
    EXPECT_EQ(preferences->getInt(kKey), 1);
    // The page leaves navigation to the router: it is still on its first page.
    EXPECT_EQ(page->currentPage(), 0);
}

TEST_F(IntroGuidePageTest, NextMovesOnAndEnterCompletesOnce)
{
    find(QStringLiteral("intro-guide-next-0"))->click();
    // Moving on is not finished when the click returns, hence the wait. Reaching the second page
    // must not count as completion.
    runUntil([this] { return page->currentPage() == 1; });
    EXPECT_EQ(completedVersion(), 0);

    page->pageView()->controller()->jumpToPage(3);
    drainEvents();
    ASSERT_EQ(page->currentPage(), 3);
    EXPECT_EQ(page->findChild<QAbstractButton *>(QStringLiteral("intro-guide-next-3")), nullptr);
    auto *enter = find(QStringLiteral("intro-guide-enter"));
    enter->click();
    // The second click checks that completion is recorded once: the store must have seen a single
    // write.
    enter->click();
    drainEvents();
    EXPECT_EQ(completedVersion(), 1);
    EXPECT_EQ(preferences->writeCount(), 1);
}

TEST_F(IntroGuidePageTest, EveryIllustrationIsShippedAndSmallWindowsAreCompact)
{
    for (int i = 0; i < IntroGuidePage::kPageCount; ++i) {
        SCOPED_TRACE(i);
        // Brings each page up before its canvas and illustration are examined.
        page->pageView()->controller()->jumpToPage(i);
        drainEvents();
        GuideCanvas *canvas = page->canvas(i);
        ASSERT_NE(canvas, nullptr);
        auto *illustration = canvas->findChild<GuideIllustration *>(QStringLiteral("intro-guide-illustration-%1").arg(i));
        ASSERT_NE(illustration, nullptr);
        EXPECT_TRUE(illustration->hasPicture());
        EXPECT_FALSE(illustration->pictureRect().isEmpty());
    }

    // Width and height are both below the compact limits. Resizing a page that is already shown
    // must update the canvas in place.
    page->resize(340, 640);
    drainEvents();
    GuideCanvas *last = page->canvas(3);
    EXPECT_TRUE(last->layout().compact);
    EXPECT_FALSE(last->findChild<GuideTitle *>(QStringLiteral("intro-guide-title-3"))->tilted());
    EXPECT_EQ(last->findChild<GuideTitle *>(QStringLiteral("intro-guide-title-3"))->sideInset(), 24);
}

} // namespace
