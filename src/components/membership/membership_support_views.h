#pragma once

#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

enum class SupportStatus;
struct SupportRequest;

// "已受理", "处理中", "需要补充", "已答复" or "已结束".
[[nodiscard]] QString membershipSupportStatusLabel(SupportStatus status);

// The status of a support question as a pill-shaped tinted chip at the start of its line.
class MembershipSupportStatus final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipSupportStatus(SupportStatus status, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] static QSize sizeFor(const QString &text);
    static void paint(QPainter &painter, const QRect &rect, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// What a support question's card shows, top to bottom: the status chip, the title, "受理编号", "关联订单" (when
// the question has an order), "受理时间" and "更新于".
struct MembershipSupportSummaryContent final {
    QString status;
    QString title;
    QList<std::pair<QString, QString>> facts;

    [[nodiscard]] static MembershipSupportSummaryContent of(const SupportRequest &request, const QString &title);
};

// One support question as a membership card; with an open action, the outlined button "查看处理详情" at its foot.
class MembershipSupportRequestSummary final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kOpenText = QStringLiteral("查看处理详情");

    MembershipSupportRequestSummary(
        const SupportRequest &request, const QString &title, std::function<void()> onOpen = {}, QWidget *parent = nullptr);
};

// The same card painted as a row of the support history (no widget per row): a click on its "查看处理详情" asks to
// open that question.
class MembershipSupportRequestDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MembershipSupportRequestDelegate(QObject *parent = nullptr);

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    struct Layout {
        QRect card;
        QRect chip;
        QRect title;
        QList<QRect> factLabels;
        QList<QRect> factValues;
        QRect button;
    };
    [[nodiscard]] static Layout layoutFor(const QRect &row, const MembershipSupportSummaryContent &content);

Q_SIGNALS:
    void openRequested(const QString &requestId);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
};
