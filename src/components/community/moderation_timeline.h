#pragma once

#include "utils/instant.h"

#include <QStringList>
#include <QWidget>

#include <optional>

struct ModerationCase;

// A moderation case's time as "yyyy-MM-dd HH:mm" in local time; empty when unknown.
[[nodiscard]] QString moderationTime(const std::optional<Instant> &time);

// The history of one moderation case: a card titled "处理记录" with one line per known step, the platform's
// explanation and rule, and the note about a revoked hide.
class ModerationTimeline final : public QWidget {
    Q_OBJECT

public:
    explicit ModerationTimeline(const ModerationCase &moderationCase, QWidget *parent = nullptr);

    // The lines under the title, in order.
    [[nodiscard]] static QStringList lines(const ModerationCase &moderationCase);
    [[nodiscard]] QStringList shownLines() const { return m_lines; }

private:
    QStringList m_lines;
};
