/*
 * Checks what a shared-content card displays and how it reacts to input. The first tests pass a
 * share from the message and a fetched preview straight to the resolver and compare the texts and
 * thumbnail it picks. The later ones build a real card on a view model and a provider container,
 * so loading, the signed-out fallback, keys and clicks run through the event loop. A preview
 * carried by the message takes precedence over a fetched one, and the last test checks that
 * nothing is fetched in that case.
 */
#include "components/messages/chat_share_preview_card.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_share_preview.h"
#include "support/run_task.h"
#include "viewmodels/messages/chat_share_preview_view_model.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Fetched = ChatSharePreviewCardContent::Fetched;

const QString kCardToken = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123_-9");

// Builds a preview with the fields that fit its state: an unavailable one has no target, and the
// presentation is filled in for Public alone. A presentation passed with another state is dropped.
ChatSharePreview fetchedPreview(ChatSharePreviewState state, const char *type = "post", qint64 id = 5,
    SharePresentation presentation = {})
{
    ChatSharePreview preview;
    preview.state = state;
    if (state != ChatSharePreviewState::Unavailable)
        preview.appTarget = ShareTarget { QString::fromUtf8(type), id };
    if (state == ChatSharePreviewState::Public)
        preview.presentation = presentation;
    return preview;
}

// The target id is the text "5", which equals the default numeric id 5 of fetchedPreview. Rows
// that need a mismatch change the type or the id on the fetched side.
ImContentShare metadataShare(const char *type, std::optional<ImSharePreview> preview = std::nullopt)
{
    return ImContentShare { QString::fromUtf8(type), QStringLiteral("5"), QStringLiteral("https://m.example.com"),
        std::move(preview) };
}

TEST(ChatSharePreviewCardContentTest, TextsForEveryState)
{
    SharePresentation summaryOnly;
    // Two spaces must count as no title, so the summary moves up and the card shows it both as
    // title and as subtitle.
    summaryOnly.title = QStringLiteral("  ");
    summaryOnly.summary = QStringLiteral("只有摘要");
    SharePresentation blank;
    blank.title = QString();
    SharePresentation full;
    full.title = QStringLiteral("标题");
    full.summary = QStringLiteral("摘要");
    struct Row {
        const char *name;
        std::optional<ImContentShare> share;
        Fetched fetched;
        const char *title;
        const char *subtitle;
        const char *footer;
    };
    // The rows fix the precedence. With no share in the message, the fetched state decides the
    // texts. A share without a preview accepts the fetched result if both type and id match: post
    // 5 against post 6, or against creator 5, falls back to the plain text for a post. A share
    // with its own preview ignores the fetched one, even when that one says Unavailable. The
    // footer follows the type in the message when there is one.
    const Row rows[] = {
        { "loading", std::nullopt, Fetched { true, std::nullopt }, "MaroVane 分享", "正在获取内容摘要…",
            "MaroVane · 分享" },
        { "nothing fetched", std::nullopt, Fetched {}, "MaroVane 分享", "点击查看分享", "MaroVane · 分享" },
        { "public", std::nullopt, Fetched { false, fetchedPreview(ChatSharePreviewState::Public, "post", 5, full) },
            "标题", "摘要", "MaroVane · 帖子" },
        { "public summary only", std::nullopt,
            Fetched { false, fetchedPreview(ChatSharePreviewState::Public, "creator", 5, summaryOnly) }, "只有摘要",
            "只有摘要", "MaroVane · UP 主" },
        { "public blank", std::nullopt,
            Fetched { false, fetchedPreview(ChatSharePreviewState::Public, "community", 5, blank) }, "MaroVane 社区",
            "点击查看详细内容", "MaroVane · 社区" },
        { "restricted", std::nullopt, Fetched { false, fetchedPreview(ChatSharePreviewState::Restricted) },
            "这是一条受限分享", "打开链接查看访问权限", "MaroVane · 帖子" },
        { "unavailable", std::nullopt, Fetched { false, fetchedPreview(ChatSharePreviewState::Unavailable) },
            "内容暂不可用", "链接可能已失效，仍可尝试打开", "MaroVane · 分享" },
        { "metadata without preview, signed out", metadataShare("community"), Fetched {}, "MaroVane 社区",
            "点击查看社区", "MaroVane · 社区" },
        { "metadata post, fetched creator", metadataShare("post"),
            Fetched { false, fetchedPreview(ChatSharePreviewState::Public, "creator", 5, full) }, "MaroVane 帖子",
            "点击查看帖子", "MaroVane · 帖子" },
        { "metadata id differs", metadataShare("post"),
            Fetched { false, fetchedPreview(ChatSharePreviewState::Restricted, "post", 6) }, "MaroVane 帖子",
            "点击查看帖子", "MaroVane · 帖子" },
        { "metadata matches", metadataShare("post"),
            Fetched { false, fetchedPreview(ChatSharePreviewState::Restricted, "post", 5) }, "这是一条受限分享",
            "打开链接查看访问权限", "MaroVane · 帖子" },
        { "metadata preview", metadataShare("post", ImSharePreview::publicPreview(QStringLiteral("帖"), QStringLiteral("概要"), {})),
            Fetched { false, fetchedPreview(ChatSharePreviewState::Unavailable) }, "帖", "概要", "MaroVane · 帖子" },
        { "metadata preview empty", metadataShare("creator", ImSharePreview::publicPreview({}, {}, {})), Fetched {},
            "MaroVane UP 主", "点击查看UP 主", "MaroVane · UP 主" },
        { "metadata restricted", metadataShare("post", ImSharePreview::restrictedPlaceholder()), Fetched {},
            "这是一条受限分享", "点击查看访问权限", "MaroVane · 帖子" },
    };
    for (const Row &row : rows) {
        // The row name is attached to each failure, since all rows share the same three checks.
        SCOPED_TRACE(row.name);
        const ChatSharePreviewCardContent content = ChatSharePreviewCardContent::resolve(row.share, row.fetched);
        EXPECT_EQ(content.title, QString::fromUtf8(row.title));
        EXPECT_EQ(content.subtitle, QString::fromUtf8(row.subtitle));
        EXPECT_EQ(content.footer, QString::fromUtf8(row.footer));
    }
}

TEST(ChatSharePreviewCardContentTest, ThumbnailCandidates)
{
    SharePresentation presentation;
    presentation.avatarUrl = QStringLiteral("https://img.example.com/a.png");
    presentation.imageUrl = QStringLiteral("https://img.example.com/i.png");
    // The presentation is captured by reference, so the changes made to its addresses further down
    // take effect in later calls.
    const auto thumbnail = [&](const char *type) {
        return ChatSharePreviewCardContent::resolve(std::nullopt,
            Fetched { false, fetchedPreview(ChatSharePreviewState::Public, type, 5, presentation) })
            .thumbnailUrl;
    };
    // With both addresses usable, a creator shows the avatar and a post shows the image.
    EXPECT_EQ(thumbnail("creator"), "https://img.example.com/a.png");
    EXPECT_EQ(thumbnail("post"), "https://img.example.com/i.png");
    // An address with another scheme than http or https is passed over. The creator therefore
    // falls back to the image, and once the image is an ftp address too, the post has no thumbnail
    // at all.
    presentation.avatarUrl = QStringLiteral("javascript:alert(1)");
    EXPECT_EQ(thumbnail("creator"), "https://img.example.com/i.png");
    presentation.imageUrl = QStringLiteral("ftp://img.example.com/i.png");
    EXPECT_EQ(thumbnail("post"), "");
    // A preview from the message supplies its own image, with nothing fetched.
    EXPECT_EQ(ChatSharePreviewCardContent::resolve(metadataShare("post",
                  ImSharePreview::publicPreview(QStringLiteral("t"), {}, QStringLiteral("https://img.example.com/m.png"))),
                  Fetched {})
                  .thumbnailUrl,
        "https://img.example.com/m.png");
}

TEST(ChatSharePreviewCardTest, SignedOutShowsTheFallbackAndKeysOpenTheContextMenu)
{
    ProviderContainer container;
    ChatShareReference reference;
    reference.token = kCardToken;
    ChatSharePreviewCard card(
        std::make_shared<ChatSharePreviewViewModel>(container, kCardToken), reference, std::nullopt, false);
    // No events have been processed yet, so the card still shows its loading text. The fallback
    // replaces it once the event loop runs, which is why the next check waits for it.
    EXPECT_EQ(card.content().subtitle, "正在获取内容摘要…");
    // The card's height depends on its width, so it is asked for the height that fits 320 before
    // it is shown.
    card.resize(320, card.heightForWidth(320));
    card.show();
    testsupport::runUntil([&] { return card.content().subtitle == QStringLiteral("点击查看分享"); });

    QSignalSpy menu(&card, &ChatSharePreviewCard::contextMenuRequested);
    QSignalSpy taps(&card, &ChatSharePreviewCard::tapped);
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    // The event is delivered directly and synchronously, so its accepted flag can be read right
    // after the call.
    QCoreApplication::sendEvent(&card, &menuKey);
    EXPECT_TRUE(menuKey.isAccepted());
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&card, &shiftF10);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &other);
    EXPECT_FALSE(other.isAccepted());
    // The Menu key and Shift+F10 give one request each, and the letter A gives none. This is an
    // assert because the next line indexes the first entry.
    ASSERT_EQ(menu.size(), 2);
    // A key press has no pointer position, so the request carries the centre of the card in screen
    // coordinates.
    EXPECT_EQ(menu[0][0].toPoint(), card.mapToGlobal(card.rect().center()));
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps.size(), 1);
}

TEST(ChatSharePreviewCardTest, MetadataWithAPreviewFetchesNothing)
{
    // The container starts with a session, so the missing fetch below cannot be explained by the
    // user being signed out.
    ProviderContainer container({ initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
        QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }) });
    ChatShareReference reference;
    reference.token = kCardToken;
    ChatSharePreviewCard card(std::make_shared<ChatSharePreviewViewModel>(container, kCardToken), reference,
        metadataShare("post", ImSharePreview::publicPreview(QStringLiteral("帖"), QStringLiteral("概要"), {})), true);
    card.show();
    testsupport::drainEvents();
    // The preview provider for this token was not even created, which is a stronger proof than
    // finding it without a result. Events are drained first so that a fetch started on show would
    // have had its chance.
    EXPECT_FALSE(container.exists(chatSharePreviewProvider(kCardToken)));
    EXPECT_EQ(card.content().title, "帖");
}

} // namespace
