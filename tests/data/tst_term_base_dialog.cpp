// The glossary dialog as a user drives it on a real X display: texts typed into the real edits,
// the real buttons clicked, rows picked with the mouse, on a real termbase.db in a temporary
// folder. The sqlite3 tool seeds and reads the file as another program would; message boxes and
// file choosers go through the seam, which records them and answers with the preset files.
#include "data_oracles.h"
#include "message_box.h"
#include "term_base.h"
#include "term_base_dialog.h"
#include "test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Stands for the temporary path in the export table, whose rows are built before the test works
// out the real path. exportWritesTheCsvOrReportsWhy compares a row's whole text with it and puts
// the path in its place.
const QString kChosenPath = QStringLiteral("<the chosen path>");
const QString kAddWarning = QStringLiteral("Please fill in both the source term and its translation.");

// What a message box showed, in one comparable line.
QString describe(const MessageBox::Shown &shown)
{
    // Only the two icons the tests expect get a name of their own. A question or critical box
    // becomes "other", so it fails the comparison with a readable line.
    const QString kind = shown.icon == QMessageBox::Warning       ? QStringLiteral("warning")
                         : shown.icon == QMessageBox::Information ? QStringLiteral("information")
                                                                  : QStringLiteral("other");
    // The three-argument arg() fills all places in one pass, so a "%1" inside a box's title or
    // text is left as it is.
    return QStringLiteral("%1: %2 / %3").arg(kind, shown.title, shown.text);
}

// Keeps the order in which the boxes were shown. No boxes give an empty list, which is how the
// tests express "nothing was reported".
QStringList describeAll(const QList<MessageBox::Shown> &shown)
{
    QStringList lines;
    for (const MessageBox::Shown &box : shown)
        lines.append(describe(box));
    return lines;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so a test never goes on with a cut-off input file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Types `text` into `widget` key by key. QTest::keyClicks takes Latin-1 only; other characters
// arrive as a key event carrying the character's text, as an input method delivers them.
void typeText(QWidget *widget, const QString &text)
{
    // Walks UTF-16 units, so a character outside the basic plane would arrive as two separate
    // halves. The texts used here, such as 云 (U+4E91), take one unit each.
    for (const QChar ch : text) {
        // The bound is ASCII, narrower than the Latin-1 that keyClick accepts: "ü" (0xFC) already
        // goes the second way, together with "β" and "云".
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty bytes as an empty file, so the caller
    // checks that it exists first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// One opened dialog, shown and active, with handles on its widgets.
struct OpenDialog {
    // The store is only borrowed. A test that passes its own TermBase declares it before the
    // OpenDialog, so that it is destroyed after the dialog that uses it.
    explicit OpenDialog(TermBase *store)
        : dialog(store)
    {
        dialog.show();
        dialog.activateWindow();
        // findChild matches both type and object name and gives null when either differs. Renaming
        // a widget in the dialog therefore shows up in complete().
        table = dialog.findChild<QTableWidget *>(QStringLiteral("termTable"));
        source = dialog.findChild<QLineEdit *>(QStringLiteral("sourceEdit"));
        target = dialog.findChild<QLineEdit *>(QStringLiteral("targetEdit"));
        note = dialog.findChild<QLineEdit *>(QStringLiteral("noteEdit"));
        add = dialog.findChild<QPushButton *>(QStringLiteral("addButton"));
        remove = dialog.findChild<QPushButton *>(QStringLiteral("removeButton"));
        importCsv = dialog.findChild<QPushButton *>(QStringLiteral("importButton"));
        exportCsv = dialog.findChild<QPushButton *>(QStringLiteral("exportButton"));
    }
    // Each test checks this right after opening the dialog, because the helpers below and the
    // tests themselves use the pointers without a null check.
    bool complete() const { return table && source && target && note && add && remove && importCsv && exportCsv; }

    // The rows as the table shows them, "source|target|note" each.
    QStringList rows() const
    {
        QStringList lines;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells.append(table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("<none>"));
            lines.append(cells.join(QLatin1Char('|')));
        }
        return lines;
    }

    // Adds to what the edits already hold, since nothing is cleared first. An empty text sends no
    // key and leaves its edit as it was.
    void type(const QString &sourceText, const QString &targetText, const QString &noteText)
    {
        typeText(source, sourceText);
        typeText(target, targetText);
        typeText(note, noteText);
    }

    void clickRow(int row)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // table, whose origin is offset by the header. The row must be scrolled into view, or the
        // point lies outside.
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    // Owns the widgets that the pointers below refer to, so they are valid only as long as this
    // object lives.
    TermBaseDialog dialog;
    QTableWidget *table = nullptr;
    QLineEdit *source = nullptr;
    QLineEdit *target = nullptr;
    QLineEdit *note = nullptr;
    QPushButton *add = nullptr;
    QPushButton *remove = nullptr;
    QPushButton *importCsv = nullptr;
    QPushButton *exportCsv = nullptr;
};

// Each test gets a fresh folder and store from init(), seeds the file through sqlite3, then opens
// a dialog and compares three views: the table, the file and the recorded boxes. A slot ending in
// _data supplies the rows for the slot of the same name. As the class with Q_OBJECT is defined in
// a .cpp file, the moc output has to be included at the end.
class TestTermBaseDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheGlossaryLongestSourceFirstAndReadOnly();
    void addStoresTheTrimmedTermAndClearsTheEdits_data();
    void addStoresTheTrimmedTermAndClearsTheEdits();
    void addingAnExistingSourceInAnotherCaseUpdatesIt();
    void refusedAddWarnsAndKeepsTheTypedTexts_data();
    void refusedAddWarnsAndKeepsTheTypedTexts();
    void removeDeletesTheSelectedRow_data();
    void removeDeletesTheSelectedRow();
    void removeWithNothingSelectedKeepsEveryTerm();
    void selectingARowFillsTheEdits_data();
    void selectingARowFillsTheEdits();
    void editingAPickedRowUpdatesThatTerm();
    void importReportsTheNewTotalOrTheStoresError_data();
    void importReportsTheNewTotalOrTheStoresError();
    void exportWritesTheCsvOrReportsWhy_data();
    void exportWritesTheCsvOrReportsWhy();
    void closeRejects();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("termbase.db")); }
    // Runs SQL through the sqlite3 tool; the printed rows, one per line ("|" between columns).
    QStringList sql(const QString &statement) const;
    void seed(const QStringList &rows);
    // The stored terms, ordered by source ignoring case, "source|target|note" each.
    QStringList storedTerms() const
    {
        // ifnull makes a NULL note and an empty one look the same. The order is alphabetical and
        // so differs from the table's, which puts the longest source first; expected lists for the
        // two cannot be swapped.
        return sql(QStringLiteral("SELECT source, target, ifnull(note, '') FROM terms ORDER BY source COLLATE NOCASE"));
    }

    // Declared before the store, so that members destroyed without cleanup() also go in the right
    // order: the store first, then the folder with its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TermBase> m_store;
};

void TestTermBaseDialog::initTestCase()
{
    // A skip in initTestCase skips the whole class, so no test runs on another platform plugin
    // such as offscreen.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display for focus and activation (the test command runs under Xvfb)");
    MessageBox::setNonInteractive(true);
}

void TestTermBaseDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<TermBase>();
    // Must come before seed(), which inserts into the terms table without creating it.
    QVERIFY(m_store->open(dbPath()));
    // Drops what earlier tests or cleanup() left in the records, because the tests compare the
    // complete lists of boxes and choosers.
    MessageBox::takeShown();
    MessageBox::takeAsked();
}

void TestTermBaseDialog::cleanup()
{
    // Answers a test preset but did not use must not reach the next test.
    while (!MessageBox::openFileNames(nullptr, QString(), QString(), QString()).isEmpty()) {
    }
    while (!MessageBox::saveFileName(nullptr, QString(), QString(), QString()).isEmpty()) {
    }
    // The store goes before the folder, so that the database file is no longer in use when the
    // folder is deleted.
    m_store.reset();
    m_dir.reset();
}

QStringList TestTermBaseDialog::sql(const QString &statement) const
{
    QString output;
    QString error;
    // A failure only prints a warning and returns whatever output there was; the comparison in the
    // calling test then fails with the tool's message above it.
    if (!runSqlite3(dbPath(), statement, &output, &error))
        qWarning("sqlite3: %s", qPrintable(error));
    // Skipping empty parts removes the piece after the last line break, so the list size is the
    // number of rows. A stored text with a line break would be split into two.
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Takes rows in the form storedTerms() returns. Each needs both bars, even without a note:
// "cloud|云|" splits into three fields, the last empty, and becomes ('cloud','云',''). The list must
// not be empty, or VALUES has nothing after it. It runs before the dialog is opened, since the
// tests expect the seeded rows in the table from the start.
void TestTermBaseDialog::seed(const QStringList &rows)
{
    QStringList values;
    for (const QString &row : rows) {
        QStringList fields = row.split(QLatin1Char('|'));
        // Doubles single quotes, as SQL requires inside a quoted text: it's becomes 'it''s'.
        for (QString &field : fields)
            field = QStringLiteral("'%1'").arg(field.replace(QLatin1Char('\''), QStringLiteral("''")));
        values.append(QStringLiteral("(%1)").arg(fields.join(QLatin1Char(','))));
    }
    sql(QStringLiteral("INSERT INTO terms(source, target, note) VALUES %1;").arg(values.join(QLatin1Char(','))));
}

void TestTermBaseDialog::showsTheGlossaryLongestSourceFirstAndReadOnly()
{
    // Inserted in neither the expected nor alphabetical order. The lengths are 3, 5, 5, 16 and 5,
    // and the capital in "Bravo" would put it before "alpha" in a plain byte comparison, so both
    // sorting rules are exercised.
    seed({QStringLiteral("api|Schnittstelle|"), QStringLiteral("cloud|云|"), QStringLiteral("Bravo|β|Greek"),
          QStringLiteral("machine learning|ML-Übersetzung|field"), QStringLiteral("alpha|α|")});
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Glossary · Tessaro"));
    QCOMPARE(d.dialog.minimumSize(), QSize(560, 420));
    QCOMPARE(d.table->horizontalHeaderItem(0)->text(), QStringLiteral("Source term"));
    QCOMPARE(d.table->horizontalHeaderItem(1)->text(), QStringLiteral("Translation"));
    QCOMPARE(d.table->horizontalHeaderItem(2)->text(), QStringLiteral("Note"));
    QVERIFY(d.table->horizontalHeader()->stretchLastSection());
    QCOMPARE(d.source->placeholderText(), QStringLiteral("Source term"));
    QCOMPARE(d.target->placeholderText(), QStringLiteral("Translation"));
    QCOMPARE(d.note->placeholderText(), QStringLiteral("Note (optional)"));
    QCOMPARE(d.add->text(), QStringLiteral("Add/Update"));
    QCOMPARE(d.remove->text(), QStringLiteral("Remove selected"));
    QCOMPARE(d.importCsv->text(), QStringLiteral("Import CSV…"));
    QCOMPARE(d.exportCsv->text(), QStringLiteral("Export CSV…"));

    // Equal lengths in case-insensitive order: "alpha" before "Bravo" before "cloud".
    QCOMPARE(d.rows(), (QStringList{QStringLiteral("machine learning|ML-Übersetzung|field"), QStringLiteral("alpha|α|"),
                                    QStringLiteral("Bravo|β|Greek"), QStringLiteral("cloud|云|"),
                                    QStringLiteral("api|Schnittstelle|")}));

    // A double click or typing on a cell edits nothing; a click selects the whole row.
    const QRect cell = d.table->visualRect(d.table->model()->index(1, 1));
    QTest::mouseDClick(d.table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::keyClicks(d.table, QStringLiteral("x"));
    // A cell editor for text would be a QLineEdit somewhere below the table, so finding none means
    // that neither the double click nor the key opened one.
    QVERIFY(d.table->findChildren<QLineEdit *>().isEmpty());
    QVERIFY(!(d.table->item(1, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(d.table->item(1, 1)->text(), QStringLiteral("α"));
    QCOMPARE(d.table->selectionModel()->selectedRows().size(), 1);
    // One row times three columns: the click in the translation column also took in the source and
    // the note.
    QCOMPARE(d.table->selectionModel()->selectedIndexes().size(), 3);
    QCOMPARE(storedTerms().size(), 5);
}

void TestTermBaseDialog::addStoresTheTrimmedTermAndClearsTheEdits_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("note");
    // The row as storedTerms() returns it, so its first field is the trimmed source.
    QTest::addColumn<QString>("stored");
    QTest::newRow("with a note") << QStringLiteral("cloud") << QStringLiteral("云") << QStringLiteral("computing")
                                 << QStringLiteral("cloud|云|computing");
    QTest::newRow("without a note") << QStringLiteral("edge") << QStringLiteral("边缘") << QString()
                                    << QStringLiteral("edge|边缘|");
    // Only the outer spaces go; the one inside "machine learning" stays.
    QTest::newRow("padded texts") << QStringLiteral("  machine learning ") << QStringLiteral(" ML ")
                                  << QStringLiteral("  n  ") << QStringLiteral("machine learning|ML|n");
}

void TestTermBaseDialog::addStoresTheTrimmedTermAndClearsTheEdits()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, note);
    QFETCH(QString, stored);
    seed({QStringLiteral("api|Schnittstelle|")});
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    d.type(source, target, note);
    // Shows that the padding really reached the edit, so the trimming seen below is done by the
    // add and not lost while typing.
    QCOMPARE(d.source->text(), source);
    QTest::mouseClick(d.add, Qt::LeftButton);

    // Picks the new row by its source and compares it whole. filter() matches parts of a line,
    // which is enough here because the seeded "api" row contains none of the sources.
    QCOMPARE(storedTerms().filter(stored.section(QLatin1Char('|'), 0, 0)), QStringList{stored});
    QCOMPARE(storedTerms().size(), 2);
    QVERIFY(d.rows().contains(stored));
    QCOMPARE(d.table->rowCount(), 2);
    QVERIFY(d.source->text().isEmpty());
    QVERIFY(d.target->text().isEmpty());
    QVERIFY(d.note->text().isEmpty());
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestTermBaseDialog::addingAnExistingSourceInAnotherCaseUpdatesIt()
{
    seed({QStringLiteral("api|Schnittstelle|old"), QStringLiteral("cloud|云|")});
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    d.type(QStringLiteral("API"), QStringLiteral("Programmierschnittstelle"), QStringLiteral("new"));
    QTest::mouseClick(d.add, Qt::LeftButton);

    // One row still, spelled as first stored, with the new translation and note.
    QCOMPARE(storedTerms(),
             (QStringList{QStringLiteral("api|Programmierschnittstelle|new"), QStringLiteral("cloud|云|")}));
    // The table lists "cloud" (5 letters) before "api" (3), the reverse of the alphabetical list
    // from the file.
    QCOMPARE(d.rows(), (QStringList{QStringLiteral("cloud|云|"), QStringLiteral("api|Programmierschnittstelle|new")}));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestTermBaseDialog::refusedAddWarnsAndKeepsTheTypedTexts_data()
{
    QTest::addColumn<bool>("storeReady");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("warning");
    const QString nulWarning = QStringLiteral("A glossary term cannot contain a NUL character.");
    QTest::newRow("translation only spaces")
        << true << QStringLiteral("cloud") << QStringLiteral("   ") << QStringLiteral("a note") << kAddWarning;
    // U+3000 is the full-width space that East Asian input methods produce. It counts as white
    // space in Unicode, so a translation made only of it is blank.
    QTest::newRow("translation only ideographic spaces")
        << true << QStringLiteral("cloud") << QStringLiteral("\u3000\u3000") << QString() << kAddWarning;
    QTest::newRow("source only spaces") << true << QStringLiteral("  ") << QStringLiteral("云") << QString()
                                        << kAddWarning;
    QTest::newRow("both empty") << true << QString() << QString() << QStringLiteral("just a note") << kAddWarning;
    QTest::newRow("glossary not open") << false << QStringLiteral("cloud") << QStringLiteral("云") << QString()
                                       << kAddWarning;
    // QStringLiteral takes its length from the literal's array, so the text keeps the NUL and is
    // six characters long. A conversion from a plain C string would stop at "cl".
    QTest::newRow("NUL in the source") << true << QStringLiteral("cl\0oud") << QStringLiteral("云") << QString()
                                       << nulWarning;
    // The written \0 counts as a character in addition to the literal's own terminator, giving
    // five characters. This row shows that the note is checked too and that a NUL at the very end
    // is noticed.
    QTest::newRow("NUL at the end of the note")
        << true << QStringLiteral("cloud") << QStringLiteral("云") << QStringLiteral("note\0") << nulWarning;
}

void TestTermBaseDialog::refusedAddWarnsAndKeepsTheTypedTexts()
{
    QFETCH(bool, storeReady);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, note);
    QFETCH(QString, warning);
    seed({QStringLiteral("api|Schnittstelle|")});
    // Never opened. The seeded row still goes into the fixture's file, which lets the last check
    // show that the refused add left that file alone.
    TermBase closed;
    OpenDialog d(storeReady ? m_store.get() : &closed);
    QVERIFY(d.complete());
    QCOMPARE(d.table->rowCount(), storeReady ? 1 : 0);
    // No key types a NUL character; it arrives by pasting.
    const auto enter = [](QLineEdit *edit, const QString &text) {
        if (!text.contains(QChar(u'\0'))) {
            typeText(edit, text);
            return;
        }
        // Replaces the clipboard of the whole display, one text at a time, so each paste has to
        // follow its own setText directly.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    };
    enter(d.source, source);
    enter(d.target, target);
    enter(d.note, note);
    // Makes sure before the click that the texts, including a pasted NUL, arrived unchanged;
    // otherwise the warning could have another cause.
    QCOMPARE(d.source->text(), source);
    QCOMPARE(d.note->text(), note);
    QTest::mouseClick(d.add, Qt::LeftButton);

    // Exactly one box is expected: comparing the full list also catches a second warning.
    QCOMPARE(describeAll(MessageBox::takeShown()), QStringList{QStringLiteral("warning: Glossary / ") + warning});
    QCOMPARE(d.source->text(), source);
    QCOMPARE(d.target->text(), target);
    QCOMPARE(d.note->text(), note);
    QCOMPARE(storedTerms(), QStringList{QStringLiteral("api|Schnittstelle|")});
}

void TestTermBaseDialog::removeDeletesTheSelectedRow_data()
{
    QTest::addColumn<int>("row");
    // What the file holds afterwards, in alphabetical order, while the row number counts in the
    // table's order. Row 0 is "machine learning", so "API" and "cloud" remain.
    QTest::addColumn<QStringList>("left");
    // Shown as: machine learning, cloud, API.
    QTest::newRow("first row") << 0 << QStringList{QStringLiteral("API|Schnittstelle|"), QStringLiteral("cloud|云|")};
    QTest::newRow("middle row") << 1
                                << QStringList{QStringLiteral("API|Schnittstelle|"),
                                               QStringLiteral("machine learning|ML|")};
    QTest::newRow("last row, stored in upper case")
        << 2 << QStringList{QStringLiteral("cloud|云|"), QStringLiteral("machine learning|ML|")};
}

void TestTermBaseDialog::removeDeletesTheSelectedRow()
{
    QFETCH(int, row);
    QFETCH(QStringList, left);
    seed({QStringLiteral("API|Schnittstelle|"), QStringLiteral("cloud|云|"), QStringLiteral("machine learning|ML|")});
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    QCOMPARE(d.table->rowCount(), 3);
    d.clickRow(row);
    // Confirms that the click hit a row, so a failed removal cannot be mistaken for a missed
    // click.
    QCOMPARE(d.table->selectionModel()->selectedRows().size(), 1);
    QTest::mouseClick(d.remove, Qt::LeftButton);

    QCOMPARE(storedTerms(), left);
    QCOMPARE(d.table->rowCount(), 2);
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestTermBaseDialog::removeWithNothingSelectedKeepsEveryTerm()
{
    seed({QStringLiteral("API|Schnittstelle|"), QStringLiteral("cloud|云|"), QStringLiteral("machine learning|ML|")});
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    // A widget can take the focus only in an active window, and the window manager or X server
    // grants that some time after show().
    QVERIFY(QTest::qWaitForWindowActive(&d.dialog));
    // Taking the focus by the keyboard makes the first row current without selecting it.
    d.table->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(d.table->hasFocus(), 5000);
    // The state that matters here: row 0 is current but not selected. A removal that went by the
    // current row would delete "machine learning".
    QCOMPARE(d.table->currentRow(), 0);
    QVERIFY(d.table->selectionModel()->selectedRows().isEmpty());

    QTest::mouseClick(d.remove, Qt::LeftButton);
    QCOMPARE(storedTerms().size(), 3);
    QCOMPARE(d.table->rowCount(), 3);

    // A selection that was cleared again counts as none as well.
    d.clickRow(1);
    QCOMPARE(d.table->selectionModel()->selectedRows().size(), 1);
    // Clears the selection but leaves row 1 current, so the same difference is tried again after a
    // real click.
    d.table->clearSelection();
    QTest::mouseClick(d.remove, Qt::LeftButton);
    QCOMPARE(storedTerms().size(), 3);
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestTermBaseDialog::selectingARowFillsTheEdits_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<int>("row");
    // Source, translation and note, in the order the edits are compared. The empty note of "API"
    // must also wipe the "x" typed before.
    QTest::addColumn<QStringList>("edits");
    // Shown as: machine learning, cloud, API.
    QTest::newRow("mouse, first row, with a note")
        << false << 0 << QStringList{QStringLiteral("machine learning"), QStringLiteral("ML"), QStringLiteral("AI")};
    QTest::newRow("mouse, last row, no note")
        << false << 2 << QStringList{QStringLiteral("API"), QStringLiteral("Schnittstelle"), QString()};
    QTest::newRow("arrow key to the middle row")
        << true << 1 << QStringList{QStringLiteral("cloud"), QStringLiteral("云"), QStringLiteral("sky, computing")};
}

void TestTermBaseDialog::selectingARowFillsTheEdits()
{
    QFETCH(bool, byKeyboard);
    QFETCH(int, row);
    QFETCH(QStringList, edits);
    seed({QStringLiteral("API|Schnittstelle|"), QStringLiteral("cloud|云|sky, computing"),
          QStringLiteral("machine learning|ML|AI")});
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    // Half-typed texts are replaced by the picked term's.
    d.type(QStringLiteral("draft"), QStringLiteral("Entwurf"), QStringLiteral("x"));
    if (byKeyboard) {
        // The click gives the arrow key a known start: from row 0, Down leads to row 1. A keyboard
        // case in the data therefore has to name row 1.
        d.clickRow(0);
        QTest::keyClick(d.table, Qt::Key_Down);
    } else {
        d.clickRow(row);
    }
    QCOMPARE(d.table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(d.table->selectionModel()->selectedRows().first().row(), row);
    QCOMPARE((QStringList{d.source->text(), d.target->text(), d.note->text()}), edits);

    // Clearing the selection leaves what the edits hold, so that nothing typed since is lost.
    d.source->setText(QStringLiteral("typed since"));
    d.table->clearSelection();
    QCOMPARE(d.source->text(), QStringLiteral("typed since"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestTermBaseDialog::editingAPickedRowUpdatesThatTerm()
{
    seed({QStringLiteral("API|Schnittstelle|"), QStringLiteral("cloud|云|sky")});
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    d.clickRow(1); // API
    // With everything selected the first key replaces the old translation. Without it the new text
    // would be joined to "Schnittstelle".
    d.target->selectAll();
    typeText(d.target, QStringLiteral("Programmierschnittstelle"));
    QTest::mouseClick(d.add, Qt::LeftButton);
    // The source edit was filled by the click and not touched, so the add finds the same term and
    // updates it instead of creating a second one.
    QCOMPARE(storedTerms(),
             (QStringList{QStringLiteral("API|Programmierschnittstelle|"), QStringLiteral("cloud|云|sky")}));
    QCOMPARE(d.rows(), (QStringList{QStringLiteral("cloud|云|sky"), QStringLiteral("API|Programmierschnittstelle|")}));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestTermBaseDialog::importReportsTheNewTotalOrTheStoresError_data()
{
    // False opens the dialog on a TermBase that was never opened, while the ten seeded terms stay
    // in the fixture's file.
    QTest::addColumn<bool>("storeReady");
    QTest::addColumn<QString>("fileName");    // empty: the chooser is cancelled
    QTest::addColumn<QByteArray>("contents"); // null: no file is written
    QTest::addColumn<QStringList>("shown");
    // Rows in the table after the click, starting from ten seeded terms, or from none when the
    // store is not open.
    QTest::addColumn<int>("rowsAfter");

    const QByteArray threeNew =
        "source,target,note\n# three new terms\ncloud,云\nedge,边缘,\"edge computing, CDN\"\nrouter,Router\n";
    // The header and the # line are not terms, so three rows come in: 10 + 3 = 13. The quoted note
    // checks that a comma within quotes does not start a new column.
    QTest::newRow("3 new into 10") << true << QStringLiteral("terms.csv") << threeNew
                                   << QStringList{QStringLiteral("information: Import complete / Terms imported. "
                                                                 "Total now 13.")}
                                   << 13;
    // "TERM0" matches the seeded "term0" when case is ignored and only updates it; "fresh" is new.
    // Two rows are read but the total is 10 + 1 = 11.
    QTest::newRow("total, not the number read")
        << true << QStringLiteral("terms.csv") << QByteArray("TERM0,updated\nfresh,neu\n")
        << QStringList{QStringLiteral("information: Import complete / Terms "
                                      "imported. Total now 11.")}
        << 11;
    QTest::newRow("one column only") << true << QStringLiteral("terms.csv") << QByteArray("cloud\nedge\n")
                                     << QStringList{QStringLiteral("warning: Import failed / No terms imported (need "
                                                                   "source,target columns)\nRows with only one "
                                                                   "column: 2")}
                                     << 10;
    // "edge," has a second column that is empty, while "fog" has no second column, so they are
    // counted under different headings. "cloud" and "router" go in: 10 + 2 = 12.
    QTest::newRow("rows left out are counted, not reported as a complete import")
        << true << QStringLiteral("terms.csv") << QByteArray("cloud,云\nedge,\nfog\nrouter,Router\n")
        << QStringList{QStringLiteral("warning: Import complete / 2 of 4 rows imported.\nRows with only one column: "
                                      "1\nRows without a source term or a translation: 1\nTerms imported. Total now "
                                      "12.")}
        << 12;
    QTest::newRow("file missing") << true << QStringLiteral("missing.csv") << QByteArray()
                                  << QStringList{QStringLiteral("warning: Import failed / Cannot open CSV")} << 10;
    QTest::newRow("glossary not open") << false << QStringLiteral("terms.csv") << threeNew
                                       << QStringList{QStringLiteral("warning: Import failed / Glossary not open")}
                                       << 0;
    // The file is written all the same, so the unchanged ten terms show that nothing was read
    // without a choice.
    QTest::newRow("chooser cancelled") << true << QString() << threeNew << QStringList() << 10;
}

void TestTermBaseDialog::importReportsTheNewTotalOrTheStoresError()
{
    QFETCH(bool, storeReady);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, shown);
    QFETCH(int, rowsAfter);
    QStringList ten;
    // Makes term0 to term9. One arg() call fills both places marked %1, so each translation
    // carries the number of its term.
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("term%1|Begriff %1|").arg(i));
    seed(ten);
    const QString csv = m_dir->filePath(fileName.isEmpty() ? QStringLiteral("terms.csv") : fileName);
    if (!contents.isNull())
        QVERIFY(writeFile(csv, contents));
    // Without a preset the chooser answers with nothing, as a cancelled one does. The second name
    // has no file behind it, and the expected boxes and totals account for the first one only.
    if (!fileName.isEmpty())
        MessageBox::presetOpenFileNames({csv, m_dir->filePath(QStringLiteral("second.csv"))});

    TermBase closed;
    OpenDialog d(storeReady ? m_store.get() : &closed);
    QVERIFY(d.complete());
    QTest::mouseClick(d.importCsv, Qt::LeftButton);

    // Holds for every row of the data, so the chooser is expected even when the store is not open;
    // that error is reported after the choice.
    QCOMPARE(MessageBox::takeAsked(), QStringList{QStringLiteral("Import term CSV")});
    QCOMPARE(describeAll(MessageBox::takeShown()), shown);
    QCOMPARE(d.table->rowCount(), rowsAfter);
    // The table was read again after a good import: it holds what the file holds now.
    QCOMPARE(storedTerms().size(), storeReady ? rowsAfter : 10);
    // Only the case with three new terms ends at 13. It checks that the quoted note was stored
    // without its quotes and with its comma.
    if (rowsAfter == 13)
        QVERIFY(storedTerms().contains(QStringLiteral("edge|边缘|edge computing, CDN")));
}

void TestTermBaseDialog::exportWritesTheCsvOrReportsWhy_data()
{
    QTest::addColumn<bool>("storeReady");
    QTest::addColumn<QString>("fileName"); // empty: the chooser is cancelled
    // Holds the kind of box as well as its title, in the form describe() builds. Empty means that
    // no box may appear.
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownText");  // "%1": the chosen path
    QTest::addColumn<QByteArray>("written"); // null: no file may appear

    // Longest source first, like the table: 16, 5 and 3 letters. A term without a note keeps its
    // last comma, so each line has three columns. The comparison is byte for byte, so a byte order
    // mark or another line ending would fail it.
    const QByteArray csv = "source,target,note\nmachine learning,ML-Übersetzung,field\ncloud,云,\napi,Schnittstelle,"
                           "interface\n";
    QTest::newRow("written") << true << QStringLiteral("out.csv") << QStringLiteral("information: Export complete")
                             << kChosenPath << csv;
    // The parent folders do not exist, so opening the file for writing fails and none may be
    // created along the way.
    QTest::newRow("folder missing") << true << QStringLiteral("no/such/folder/out.csv")
                                    << QStringLiteral("warning: Export failed") << QStringLiteral("Cannot write CSV")
                                    << QByteArray();
    QTest::newRow("glossary not open") << false << QStringLiteral("out.csv") << QStringLiteral("warning: Export failed")
                                       << QStringLiteral("Glossary not open") << QByteArray();
    QTest::newRow("chooser cancelled") << true << QString() << QString() << QString() << QByteArray();
}

void TestTermBaseDialog::exportWritesTheCsvOrReportsWhy()
{
    QFETCH(bool, storeReady);
    QFETCH(QString, fileName);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownText);
    QFETCH(QByteArray, written);
    seed({QStringLiteral("api|Schnittstelle|interface"), QStringLiteral("cloud|云|"),
          QStringLiteral("machine learning|ML-Übersetzung|field")});
    // A cancelled case still gets a path, so that the check below has a definite place where no
    // file may turn up.
    const QString path = m_dir->filePath(fileName.isEmpty() ? QStringLiteral("out.csv") : fileName);
    if (!fileName.isEmpty())
        MessageBox::presetSaveFileName(path);

    TermBase closed;
    OpenDialog d(storeReady ? m_store.get() : &closed);
    QVERIFY(d.complete());
    QTest::mouseClick(d.exportCsv, Qt::LeftButton);

    QCOMPARE(MessageBox::takeAsked(), QStringList{QStringLiteral("Export term CSV")});
    const QStringList expected =
        shownTitle.isEmpty()
            ? QStringList()
            : QStringList{shownTitle + QStringLiteral(" / ") + (shownText == kChosenPath ? path : shownText)};
    QCOMPARE(describeAll(MessageBox::takeShown()), expected);
    // Checks both directions: a good export leaves a file, and a failed or cancelled one leaves
    // none, not even an empty one.
    QCOMPARE(QFile::exists(path), !written.isNull());
    if (!written.isNull())
        QCOMPARE(readAll(path), written);
}

void TestTermBaseDialog::closeRejects()
{
    OpenDialog d(m_store.get());
    QVERIFY(d.complete());
    auto *box = d.dialog.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    // Close is the only button in the box, so the dialog offers no OK or Cancel there; adding,
    // removing and importing take effect at once.
    QCOMPARE(box->buttons().size(), 1);
    QPushButton *close = box->button(QDialogButtonBox::Close);
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // Rejected is also the value result() has before anything is clicked, so it is this check that
    // shows the click closed the dialog.
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
}

TESSARO_TEST_MAIN(TestTermBaseDialog)

#include "tst_term_base_dialog.moc"
