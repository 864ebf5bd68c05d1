#pragma once

#include <QStyledItemDelegate>

namespace tessaro {

// Draws the History list's two-line entries with room for every line. The style works out an
// entry's height from its font's metrics, but a line in a script the font lacks (Chinese, say) is
// drawn in a fallback font whose lines are taller, and the entry's last line (its time and
// languages) would then be left out. The entry grows by what its lines really take.
class HistoryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tessaro
