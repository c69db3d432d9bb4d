#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

struct MembershipStatus;
struct NuvoTextStyle;
class Instant;
class QLabel;
class QPushButton;

// The small read-only views every membership screen is drawn with, and the texts they write.

// A plain-text, word-wrapped label in the style.
[[nodiscard]] QLabel *membershipText(const QString &text, const NuvoTextStyle &style, QWidget *parent = nullptr);

// year.MM.dd HH:mm in local time ("2026.01.05 09:07"), "待同步" for none.
[[nodiscard]] QString membershipDate(const std::optional<Instant> &time);

// Puts the order id on the clipboard and says so ("订单编号已复制", or "无法复制订单编号"), while context lives.
void copyMembershipOrder(QWidget *context, const QString &orderId);

// A label over its value, left-aligned.
class MembershipFact final : public QWidget {
    Q_OBJECT

public:
    MembershipFact(const QString &label, const QString &value, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;

private:
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
};

// A highlighted card with a title in the accent colour and an optional body, announced as it appears.
class MembershipNotice final : public QWidget {
    Q_OBJECT

public:
    MembershipNotice(const QString &title, const std::optional<QString> &body = std::nullopt, QWidget *parent = nullptr);
};

// Nothing while not loading and without a message; a progress line while loading; otherwise the message with
// "重新获取" when the screen can retry.
class MembershipReadFeedback final : public QWidget {
    Q_OBJECT

public:
    MembershipReadFeedback(bool loading, const std::optional<QString> &message, std::function<void()> onRetry = {},
        QWidget *parent = nullptr);

    [[nodiscard]] bool isEmpty() const { return m_empty; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    // The text shown: "正在核对最新状态…" while loading, else the message; empty when nothing shows.
    [[nodiscard]] QString shownText() const { return m_shownText; }

private:
    bool m_empty = true;
    QString m_shownText;
    QPushButton *m_retry = nullptr;
};

// The status card of the membership screens: a headline from the membership status, its current and expiry
// dates, the sources feeding it and, while the status is not confirmed current, that it is being checked.
class MembershipStatusSummary final : public QWidget {
    Q_OBJECT

public:
    MembershipStatusSummary(const std::optional<MembershipStatus> &status, bool verified, bool loading,
        QWidget *parent = nullptr);

    // The lines in the order shown: the headline first, each fact as "label value".
    [[nodiscard]] const QStringList &lines() const { return m_lines; }

    [[nodiscard]] static QString headline(const std::optional<MembershipStatus> &status, bool loading);
    // The latest end of an expired source when the membership ran out, or none.
    [[nodiscard]] static std::optional<Instant> expiry(const MembershipStatus &status);

private:
    QStringList m_lines;
};
