// The discover feed's post cards: a lone picture keeps its own shape (within the grid's limits) instead of the
// 16:9 crop of several, as the home feed's cards do.
#include "pages/discover/discover_page.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_list_view.h"
#include "components/discover/discover_post_list_model.h"
#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_layout.h"
#include "pages/discover/discover_tab_body.h"
#include "platform/images/scripted_image_loader.h"
#include "routes/app_router.h"
#include "viewmodels/discover/discover_providers.h"
#include "viewmodels/post/post_media_grid_view.h"

#include "pages/discover/discover_page_fixture.h"

#include <gtest/gtest.h>

using namespace discoverpagetest;
using testsupport::runUntil;
using namespace std::chrono_literals;

namespace {

// All cases share this address. Only the picture registered under it differs, so it has to be
// replaced between the cases.
const QString kSinglePicture = QStringLiteral("https://img.example.com/discover/tall.png");

class DiscoverPostCardsTest : public DiscoverPageFixture {
protected:
    // Each case drops its own page, so this matters when an assertion ends the test early: the
    // page still has to go before the image loader and the container.
    void TearDown() override
    {
        page.reset();
        testsupport::runUntilSettled();
    }

    ScriptedImageLoader images;
    std::unique_ptr<DiscoverPage> page;
};

TEST_F(DiscoverPostCardsTest, ALonePictureKeepsItsShapeWithinTheLimits)
{
    struct Case {
        const char *name;
        QSize picture;
        qreal aspect; // width over height as shown
    };
    // The shapes sent are 400 / 1000 = 0.4, 800 / 800 = 1 and 3000 / 1000 = 3. The first is raised
    // to the lower limit, the second lies between the limits and is kept, and the third is brought
    // down to 16 / 9, about 1.78.
    const QList<Case> cases {
        {"tall, held at the narrowest shape", QSize(400, 1000), PostMediaGridView::kMinAspect},
        {"square", QSize(800, 800), 1.0},
        {"wide, held at 16:9", QSize(3000, 1000), PostMediaGridView::kDefaultAspect},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.picture, QImage::Format_ARGB32);
        picture.fill(QColor(0x8e, 0xc5, 0xa4));
        // Registered before the page is built, so the loader has it when the card asks.
        images.images.insert(kSinglePicture, picture);
        // The asset is sent without a width or height, so the shape has to come from the loaded
        // picture.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feeds/discovery"),
            FakeResponse::envelope(postListPage(Json::array({discoverPostJson(1, 5,
                Json {{"assets", Json::array({Json {{"display_url", kSinglePicture.toStdString()}}})}, {"asset_count", 1}})}))));
        page = std::make_unique<DiscoverPage>(container, nullptr);
        ImageLoaderScope::attach(page.get(), &images);
        page->resize(440, 844);
        page->show();
        DiscoverTabBody *square = page->body(0);
        runUntil([&] { return square->postModel()->rowCount() == 1; });
        const QModelIndex first = square->postModel()->index(0);
        EXPECT_TRUE(first.data(PostFeedCardDelegate::ContentRole).value<PostFeedCardContent>().media.adaptiveSingleImage);

        auto *delegate = qobject_cast<PostFeedCardDelegate *>(square->list()->itemDelegate());
        ASSERT_TRUE(delegate);
        // Gives 0 until there is a layout with exactly one tile of some height. No case expects 0,
        // so the poll goes on, and the division is never by zero.
        const auto shownAspect = [&]() -> qreal {
            const std::optional<PostFeedCardLayout> l = delegate->layoutFor(first, square->list()->viewport()->width());
            if (!l || l->tiles.size() != 1 || l->tiles.first().height() <= 0)
                return 0;
            return qreal(l->tiles.first().width()) / l->tiles.first().height();
        };
        // Polled because the shape settles only after the picture has loaded. The tolerance leaves
        // room for rounded tile sizes.
        runUntil([&] { return std::abs(shownAspect() - c.aspect) < 0.02; });
        saveDiscoverShot(page.get(), QStringLiteral("discover-single-picture-%1x%2").arg(c.picture.width()).arg(c.picture.height()));
        // The page goes first, as it uses both the loader and the container. Invalidating the view
        // model then makes the next page load its post afresh instead of finding the earlier list.
        page.reset();
        images.images.clear();
        container.invalidate(discoverViewModelProvider);
    }
}

} // namespace
