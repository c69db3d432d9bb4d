#pragma once

#include "api/creator/creator_summary.h"
#include "api/feed/feed_post.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// A creator found by a search: round avatar, the name with the keyword marked, followers and introduction, and
// the follow button unless the creator is the user. Tapping elsewhere opens the creator.
class SearchCreatorCard final : public QFrame {
    Q_OBJECT

public:
    SearchCreatorCard(const CreatorSummary &creator, const QString &name, const QString &keyword,
        QWidget *parent = nullptr);

    [[nodiscard]] qint64 creatorId() const { return m_creatorId; }
    // Null for the user's own card.
    [[nodiscard]] QPushButton *followButton() const { return m_follow; }

Q_SIGNALS:
    void tapped();
    void followRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qint64 m_creatorId = 0;
    QPushButton *m_follow = nullptr;
};

// A post found by a search: the title (or its text) with the keyword marked on at most two lines, the author,
// views and likes, then the post's pictures (given by the page). Tapping opens the post.
class SearchContentCard final : public QFrame {
    Q_OBJECT

public:
    // media is taken over; may be null.
    SearchContentCard(const FeedPost &post, const QString &authorName, const QString &keyword, QWidget *media,
        QWidget *parent = nullptr);

    [[nodiscard]] qint64 postId() const { return m_postId; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qint64 m_postId = 0;
};

// A section title of the combined results with an optional text button on the right.
class SearchSectionHeader final : public QWidget {
    Q_OBJECT

public:
    SearchSectionHeader(const QString &title, const QString &action, QWidget *parent = nullptr);

Q_SIGNALS:
    void actionRequested();
};

// A centred icon, a text and an optional button, in an area of fixed height.
class SearchMessageView final : public QWidget {
    Q_OBJECT

public:
    SearchMessageView(QWidget *parent = nullptr);

    // An empty button text shows no button.
    void present(int iconShape, const QString &text, const QString &button = {});
    [[nodiscard]] QLabel *textLabel() const { return m_text; }
    [[nodiscard]] QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_button = nullptr;
};
