#pragma once

#include "api/feed/feed_author.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

// The row above the following feed: the tile "发现更多" (a round plus that opens the hall of fame), then the
// avatars of up to four authors of the loaded posts, each over its name in one line.
class DiscoverFollowingHeader final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kMoreLabel = QStringLiteral("发现更多");
    static inline const QString kMoreAccessibleName = QStringLiteral("发现更多创作者");

    explicit DiscoverFollowingHeader(QWidget *parent = nullptr);

    // names: the authors' names as the viewer sees them, in the same order.
    void setAuthors(const QList<FeedAuthor> &authors, const QStringList &names);
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    [[nodiscard]] QStringList shownNames() const { return m_names; }

Q_SIGNALS:
    void moreRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
    QToolButton *m_more = nullptr;
    QList<QWidget *> m_tiles;
    QStringList m_names;
};
