#pragma once

#include "stores/paging/paged_list_model.h"

#include <QMetaType>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>

enum class SupportStatus;
struct SupportRequest;

// "已受理", "处理中", "需要补充", "已答复" or "已结束".
[[nodiscard]] QString membershipSupportStatusLabel(SupportStatus status);

// The status of a support question as a pill-shaped tinted chip at the start of its line.
class MembershipSupportStatus final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipSupportStatus(SupportStatus status, QWidget *parent = nullptr);
    // The chip of a label already made (a summary's status label).
    explicit MembershipSupportStatus(const QString &label, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] static QSize sizeFor(const QString &text);
    static void paint(QPainter &painter, const QRect &rect, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// What a support question's card shows, built once from the question and taken whole by both of its renderings
// (the detail's MembershipSupportRequestSummary and the history's painted row), so the two cannot differ. All texts
// are ready-made and are shown as plain text.
struct MembershipSupportSummaryContent final {
    QString requestId; // the fact "受理编号", and what "查看处理详情" opens
    QString statusLabel; // the chip: "已受理", "处理中", "需要补充", "已答复" or "已结束"
    QString title; // the question's topic label
    std::optional<QString> orderId; // the fact "关联订单", when the question is about an order
    QString receivedAt; // the fact "受理时间"
    QString updatedAt; // the fact "更新于"

    [[nodiscard]] static MembershipSupportSummaryContent of(const SupportRequest &request);
    // The facts under the title, top to bottom: "受理编号", "关联订单" (with an order), "受理时间", "更新于".
    [[nodiscard]] QList<std::pair<QString, QString>> facts() const;
    // One line for assistive technology: the title, the status and the facts.
    [[nodiscard]] QString spokenText() const;

    friend bool operator==(const MembershipSupportSummaryContent &, const MembershipSupportSummaryContent &) = default;
};
Q_DECLARE_METATYPE(MembershipSupportSummaryContent)

// One support question as a membership card; with an open action, the outlined button "查看处理详情" at its foot.
class MembershipSupportRequestSummary final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kOpenText = QStringLiteral("查看处理详情");

    explicit MembershipSupportRequestSummary(
        const MembershipSupportSummaryContent &content, std::function<void()> onOpen = {}, QWidget *parent = nullptr);
};

// The same card painted as a row of the support history (no widget per row): it reads the row's content from
// kContentRole, which a list of SupportRequest items gives through itemData; a click on its "查看处理详情" asks to open
// that question.
class MembershipSupportRequestDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kContentRole = PagedListModel::FirstItemRole;

    explicit MembershipSupportRequestDelegate(QObject *parent = nullptr);

    // The roles of a question's row (PagedListModel::setItemData): its content under kContentRole, its title as the
    // display text and the whole card as the spoken text.
    [[nodiscard]] static QVariant itemData(const QVariant &item, int role);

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
