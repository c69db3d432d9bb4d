#pragma once

#include "api/profile/cobo_id_settings.h"
#include "viewmodels/mine/cobo_id_sheet_view_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NuvoSpinner;
class QLabel;
class QLineEdit;
class QPushButton;

// The content of the CoBo ID sheet: the ID's input (read-only while it cannot change), its rules, the error line,
// the save or "我知道了" button and "复制当前 CoBo 号". It draws its holder and forwards input.
class CoboIdSheetContent final : public QWidget {
    Q_OBJECT

public:
    CoboIdSheetContent(std::shared_ptr<CoboIdSheetViewModel> viewModel, QLineEdit *input, QWidget *parent = nullptr);

    [[nodiscard]] CoboIdSheetViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QLineEdit *input() const { return m_input; }
    [[nodiscard]] QPushButton *primaryButton() const { return m_primary; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }

private:
    void render();
    void primaryPressed();

    std::shared_ptr<CoboIdSheetViewModel> m_viewModel;
    QLineEdit *m_input = nullptr;
    QLabel *m_title = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_cooldown = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_copy = nullptr;
};

// Opens the sheet over context on the holder makeHolder builds around the sheet's confirmation dialog; completes
// with the new settings after a change, with none otherwise.
using CoboIdSheetHolderFactory = std::function<std::shared_ptr<CoboIdSheetViewModel>(CoboIdSheetViewModel::Confirm)>;
[[nodiscard]] QCoro::Task<std::optional<CoboIdSettings>> showCoboIdSheet(QWidget *context, CoboIdSheetHolderFactory makeHolder);
