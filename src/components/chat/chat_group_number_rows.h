#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// A group's two public numbers, each a row that copies it: "群专属号" (when the group has one) above "群号". The
// settings style draws settings rows, the plain style the label with the number right-aligned after it; with
// dividers a thin line follows each row. A tap copies the number and says "群号已复制" (or why it could not).
class ChatGroupNumberRows final : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString label;
        QString number;
    };

    static inline const QString kCopyFailed = QStringLiteral("暂时无法复制，请稍后再试");

    // copy puts a text on the clipboard and answers whether it did (the app clipboard when empty).
    ChatGroupNumberRows(QString groupNumber, std::optional<QString> exclusiveNumber, bool dividers, bool settingsStyle,
        QWidget *parent = nullptr, std::function<bool(const QString &)> copy = {});

    // The rows shown, in order.
    [[nodiscard]] static QList<Row> rowsFor(const QString &groupNumber, const std::optional<QString> &exclusiveNumber);
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    // Copies row i's number and shows its toast.
    void copyRow(int index);

private:
    QWidget *plainRow(const Row &row, int index);

    QList<Row> m_rows;
    std::function<bool(const QString &)> m_copy;
};
