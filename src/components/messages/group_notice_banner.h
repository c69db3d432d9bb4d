#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// The group notice strip at the top of a group conversation: a loudspeaker and the notice on one line, cut
// with an ellipsis, in a lightly tinted rounded box spanning the width. It has no tap action.
class GroupNoticeBanner final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kEmptyText = QStringLiteral("暂无群公告");
    static inline const QString kLatestNotice = QStringLiteral("最新公告");
    static inline const QString kLatestNoticePrefix = QStringLiteral("最新公告: ");

    explicit GroupNoticeBanner(QWidget *parent = nullptr);

    void setNotice(const std::optional<QString> &notice);
    [[nodiscard]] QString text() const { return m_text; }

    // The trimmed notice, "暂无群公告" when blank, with "最新公告: " in front unless it starts with "最新公告".
    [[nodiscard]] static QString displayText(const std::optional<QString> &notice);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QLabel *m_label = nullptr;
    QString m_text;
};
