#include "history_item_delegate.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QtMath>

namespace tessaro {

QSize HistoryItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QStringList lines = item.text.split(QLatin1Char('\n'));
    int laidOut = 0;
    for (const QString &line : lines) {
        // One line each, as the list draws them: no wrapping, only the fonts the text needs.
        QTextLayout layout(line, item.font);
        layout.beginLayout();
        const QTextLine textLine = layout.createLine();
        layout.endLayout();
        if (textLine.isValid())
            laidOut += qCeil(textLine.height());
    }
    const int byMetrics = int(lines.size()) * QFontMetrics(item.font).height();
    // The two pixels keep a rounding in the style's own sums from costing the last line.
    if (laidOut > byMetrics)
        hint.rheight() += laidOut - byMetrics + 2;
    return hint;
}

} // namespace tessaro
