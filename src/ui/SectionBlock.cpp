// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SectionBlock.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Applied to the title row and the footnote; the content between them spans the full width.
constexpr int kSideInset = 4;
constexpr int kSpacing = 8;
constexpr int kMinimumGap = 8;

// Where the text baseline of a widget lies: its text is taken to be centred vertically in it.
int baselineOf(const QWidget* widget, int height)
{
    const QFontMetrics metrics(widget->font());
    // Half the spare height, then the ascent: in a widget 20 px high, a font of height 14 and
    // ascent 11 has its baseline at 3 + 11 = 14.
    return (height - metrics.height()) / 2 + metrics.ascent();
}

// The title and the accessory on one text baseline, with free space between them.
class TitleRow final : public QWidget {
public:
    TitleRow(QWidget* title, QWidget* trailing, QWidget* parent)
        : QWidget(parent), m_title(title), m_trailing(trailing)
    {
        m_title->setParent(this);
        if (m_trailing)
            m_trailing->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const Metrics m = metrics();
        int width = 2 * kSideInset + m_title->sizeHint().width();
        if (m_trailing)
            width += kMinimumGap + m_trailing->sizeHint().width();
        return {width, m.height};
    }
    // The row cannot be laid out narrower than its hint, which keeps title and accessory at least
    // kMinimumGap apart.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { placeChildren(); }
    void changeEvent(QEvent* event) override
    {
        // A change of direction need not change the size, so resizeEvent() cannot be relied on to
        // mirror the children.
        if (event->type() == QEvent::LayoutDirectionChange)
            placeChildren();
        QWidget::changeEvent(event);
    }

private:
    void placeChildren()
    {
        const Metrics m = metrics();
        // Laid out for left to right, then mirrored for a right-to-left window.
        const auto place = [this](QWidget* widget, const QRect& leftToRight) {
            widget->setGeometry(QStyle::visualRect(layoutDirection(), rect(), leftToRight));
        };
        const QSize title = m_title->sizeHint();
        place(m_title,
              QRect(kSideInset, m.baseline - m.titleAscent, title.width(), title.height()));
        if (m_trailing) {
            const QSize t = m_trailing->sizeHint();
            // Its contents margins (room for a focus ring) may lie in the padding.
            const int reach = std::min(kSideInset, m_trailing->contentsMargins().right());
            // A right margin of 2 px moves the widget 2 px into the padding, so its contents still
            // end 4 px from the row's edge. The minimum above stops a wider margin from pushing
            // the widget past that edge.
            place(m_trailing, QRect(width() - kSideInset + reach - t.width(),
                                    m.baseline - m.trailingBaseline, t.width(), t.height()));
        }
    }

    struct Metrics {
        int baseline = 0;
        int titleAscent = 0;
        int trailingBaseline = 0;
        int height = 0;
    };

    Metrics metrics() const
    {
        Metrics m;
        const int titleHeight = m_title->sizeHint().height();
        m.titleAscent = baselineOf(m_title, titleHeight);
        int below = titleHeight - m.titleAscent;
        m.baseline = m.titleAscent;
        if (m_trailing) {
            const int h = m_trailing->sizeHint().height();
            m.trailingBaseline = baselineOf(m_trailing, h);
            // The lower of the two baselines serves both, and the deeper part below it sets the
            // height. A title of 14 px with baseline 11 beside an accessory of 24 px with baseline
            // 16 gives baseline 16 and height 24; the title then starts at 5.
            m.baseline = std::max(m.baseline, m.trailingBaseline);
            below = std::max(below, h - m.trailingBaseline);
        }
        m.height = m.baseline + below;
        return m;
    }

    QWidget* m_title;
    // Null when the section has no accessory; the title is required.
    QWidget* m_trailing;
};

QFont titleFont()
{
    QFont font = Fonts::ui(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

} // namespace

SectionBlock::SectionBlock(const QString& title, const std::optional<QString>& footnote,
                           QWidget* trailing, QWidget* content, QWidget* parent)
    : QWidget(parent), m_title(title), m_trailing(trailing), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);

    // Made without a parent: TitleRow adopts it, and the accessory if there is one, in its
    // constructor. displayedTitle() reads m_title, which the initialiser list has already set.
    m_titleLabel = new TextLabel(displayedTitle(), titleFont(), Palette::muted());
    layout->addWidget(new TitleRow(m_titleLabel, trailing, this));
    layout->addWidget(content);
    if (footnote) {
        m_footnote = new TextLabel(*footnote, Fonts::ui(11), Palette::muted(), this);
        // Lets a long footnote break into lines instead of widening the whole section.
        m_footnote->setWordWrap(true);
        m_footnote->setContentsMargins(kSideInset, 0, kSideInset, 0);
        layout->addWidget(m_footnote);
    }
}

QString SectionBlock::displayedTitle() const
{
    // Upper case follows the default locale's rules, so a Turkish "i" gets its dotted capital.
    // m_title itself keeps the case it was given.
    return QLocale().toUpper(m_title);
}
