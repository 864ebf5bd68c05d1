#pragma once

#include <QObject>

class QComboBox;

namespace tessaro {

// Keeps a combo box at least as wide as its current text needs, so that a narrow window never cuts
// the choice it shows ("Auto-detec"), in any interface language or theme. The box may still grow
// wider where the layout has room. Lives as long as the combo box, which owns it.
class ComboTextFit : public QObject {
    Q_OBJECT
public:
    static void install(QComboBox *combo);
    // The width `combo` needs to show its current text whole, as its style draws it.
    static int neededWidth(const QComboBox *combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ComboTextFit(QComboBox *combo);
    void refit();

    QComboBox *m_combo;
};

} // namespace tessaro
