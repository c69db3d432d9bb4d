#pragma once

#include <QWidget>

#include <optional>

class QLabel;

// A section title of the group notice screen: a short green bar, the title in large bold type and, for a count
// above 0, a small amber badge ("99+" from 100 on).
class GroupNoticeSectionHeader final : public QWidget {
    Q_OBJECT

public:
    explicit GroupNoticeSectionHeader(const QString &title, std::optional<qint64> count = std::nullopt, QWidget *parent = nullptr);

    // The badge's text; none when no badge shows.
    [[nodiscard]] static std::optional<QString> badgeText(std::optional<qint64> count);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QLabel *badge() const { return m_badge; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_badge = nullptr;
};
