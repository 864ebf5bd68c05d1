// The History export dialog as a user drives it on a real X display: the format picked with the
// mouse, the passwords typed into the real fields, OK, Cancel and Escape pressed.
#include "app_test_fixtures.h"
#include "history_export_dialog.h"
#include "test_environment.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace tessaro;

namespace {

// Looks a child widget up by type and object name together, through the whole child tree. A
// missing or renamed widget ends the test program in qFatal, so callers use the result without a
// null check.
template <typename T> T *part(QDialog *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("missing widget %s", name);
    return found;
}

// On the indicator: a radio button takes clicks on its indicator and label only, not on the
// rest of its width.
void choose(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// The button box is looked up by type, without a name, so this relies on the dialog holding one
// QDialogButtonBox with a standard OK button.
QPushButton *okButton(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row and builds a new dialog each time.
class TestHistoryExportDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void okWaitsForACompleteChoice_data();
    void okWaitsForACompleteChoice();
    void backToPlainForgetsThePassword();
    void cancelAndEscapeCancel_data();
    void cancelAndEscapeCancel();
};

// A skip raised here applies to the whole class, so on another platform plugin the tests are
// reported as skipped rather than failed.
void TestHistoryExportDialog::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
}

void TestHistoryExportDialog::okWaitsForACompleteChoice_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("hint");
    const QString noPassword =
        QStringLiteral("Enter the password that will open this file; it is not stored anywhere.");
    const QString differ = QStringLiteral("The two passwords differ.");
    QTest::newRow("plain") << false << QString() << QString() << true << QString();
    QTest::newRow("encrypted, nothing typed") << true << QString() << QString() << false << noPassword;
    // An empty password wins over a mismatch: "" against "pw" differs too, yet the hint must still
    // ask for a password.
    QTest::newRow("encrypted, only the repetition") << true << QString() << QStringLiteral("pw") << false << noPassword;
    QTest::newRow("encrypted, not repeated") << true << QStringLiteral("pw") << QString() << false << differ;
    QTest::newRow("encrypted, case differs")
        << true << QStringLiteral("Secret") << QStringLiteral("secret") << false << differ;
    // The repetition ends in a space, so this row would pass as equal if either text were trimmed
    // before the comparison.
    QTest::newRow("encrypted, one more character")
        << true << QStringLiteral("secret") << QStringLiteral("secret ") << false << differ;
    QTest::newRow("encrypted, the same twice")
        << true << QStringLiteral("pässwört €") << QStringLiteral("pässwört €") << true << QString();
}

void TestHistoryExportDialog::okWaitsForACompleteChoice()
{
    QFETCH(bool, encrypted);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, okEnabled);
    QFETCH(QString, hint);
    HistoryExportDialog dialog;
    dialog.show();
    // The window must be laid out before any click, because choose() works out its click position
    // from the button's current height.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export History"));
    // Plain is chosen at first, and its password fields take nothing.
    QVERIFY(part<QRadioButton>(&dialog, "plainFormatButton")->isChecked());
    auto *passwordEdit = part<QLineEdit>(&dialog, "exportPasswordEdit");
    auto *confirmationEdit = part<QLineEdit>(&dialog, "exportPasswordConfirmationEdit");
    QVERIFY(!passwordEdit->isEnabled());
    QCOMPARE(passwordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(confirmationEdit->echoMode(), QLineEdit::Password);

    // Plain rows click nothing, so they check the state the dialog opens in, not one reached by
    // choosing plain.
    if (encrypted)
        choose(part<QRadioButton>(&dialog, "encryptedFormatButton"));
    QCOMPARE(dialog.encrypted(), encrypted);
    QCOMPARE(passwordEdit->isEnabled(), encrypted);
    QCOMPARE(confirmationEdit->isEnabled(), encrypted);
    test::typeText(passwordEdit, password);
    test::typeText(confirmationEdit, confirmation);
    QCOMPARE(okButton(&dialog)->isEnabled(), okEnabled);
    QCOMPARE(part<QLabel>(&dialog, "exportPasswordHint")->text(), hint);

    // Enter presses OK only when OK is enabled.
    QTest::keyClick(confirmationEdit, Qt::Key_Return);
    // In the plain row the confirmation field that gets the Return is disabled, and the dialog is
    // still expected to accept.
    if (okEnabled) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.password(), password);
    } else {
        // The result is no use here: QDialog starts with result 0, which equals Rejected, so
        // staying visible is what shows that Return did nothing.
        QVERIFY(dialog.isVisible());
    }
}

// Leaves the encrypted choice half finished, with a password and no repetition, then goes back to
// plain. The mismatch must no longer hold OK back, and password() must give nothing to the caller.
void TestHistoryExportDialog::backToPlainForgetsThePassword()
{
    HistoryExportDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(part<QRadioButton>(&dialog, "encryptedFormatButton"));
    QTest::keyClicks(part<QLineEdit>(&dialog, "exportPasswordEdit"), QStringLiteral("typed"));
    QVERIFY(!okButton(&dialog)->isEnabled());
    choose(part<QRadioButton>(&dialog, "plainFormatButton"));
    QVERIFY(!dialog.encrypted());
    QVERIFY(okButton(&dialog)->isEnabled());
    QCOMPARE(dialog.password(), QString());
}

void TestHistoryExportDialog::cancelAndEscapeCancel_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("escape");
    QTest::newRow("plain, Cancel") << false << false;
    QTest::newRow("plain, Escape") << false << true;
    QTest::newRow("encrypted, Cancel") << true << false;
    QTest::newRow("encrypted, Escape") << true << true;
}

void TestHistoryExportDialog::cancelAndEscapeCancel()
{
    QFETCH(bool, encrypted);
    QFETCH(bool, escape);
    HistoryExportDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // With both passwords equal, OK is enabled and the choice is complete, so these rows show that
    // cancelling wins even over a valid one.
    if (encrypted) {
        choose(part<QRadioButton>(&dialog, "encryptedFormatButton"));
        QTest::keyClicks(part<QLineEdit>(&dialog, "exportPasswordEdit"), QStringLiteral("pw"));
        QTest::keyClicks(part<QLineEdit>(&dialog, "exportPasswordConfirmationEdit"), QStringLiteral("pw"));
        QVERIFY(okButton(&dialog)->isEnabled());
    }
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    // Rejected is also the result of a dialog that was never closed, so the visibility check is
    // what proves that the key or the button closed it.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

TESSARO_TEST_MAIN(TestHistoryExportDialog)
#include "tst_history_export_dialog.moc"
