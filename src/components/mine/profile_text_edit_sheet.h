#pragma once

#include "components/mine/mine_bottom_sheet.h"

#include <QColor>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What the text sheet edits.
struct ProfileTextEditOptions final {
    QString title;
    QString initialText;
    int maxLength = 20; // in user-perceived characters
    QString hint;
    bool singleLine = true;
    bool allowEmpty = false;
    std::optional<QColor> borderColor; // the outline at rest and focused
};

// The sheet that edits one text of the profile. It refuses input past the maximum length, counts what is typed
// under the field, and closes with the trimmed text ("确定", or Enter in a single line) or with nothing.
class ProfileTextEditSheet final : public MineBottomSheet {
    Q_OBJECT

public:
    ProfileTextEditSheet(QWidget *anchor, ProfileTextEditOptions options);

    [[nodiscard]] static QCoro::Task<std::optional<QString>> edit(QWidget *anchor, ProfileTextEditOptions options);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QLineEdit *lineField() const { return m_line; }
    [[nodiscard]] QPlainTextEdit *textField() const { return m_multi; }
    [[nodiscard]] QLabel *counter() const { return m_counter; }
    [[nodiscard]] const std::optional<QString> &answer() const { return m_answer; }

private:
    void onEdited();
    void accept();

    ProfileTextEditOptions m_options;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_counter = nullptr;
    QString m_accepted; // the last text within the limit
    std::optional<QString> m_answer;
};
