/*
 * Holds the fixed content of the guide's pages in one list, built on first use. Each title is a
 * list of lines, and each line a list of plain or highlighted runs, so one line can mix both
 * looks.
 */
#include "pages/auth/intro_guide_pages.h"

namespace {

// Takes edges, not a size: edges(58, 214, 301, 520) starts at (58, 214) and is 243 wide and 306
// high.
QRectF edges(qreal left, qreal top, qreal right, qreal bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

GuideTitleRun plain(const char16_t *text)
{
    return GuideTitleRun { QString::fromUtf16(text), false };
}

GuideTitleRun accent(const char16_t *text)
{
    return GuideTitleRun { QString::fromUtf16(text), true };
}

} // namespace

const QList<GuidePageData> &GuidePageData::all()
{
    // The order here is the page order. The number of entries has to match
    // IntroGuidePage::kPageCount, which decides where next() finishes.
    static const QList<GuidePageData> pages {
        GuidePageData { QStringLiteral(":/assets/images/optimized/guide/guide_illustration_1.webp"),
            edges(58, 214, 301, 520), { { plain(u"欢迎闯入") }, { accent(u"CoBo"), plain(u"的小世界") } },
            QStringLiteral("尽情表达，发现属于你的同好与热爱"), 58, Qt::AlignCenter },
        GuidePageData { QStringLiteral(":/assets/images/optimized/guide/guide_illustration_2.webp"),
            edges(0, 0, 390, 555), { { accent(u"超多"), plain(u"博主大佬") }, { plain(u"集结就位") } },
            QStringLiteral("蹲喜欢的 UP 主，看新鲜一手内容"), 58, Qt::AlignTop | Qt::AlignHCenter },
        GuidePageData { QStringLiteral(":/assets/images/optimized/guide/guide_illustration_3.webp"),
            edges(0, 160, 390, 600), { { accent(u"随手"), plain(u"发帖") }, { plain(u"记录鲜活瞬间") } },
            QStringLiteral("晒生活聊观点，每一种声音都被看见"), 33, Qt::AlignCenter },
        GuidePageData { QStringLiteral(":/assets/images/optimized/guide/guide_illustration_4.webp"),
            edges(0, 150, 390, 590), { { accent(u"同好相聚") }, { plain(u"多人畅谈空间") } },
            QStringLiteral("和同好聊兴趣，与朋友分享日常"), 33, Qt::AlignCenter },
    };
    return pages;
}
