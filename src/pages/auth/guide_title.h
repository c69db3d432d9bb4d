#pragma once

#include "pages/auth/intro_guide_pages.h"

#include <QWidget>

#include <memory>

class QTextDocument;

// The heading of a guide page: its lines joined by line breaks in heavy type, highlighted runs in the accent
// colour; under it the subtitle. The whole block may be turned slightly about its centre.
class GuideTitle final : public QWidget {
    Q_OBJECT

public:
    GuideTitle(const QList<QList<GuideTitleRun>> &lines, const QString &subtitle, QWidget *parent = nullptr);
    ~GuideTitle() override;

    // The title text as laid out: one block per line, one fragment per run.
    [[nodiscard]] static std::unique_ptr<QTextDocument> titleDocument(const QList<QList<GuideTitleRun>> &lines);

    void setInsets(int side, int vertical);
    void setTilted(bool tilted);
    [[nodiscard]] bool tilted() const { return m_tilted; }
    [[nodiscard]] int sideInset() const { return m_sideInset; }
    [[nodiscard]] QString plainTitle() const;
    [[nodiscard]] QString subtitle() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout(int width) const;

    std::unique_ptr<QTextDocument> m_title;
    std::unique_ptr<QTextDocument> m_subtitle;
    int m_sideInset = 0;
    int m_verticalInset = 0;
    bool m_tilted = false;
};
