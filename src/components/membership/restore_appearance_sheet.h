#pragma once

#include "components/common/nuvo_bottom_sheet.h"

#include <QString>

#include <memory>

class AppearanceEditor;
class AppearanceFeedback;
class NuvoRebuiltScrollArea;
class QCheckBox;
class QPushButton;

// "恢复上次装扮": one tick per field (frame, theme unless opened from the avatar page, badge) that brings back what
// was in force before the membership lapsed; unticked fields keep their current value. Reads the snapshot afresh
// each time it opens; closes once a restore succeeded.
class RestoreAppearanceSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    RestoreAppearanceSheet(QWidget *anchor, std::shared_ptr<AppearanceEditor> editor, bool avatarOnly);

    [[nodiscard]] QCheckBox *fieldBox(const QString &field) const;
    [[nodiscard]] QPushButton *restoreButton() const;
    [[nodiscard]] QPushButton *closeButton() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build();
    QCoro::Task<void> runSave();

    std::shared_ptr<AppearanceEditor> m_editor;
    bool m_avatarOnly;
    bool m_started = false;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
};
