#pragma once

#include <QWidget>

// A 46-px round picture of a person; while it loads and when it fails, a pale green disc with the first
// character of the name in green bold (a neutral glyph for an empty name).
class GroupNoticeAvatar final : public QWidget {
    Q_OBJECT

public:
    GroupNoticeAvatar(const QString &url, const QString &name, QWidget *parent = nullptr);

    [[nodiscard]] static QString initialOf(const QString &name);
};
