/*
 * Checks that the legal text view stays on its own text: a link or a new source is refused and
 * reported, and an in-page anchor only scrolls. Resources are refused for several kinds of URL,
 * with a local server recording whether any request arrives. The tests use raw HTML that has not
 * passed through the isolation step, so the view's own behaviour is what they measure.
 */
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_html_view.h"

#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;

// Clicks the middle of the character at `position` of the view's text.
void clickCharacter(LegalHtmlView &view, int position)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    // The caret rectangle lies at the left edge of the character and is in viewport coordinates.
    // The 3 px added below move the click onto the glyph.
    const QRect caret = view.cursorRect(cursor);
    const QPoint at(caret.center().x() + 3, caret.center().y());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
}

TEST(LegalHtmlView, ClickingALinkNavigatesNowhere)
{
    // A raw link (not isolated): the view must refuse it on its own.
    const QString html = QStringLiteral("<p>开头 <a href=\"https://evil.example/steal\">外部链接</a> 结尾</p>");
    LegalHtmlView view(html);
    view.resize(360, 200);
    view.show();
    QSignalSpy refused(&view, &LegalHtmlView::navigationRefused);
    const QString before = view.toPlainText();

    // The text is a single paragraph, so an index in the plain text is also a position in the
    // document.
    clickCharacter(view, int(before.indexOf(QStringLiteral("外部"))));
    testsupport::drainEvents();

    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toUrl(), QUrl(QStringLiteral("https://evil.example/steal")));
    // An empty source means that the browser has not navigated; the unchanged text confirms it
    // from the other side.
    EXPECT_TRUE(view.source().isEmpty());
    EXPECT_EQ(view.toPlainText(), before);

    // Setting a source from code is refused in the same way as a click, and counts as a second
    // refusal.
    view.setSource(QUrl(QStringLiteral("https://evil.example/other")));
    EXPECT_EQ(refused.count(), 2);
    EXPECT_TRUE(view.source().isEmpty());
    EXPECT_EQ(view.toPlainText(), before);
}

TEST(LegalHtmlView, InPageAnchorScrollsWithoutNavigating)
{
    QString html = QStringLiteral("<p><a href=\"#end\">到结尾</a></p>");
    // Eighty paragraphs push the anchor far below the 240 px window, so reaching it must move the
    // scroll bar.
    for (int i = 0; i < 80; ++i)
        html += QStringLiteral("<p>第 %1 段</p>").arg(i);
    html += QStringLiteral("<p><a name=\"end\"></a>结尾</p>");
    LegalHtmlDocument document(html);
    LegalHtmlView &view = *document.view();
    document.resize(360, 240);
    document.show();
    QSignalSpy refused(&view, &LegalHtmlView::navigationRefused);

    // The signal is emitted directly, so the test does not depend on where the link is drawn.
    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("#end")));
    testsupport::drainEvents();

    EXPECT_EQ(refused.count(), 0);
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(view.source().isEmpty());
}

TEST(LegalHtmlView, LoadsNoResourceOfAnyKind)
{
    FakeApiServer server;
    // Every path gets a successful answer, so an empty request list at the end means that nothing
    // was asked for.
    server.onPrefix(QStringLiteral("*"), QStringLiteral("/"),
        [](const auto &) { return FakeResponse::raw(200, QByteArrayLiteral("x"), QByteArrayLiteral("image/png")); });
    QTemporaryFile local;
    ASSERT_TRUE(local.open());
    local.write("secret");
    // The bytes must be on disk, so that the file could really be read if the view tried.
    local.flush();

    // One URL of each kind: local file, built-in resource, web server, inline data and relative
    // path. The first two also stand in the HTML as images.
    const QList<QUrl> urls { QUrl::fromLocalFile(local.fileName()), QUrl(QStringLiteral("qrc:/assets/legal/releases/prod.json")),
        QUrl(server.baseUrl() + QStringLiteral("/pixel.png")), QUrl(QStringLiteral("data:text/plain,abc")),
        QUrl(QStringLiteral("relative.png")) };
    const QString html = QStringLiteral("<p><img src=\"%1\"><img src=\"%2\"></p>")
                             .arg(urls.at(0).toString(), urls.at(1).toString());
    LegalHtmlView view(html);
    view.show();
    for (const QUrl &url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        // An invalid QVariant is the answer for "nothing loaded", and it must be the same for
        // images, style sheets and HTML.
        for (const int type : { int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource),
                 int(QTextDocument::HtmlResource) })
            EXPECT_FALSE(view.loadResource(type, url).isValid());
    }
    // Requests are sent from the event loop, so a late one must have its chance before the list is
    // checked.
    testsupport::runUntilSettled();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(view.document()->resource(QTextDocument::ImageResource, urls.at(0)).isValid());
}

} // namespace
