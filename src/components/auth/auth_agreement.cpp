/*
 * Builds the consent row, a self-painted tick beside rich text with two links. The row keeps the
 * agreed flag, and one method derives the tick, the text colour and the markup from it. A click on
 * the tick is undone and sent out as a request; the page answers through the setter, which stores
 * the flag and redraws. Link clicks leave as signals too.
 */
#include "components/auth/auth_agreement.h"

#include "components/auth/auth_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QtMath>

namespace {

// These targets are written into the markup as href and compared again when a link is activated,
// so they act as internal names and not as addresses to load.
constexpr QLatin1StringView kUserAgreementLink("user-agreement");
constexpr QLatin1StringView kPrivacyPolicyLink("privacy-policy");

// A document title never breaks across lines: word joiners between its characters forbid the breaks that
// Chinese text otherwise allows anywhere.
QString unbreakable(const QString &title)
{
    QString joined;
    for (qsizetype at = 0; at < title.size(); ++at) {
        // Joiners go between characters only, none before the first: the six characters of 《用户协议》
        // get five.
        if (at > 0)
            joined.append(QChar(0x2060));
        joined.append(title.at(at));
    }
    return joined;
}

QString agreementLink(const QString &target, const QString &label, const QColor &color)
{
    // The three-argument arg() fills all places in one pass, so a percent sign inside one value is
    // not taken for a placeholder.
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>")
        .arg(target, nuvoCssColor(color), unbreakable(label.toHtmlEscaped()));
}

} // namespace

AuthAgreementToggle::AuthAgreementToggle(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("auth-agreement-toggle"));
    setAccessibleName(QStringLiteral("同意用户协议和隐私协议"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize AuthAgreementToggle::sizeHint() const
{
    const int size = AuthStyle::standard().toggleSize;
    return QSize(size, size);
}

bool AuthAgreementToggle::hitButton(const QPoint &pos) const
{
    const int radius = AuthStyle::standard().toggleSize;
    const QPoint offset = pos - rect().center();
    // Compares squared distances, which avoids a square root. The radius is the full side of the
    // square widget, while a corner is only about 0.71 of a side from the centre, so clicks in the
    // corners count too.
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void AuthAgreementToggle::paintEvent(QPaintEvent *)
{
    const AuthStyle &style = AuthStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (isChecked()) {
        const qreal half = style.tickedMarkSize / 2.0;
        NuvoIcons::paint(painter, NuvoIconShape::CheckCircle, QRectF(centre.x() - half, centre.y() - half,
            style.tickedMarkSize, style.tickedMarkSize), style.brand);
        return;
    }
    // The pen is centred on the outline, so half the stroke falls outside the radius. Taking the
    // stroke off first keeps the outer diameter at the mark size: size 16 with stroke 2 gives
    // radius 7, and the ring ends at 8.
    const qreal radius = (style.untickedMarkSize - style.untickedMarkStroke) / 2.0;
    painter.setPen(QPen(style.untickedMark, style.untickedMarkStroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

AuthAgreement::AuthAgreement(bool agreed, QWidget *parent)
    : QWidget(parent)
    , m_agreed(agreed)
    , m_untickedText(AuthStyle::standard().agreementUntickedText)
    , m_tickedText(AuthStyle::standard().agreementTickedText)
{
    const AuthStyle &style = AuthStyle::standard();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.agreementGap);
    m_toggle = new AuthAgreementToggle(this);
    // Top alignment keeps the tick beside the first line when the sentence wraps.
    row->addWidget(m_toggle, 0, Qt::AlignTop);
    m_text = new NuvoLabel(this);
    m_text->setObjectName(QStringLiteral("auth-agreement-text"));
    m_text->setWordWrap(true);
    nuvoUseOwnMarkup(m_text);
    m_text->setFont(style.agreementText.font);
    m_text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external opening on, QLabel would open the target itself and not emit linkActivated,
    // which the handler below depends on.
    m_text->setOpenExternalLinks(false);
    row->addWidget(m_text, 1);

    // Taps only ask; the checked state is put back until the page answers with setAgreed().
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        m_toggle->setChecked(m_agreed);
        // m_agreed still holds the old value here: a click on an unticked row emits changed(true),
        // and the row stays unticked unless setAgreed(true) follows.
        Q_EMIT changed(!m_agreed);
    });
    connect(m_text, &QLabel::linkActivated, this, [this](const QString &target) {
        if (target == kUserAgreementLink)
            Q_EMIT openUserAgreement();
        else if (target == kPrivacyPolicyLink)
            Q_EMIT openPrivacyPolicy();
    });
    render();
}

QSize AuthAgreement::sizeHint() const
{
    // The sentence is laid out again in a separate document with the label's font and markup,
    // because its ideal width is the width without wrapping.
    QTextDocument sentence;
    sentence.setDocumentMargin(0);
    sentence.setDefaultFont(m_text->font());
    sentence.setHtml(m_text->text());
    // Rounding up plus one spare pixel keeps the last word from wrapping: an ideal width of 240.3
    // gives 242.
    const int textWidth = qCeil(sentence.idealWidth()) + 1;
    const QMargins margins = layout()->contentsMargins();
    const int width = margins.left() + m_toggle->sizeHint().width() + layout()->spacing() + textWidth + margins.right();
    return QSize(width, qMax(m_toggle->sizeHint().height(), m_text->heightForWidth(textWidth)));
}

void AuthAgreement::setAgreed(bool agreed)
{
    // No signal is sent from here, so a page may call this from its changed() handler without
    // starting a loop.
    if (agreed == m_agreed)
        return;
    m_agreed = agreed;
    render();
}

void AuthAgreement::setTextColors(const QColor &unticked, const QColor &ticked)
{
    m_untickedText = unticked;
    m_tickedText = ticked;
    render();
}

void AuthAgreement::render()
{
    const AuthStyle &style = AuthStyle::standard();
    m_toggle->setChecked(m_agreed);
    const QColor text = m_agreed ? m_tickedText : m_untickedText;
    const QString body = QStringLiteral("我已同意并阅读")
        + agreementLink(kUserAgreementLink, QStringLiteral("《用户协议》"), style.brand) + QStringLiteral("和")
        + agreementLink(kPrivacyPolicyLink, QStringLiteral("《隐私协议》"), style.brand);
    // This colours the plain words only; the links carry their own inline colour and stay in the
    // brand colour in both states.
    m_text->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(nuvoCssColor(text)));
    m_text->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>")
                        .arg(QString::number(style.agreementText.lineSpacing(), 'f', 1), body));
}
