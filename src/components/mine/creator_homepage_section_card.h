#pragma once

#include <QFrame>
#include <QString>

#include <optional>

class QVBoxLayout;

// A white rounded card of the homepage screens: a bold title, an optional badge ("可编辑" in green or "不可编辑" in
// grey), an optional trailing view at the right, and the card's content below.
class CreatorHomepageSectionCard final : public QFrame {
    Q_OBJECT

public:
    // editable: none shows no badge. The card takes ownership of trailing.
    CreatorHomepageSectionCard(const QString &title, std::optional<bool> editable, QWidget *trailing = nullptr,
        QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *content() const { return m_content; }

private:
    QVBoxLayout *m_content = nullptr;
};
