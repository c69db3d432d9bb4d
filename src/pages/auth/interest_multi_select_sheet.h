#pragma once

#include "api/interests/interest_category.h"
#include "components/common/nuvo_bottom_sheet.h"

#include <QList>
#include <QStringList>

#include <utility>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

struct InterestSheetOptions final {
    // The creator settings' look: chips of one width on the shared sheet surface, the rule and the chosen names.
    bool creatorSettingsStyle = false;
};

// A bottom sheet for choosing one to three interests of the catalogue. It works on its own copy of the
// selection; a fourth tag is refused with a toast. "确定" emits confirmed() with the selection and closes it.
class InterestMultiSelectSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    static constexpr int kMinimum = 1;
    static constexpr int kMaximum = 3;
    static constexpr int kConfirmed = 1;

    InterestMultiSelectSheet(QWidget *anchor, QList<InterestCategory> categories, QStringList initialSelection,
        InterestSheetOptions options = {});
    ~InterestMultiSelectSheet() override;

    // The working selection in the order chosen.
    [[nodiscard]] const QStringList &selection() const { return m_selection; }
    [[nodiscard]] bool creatorSettingsStyle() const { return m_options.creatorSettingsStyle; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] bool headerScrolls() const { return m_headerScrolls; }

    void toggle(const QString &id);
    // Does nothing while nothing is selected.
    void confirm();

    // The creator-settings chip grid for a sheet of this width: 1 to 3 columns of one common width.
    [[nodiscard]] static int chipColumns(int sheetWidth, qreal textScale = 1.0);
    [[nodiscard]] static int chipWidth(int sheetWidth, qreal textScale = 1.0);

Q_SIGNALS:
    void confirmed(const QStringList &selection);

protected:
    void layoutContent() override;

private:
    QWidget *buildHeader();
    QWidget *buildCategories();
    void setHeaderScrolls(bool scrolls);
    void render();

    QList<InterestCategory> m_categories;
    QStringList m_selection;
    InterestSheetOptions m_options;
    QList<std::pair<QString, QAbstractButton *>> m_chips; // option id and its chip
    QPushButton *m_confirm = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_names = nullptr;
    QWidget *m_header = nullptr;
    QBoxLayout *m_outer = nullptr;
    QBoxLayout *m_inner = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_headerScrolls = false;
    int m_chipWidth = -1;
};
