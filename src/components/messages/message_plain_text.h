#pragma once

#include <QSizeF>
#include <QString>

#include <memory>

class QFont;
class QTextLayout;

// A message text laid out as plain paragraphs for a width: line breaks kept, lines `lineHeight` times the font
// size apart. The natural size is the widest line by the lines' total height.
struct MessagePlainText final {
    std::shared_ptr<QTextLayout> layout;
    QSizeF size;

    [[nodiscard]] static MessagePlainText lay(const QString &text, const QFont &font, qreal lineHeight, qreal width);
};
