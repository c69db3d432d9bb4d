#pragma once

#include "components/common/nuvo_label.h"

#include <QString>

// The unread badge over the messages tab: hidden at 0, the count below 100, "99+" from 100 on.
class MessageTabBadge final : public NuvoLabel {
    Q_OBJECT

public:
    explicit MessageTabBadge(QWidget *parent = nullptr);

    void setCount(int count);
    [[nodiscard]] int count() const { return m_count; }

    [[nodiscard]] static QString badgeText(int count);

private:
    int m_count = 0;
};
