#pragma once

#include <QWidget>

class CompanionBenefitsKit;
class QVBoxLayout;

// One tab of the benefits page that lies in the page's scroll: a column of its cards and lists from the top.
// A tab adds its rows and then ends the column; the page draws a tab again through render().
class CompanionBenefitsTabView : public QWidget {
    Q_OBJECT

public:
    explicit CompanionBenefitsTabView(CompanionBenefitsKit &kit, QWidget *parent = nullptr);
    ~CompanionBenefitsTabView() override;

    [[nodiscard]] QVBoxLayout *column() const { return m_column; }
    // After the holder's state changed, before the account cards are drawn again.
    virtual void render() { }

protected:
    [[nodiscard]] CompanionBenefitsKit &kit() const { return m_kit; }
    // What the tab added stays at the top of the scroll.
    void endColumn();

private:
    CompanionBenefitsKit &m_kit;
    QVBoxLayout *m_column = nullptr;
};
