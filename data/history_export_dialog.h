#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tessaro {

// Asks how the history is to be exported: as plain JSON, or encrypted with a password typed twice.
// OK stays disabled until the choice is complete (an encrypted export needs a non-empty password
// typed the same both times); Cancel and Escape cancel the whole export. The password lives in
// the dialog only until the export has read it.
class HistoryExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit HistoryExportDialog(QWidget *parent = nullptr);

    bool encrypted() const;
    // Empty for the plain format.
    QString password() const;

private:
    void updateState();

    QRadioButton *m_plain = nullptr;
    QRadioButton *m_encrypted = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QLabel *m_hint = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace tessaro
