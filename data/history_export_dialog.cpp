/*
 * Builds the dialog that asks for the export format and, for the encrypted one, a password typed
 * twice. The radio buttons and both password fields feed updateState, which derives the enabled
 * fields, the hint and the OK button from their current contents. Once the dialog is accepted,
 * encrypted() and password() give the choice made.
 */
#include "history_export_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaro {

HistoryExportDialog::HistoryExportDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("historyExportDialog"));
    setWindowTitle(tr("Export History"));

    m_plain = new QRadioButton(tr("Plain JSON (.json)"), this);
    m_plain->setObjectName(QStringLiteral("plainFormatButton"));
    m_encrypted = new QRadioButton(tr("Encrypted with a password (.tessarohist)"), this);
    m_encrypted->setObjectName(QStringLiteral("encryptedFormatButton"));
    // The plain format is the one that needs nothing more, so it is the one chosen at first.
    m_plain->setChecked(true);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("exportPasswordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(QStringLiteral("exportPasswordConfirmationEdit"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("exportPasswordHint"));
    m_hint->setWordWrap(true);

    auto *passwords = new QFormLayout;
    passwords->addRow(tr("Password:"), m_password);
    passwords->addRow(tr("Repeat password:"), m_confirmation);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Export format:"), this));
    layout->addWidget(m_plain);
    layout->addWidget(m_encrypted);
    layout->addLayout(passwords);
    layout->addWidget(m_hint);
    layout->addWidget(m_buttons);

    // Connected only now, after m_hint and m_buttons exist, because updateState uses both.
    // Switching the format toggles both radio buttons and so runs it twice, which does no harm as
    // it works from the current state.
    for (QRadioButton *button : {m_plain, m_encrypted})
        connect(button, &QRadioButton::toggled, this, &HistoryExportDialog::updateState);
    for (QLineEdit *edit : {m_password, m_confirmation})
        connect(edit, &QLineEdit::textChanged, this, &HistoryExportDialog::updateState);
    // No connected signal has fired yet, so the first state is set by hand.
    updateState();
}

bool HistoryExportDialog::encrypted() const
{
    return m_encrypted->isChecked();
}

// Text left in the field after a switch back to the plain format is ignored, since
// LocalHistory::exportTo encrypts whenever the password is not empty.
QString HistoryExportDialog::password() const
{
    return encrypted() ? m_password->text() : QString();
}

void HistoryExportDialog::updateState()
{
    const bool encrypt = encrypted();
    m_password->setEnabled(encrypt);
    m_confirmation->setEnabled(encrypt);
    QString hint;
    if (encrypt && m_password->text().isEmpty())
        hint = tr("Enter the password that will open this file; it is not stored anywhere.");
    else if (encrypt && m_password->text() != m_confirmation->text())
        hint = tr("The two passwords differ.");
    m_hint->setText(hint);
    // OK follows the hint, so any new condition must also set a hint text.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(hint.isEmpty());
}

} // namespace tessaro
