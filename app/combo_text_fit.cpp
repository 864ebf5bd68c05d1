#include "combo_text_fit.h"

#include <QComboBox>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tessaro {

void ComboTextFit::install(QComboBox *combo)
{
    new ComboTextFit(combo);
}

ComboTextFit::ComboTextFit(QComboBox *combo)
    : QObject(combo)
    , m_combo(combo)
{
    combo->installEventFilter(this);
    connect(combo, &QComboBox::currentTextChanged, this, &ComboTextFit::refit);
    refit();
}

int ComboTextFit::neededWidth(const QComboBox *combo)
{
    // As QComboBox works out its own size hint: the text's extent, grown by the style (a style
    // sheet's padding and the arrow included).
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    const QFontMetrics metrics = combo->fontMetrics();
    QSize contents(metrics.horizontalAdvance(option.currentText), metrics.height());
    if (!option.currentIcon.isNull())
        contents.rwidth() += combo->iconSize().width() + 4;
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

bool ComboTextFit::eventFilter(QObject *watched, QEvent *event)
{
    // A theme's style sheet and a font change both change what the text needs.
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Polish:
        if (watched == m_combo)
            refit();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ComboTextFit::refit()
{
    m_combo->setMinimumWidth(neededWidth(m_combo));
}

} // namespace tessaro
