#pragma once

#include "api/community/community_summary.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class NuvoNetworkImage;
class NuvoSpinner;
class QPushButton;

// The one card by which lists show a community: the cover, the name with an optional highlighted keyword, a
// description line (or who created it), the member and post counts, and a join button or, once joined, a
// chevron. It holds no state and calls no server: a click anywhere but the button emits tapped(), the button
// emits joinRequested().
class CommunitySummaryCard final : public QWidget {
    Q_OBJECT

public:
    explicit CommunitySummaryCard(QWidget *parent = nullptr);

    void setCommunity(const CommunitySummary &community);
    [[nodiscard]] const CommunitySummary &community() const { return m_community; }
    // True shows a chevron in place of the button.
    void setJoined(bool joined);
    // A join runs: the button shows a small ring and takes no clicks.
    void setJoining(bool joining);
    // Whether the owner offers joining at all; without it the button is disabled.
    void setJoinEnabled(bool enabled);
    void setHighlight(const QString &highlight);
    // Shown while the cover loads or cannot be shown; the default is a groups icon on a pale green square.
    void setPlaceholder(QWidget *placeholder);

    // The description line as shown: the description, else "<creator> 创建".
    [[nodiscard]] QString descriptionText() const;
    [[nodiscard]] QString countsText() const;
    [[nodiscard]] QPushButton *joinButton() const { return m_join; }
    [[nodiscard]] bool showsChevron() const { return m_joined; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();
    void joinRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    void refreshJoinButton();
    [[nodiscard]] QRect textRect() const;
    [[nodiscard]] int trailingWidth() const;

    CommunitySummary m_community;
    NuvoNetworkImage *m_cover = nullptr;
    QPushButton *m_join = nullptr;
    QPointer<NuvoSpinner> m_spinner;
    QString m_highlight;
    bool m_joined = false;
    bool m_joining = false;
    bool m_joinEnabled = false;
    bool m_pressed = false;
};
