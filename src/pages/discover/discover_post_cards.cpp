#include "pages/discover/discover_post_cards.h"

#include "api/feed/feed_post.h"
#include "components/common/nuvo_list_view.h"
#include "components/discover/discover_page_style.h"
#include "components/discover/discover_post_list_model.h"
#include "components/post/post_detail_labels.h"
#include "pages/discover/discover_tab_body.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "viewmodels/discover/discover_tab_presentation.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {

// A plain text card of a post: author line with time and kind pill, title, body and community.
class DiscoverPlainPostDelegate final : public QStyledItemDelegate {
public:
    DiscoverPlainPostDelegate(DiscoverPostListModel *model, QWidget *view, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const FeedPost *post = m_model->postAt(index.row());
        return { option.rect.width(), post ? 132 + DiscoverPageStyle::standard().cardGap : 0 };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const FeedPost *post = m_model->postAt(index.row());
        if (!post)
            return;
        const DiscoverPageStyle &s = DiscoverPageStyle::standard();
        const QRect card = option.rect.adjusted(s.pageMargin, 0, -s.pageMargin, -s.cardGap);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card), 16, 16);
        painter->fillPath(shape, s.surface);
        const QRect inner = card.adjusted(16, 12, -16, -12);
        UserDisplayNameArgs person;
        person.userId = post->author.id;
        person.deleted = post->author.isDeletedUser;
        const QString name = UserDisplayNameContext::userName(m_view, post->author.displayName, person);
        painter->setFont(s.sectionTitle.font);
        painter->setPen(s.sectionTitle.color);
        painter->drawText(QRect(inner.left(), inner.top(), inner.width() - 90, 22), Qt::AlignLeft | Qt::AlignVCenter,
            name + QStringLiteral("  ·  ") + PostDetailLabels::timeLabel(post->publishedAt, Clock::system().now()));
        painter->setFont(s.avatarName.font);
        painter->setPen(s.noticeIcon);
        painter->drawText(QRect(inner.right() - 90, inner.top(), 90, 22), Qt::AlignRight | Qt::AlignVCenter,
            DiscoverTabPresentation::postPill(*post));
        painter->setFont(s.notice.font);
        painter->setPen(s.notice.color);
        painter->drawText(QRect(inner.left(), inner.top() + 28, inner.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
            post->title);
        painter->setPen(s.emptyText.color);
        const QFontMetrics metrics(s.notice.font);
        painter->drawText(QRect(inner.left(), inner.top() + 52, inner.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(DiscoverTabPresentation::postBody(*post), Qt::ElideRight, inner.width()));
        if (const std::optional<QString> footer = DiscoverTabPresentation::postFooter(*post)) {
            painter->drawText(QRect(inner.left(), inner.top() + 80, inner.width(), 20),
                Qt::AlignLeft | Qt::AlignVCenter, *footer);
        }
        painter->restore();
    }

private:
    DiscoverPostListModel *m_model = nullptr;
    QWidget *m_view = nullptr;
};

} // namespace

void attachDiscoverPostCards(
    ProviderContainer &, DiscoverTabBody *body, std::function<void(const FeedPost &)> onOpen)
{
    NuvoListView *list = body->list();
    DiscoverPostListModel *model = body->postModel();
    body->setPostDelegate(new DiscoverPlainPostDelegate(model, list, body));
    QObject::connect(list, &QAbstractItemView::clicked, body, [model, onOpen = std::move(onOpen)](const QModelIndex &index) {
        if (const FeedPost *post = model->postAt(index.row()))
            onOpen(*post);
    });
}
