#pragma once

#include "components/companion/companion_style.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <QString>
#include <QWidget>

#include <QList>

#include <functional>

class QBoxLayout;
struct CompanionBenefitItem;

struct NuvoTextStyle;

// A plain-text label of the benefits screens: the size in px, the weight and the colour (by default the benefits
// screens' dark text); it wraps.
[[nodiscard]] QWidget *companionBenefitText(const QString &text, int pixelSize = 14, int weight = 400,
    const QColor &color = CompanionStyle::standard().benefitDark, const QString &key = {});
// The same label in a text style of the theme: its size, weight and colour (the label keeps its own family).
[[nodiscard]] QWidget *companionBenefitText(const QString &text, const NuvoTextStyle &style, const QString &key = {});

// An amount on one line, never wrapped or cut: the font shrinks until the text fits the width given.
class CompanionBenefitAmount final : public QWidget {
    Q_OBJECT

public:
    CompanionBenefitAmount(QString text, int pixelSize, QColor color, Qt::Alignment alignment = Qt::AlignLeft,
        QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_pixelSize;
    QColor m_color;
    Qt::Alignment m_alignment;
};

// One fixed note: an information icon beside the small text, on a light panel.
class CompanionBenefitNote final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionBenefitNote(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A settings-style row with the title and a chevron, tappable as a whole, in a white card.
[[nodiscard]] QWidget *companionBenefitLink(const QString &title, std::function<void()> onTap, const QString &key = {});

struct CompanionCouponTicketOptions final {
    QString title;
    QString amount;
    QString condition;
    QString validity;
    QWidget *status = nullptr; // the ticket takes ownership
    QWidget *action = nullptr;
    std::function<void()> onTitle;
    QString key;
};

// A coupon: a green stub with the amount and the details beside it (above them when narrower than 300 px).
class CompanionCouponTicket final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionCouponTicket(CompanionCouponTicketOptions options, QWidget *parent = nullptr);

    [[nodiscard]] bool stubBeside() const { return m_beside; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QBoxLayout *m_layout = nullptr;
    QWidget *m_stub = nullptr;
    bool m_beside = true;
};

// The points card: the available points large, the frozen points and the debt when above 0, and "积分明细".
// At least 260 px wide (times the text scale) the details button stands above a coin at the right; narrower,
// one column with the button at the right under the numbers and no coin.
class CompanionPointsHero final : public QWidget {
    Q_OBJECT

public:
    CompanionPointsHero(qint64 available, qint64 frozen, qint64 debt, std::function<void()> onDetails,
        QWidget *parent = nullptr);

    [[nodiscard]] bool wide() const { return m_wide; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    QBoxLayout *m_box = nullptr;
    QBoxLayout *m_side = nullptr;
    QWidget *m_coin = nullptr;
    bool m_wide = true;
};

// The three invitation steps: side by side, each a centred column, when at least 270 px wide (times the text
// scale); narrower, one under the other, each a row of its circle and its texts from the start.
class CompanionInvitationSteps final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionInvitationSteps(QWidget *parent = nullptr);

    [[nodiscard]] bool sideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    struct Step {
        QWidget *circle = nullptr;
        QWidget *title = nullptr;
        QWidget *text = nullptr;
    };
    QList<Step> m_steps;
    bool m_sideBySide = true;
    bool m_arranged = false;
};

// The amount text of a ledger entry: "+" for a gain, money for cash, else the points and "积分".
[[nodiscard]] QString companionLedgerAmount(const CompanionBenefitItem &item);
// Its label: the reason, or "账户变动".
[[nodiscard]] QString companionLedgerLabel(const CompanionBenefitItem &item);

// Paints a ledger entry row (a CompanionBenefitItem on the paged list's item role) as a panel: the label and
// the amount (green for a gain) on one line, the time below.
class CompanionLedgerDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The painted gift of the invitation tab, full width and 170 px high, in a 270 px box centred.
class CompanionGiftIllustration final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionGiftIllustration(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Its children side by side when at least the threshold wide (times the text scale), else one under another.
class CompanionBreakpointBox final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionBreakpointBox(int threshold, QWidget *parent = nullptr);

    [[nodiscard]] QBoxLayout *box() const { return m_box; }
    [[nodiscard]] bool sideBySide() const;
    // Called with the new arrangement whenever it changes (a divider between the children turns with it).
    void setOnArrange(std::function<void(bool sideBySide)> onArrange) { m_onArrange = std::move(onArrange); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_threshold;
    QBoxLayout *m_box = nullptr;
    std::function<void(bool)> m_onArrange;
};
