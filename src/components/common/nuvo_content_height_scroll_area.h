#pragma once

#include <QScrollArea>

// A scroll area that asks for the height of its content, so a sheet holding it grows with the content up to its
// limit and scrolls only beyond (QScrollArea's own size hint stops at about 24 lines of text).
class NuvoContentHeightScrollArea final : public QScrollArea {
public:
    explicit NuvoContentHeightScrollArea(QWidget *parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return widget() != nullptr; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
};
