#pragma once

#include <QWidget>

struct PublicUserProfile;

// The card of facts under a public profile's head: "发布的帖子", "公共群" and, when the server says how the two
// know each other, "来源"; rows apart by thin dividers.
class PublicUserProfileFacts final : public QWidget {
    Q_OBJECT

public:
    explicit PublicUserProfileFacts(const PublicUserProfile &profile, QWidget *parent = nullptr);

    // The labels of the rows, in order.
    [[nodiscard]] QStringList labels() const { return m_labels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_labels;
};
