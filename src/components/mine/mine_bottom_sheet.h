#pragma once

#include "components/common/nuvo_bottom_sheet.h"

#include <QString>

class QPushButton;
class QVBoxLayout;

// The bottom sheet of the profile and account screens: a drag handle, the title and the content in a column
// that scrolls when the window is short. Subclasses add their content to body() and close with finish().
class MineBottomSheet : public NuvoBottomSheet {
    Q_OBJECT

public:
    MineBottomSheet(QWidget *anchor, const QString &title, int topRadius = 0);

    [[nodiscard]] QVBoxLayout *body() const { return m_body; }
    // "取消" (closes with nothing) and "确定" (runs confirmed()), side by side; added to the body.
    QPushButton *addButtons(const QString &confirmLabel = QStringLiteral("确定"));
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    // Names the sheet's controls after key, for a sheet that must be found again: key and "-sheet" for the content,
    // "-drag-handle", "-title", "-cancel" and "-confirm". Call after addButtons().
    void setKeys(const QString &key);

Q_SIGNALS:
    // "确定" was pressed while the sheet is still open.
    void confirmed();

private:
    QWidget *m_content = nullptr;
    QWidget *m_handle = nullptr;
    QWidget *m_heading = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
};
