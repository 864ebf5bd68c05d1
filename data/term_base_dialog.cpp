#include "term_base_dialog.h"

#include "message_box.h"
#include "term_base.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

enum Column { SourceColumn, TargetColumn, NoteColumn, ColumnCount };

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TermBaseDialog::TermBaseDialog(TermBase *store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setWindowTitle(tr("Glossary · Tessaro"));
    setMinimumSize(560, 420);

    auto *layout = new QVBoxLayout(this);

    auto *intro = new QLabel(tr("When the source text matches a term during translation, the translation below is "
                                "used first (local, offline).\nCSV format: source,target[,note]"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("termTable"));
    m_table->setHorizontalHeaderLabels({tr("Source term"), tr("Translation"), tr("Note")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table, 1);

    auto *edits = new QHBoxLayout;
    m_source = new QLineEdit(this);
    m_source->setObjectName(QStringLiteral("sourceEdit"));
    m_source->setPlaceholderText(tr("Source term"));
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("targetEdit"));
    m_target->setPlaceholderText(tr("Translation"));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("noteEdit"));
    m_note->setPlaceholderText(tr("Note (optional)"));
    for (QLineEdit *edit : {m_source, m_target, m_note})
        edits->addWidget(edit, 2);
    layout->addLayout(edits);

    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(tr("Add/Update"), this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_remove = new QPushButton(tr("Remove selected"), this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_import = new QPushButton(tr("Import CSV…"), this);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_export = new QPushButton(tr("Export CSV…"), this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_import);
    buttons->addWidget(m_export);
    layout->addLayout(buttons);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(box);

    // Return in one of the edits stores the term; otherwise it would press whichever button
    // happened to be the dialog's default.
    m_add->setDefault(true);

    connect(m_add, &QPushButton::clicked, this, &TermBaseDialog::onAdd);
    connect(m_remove, &QPushButton::clicked, this, &TermBaseDialog::onRemove);
    connect(m_import, &QPushButton::clicked, this, &TermBaseDialog::onImport);
    connect(m_export, &QPushButton::clicked, this, &TermBaseDialog::onExport);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &TermBaseDialog::fillEditsFromSelection);

    refresh();
}

void TermBaseDialog::refresh()
{
    m_table->setRowCount(0);
    if (!m_store || !m_store->isReady())
        return;
    const QList<GlossaryTerm> terms = m_store->terms();
    m_table->setRowCount(int(terms.size()));
    for (int row = 0; row < terms.size(); ++row) {
        const GlossaryTerm &term = terms.at(row);
        m_table->setItem(row, SourceColumn, readOnlyItem(term.source));
        m_table->setItem(row, TargetColumn, readOnlyItem(term.target));
        m_table->setItem(row, NoteColumn, readOnlyItem(term.note));
    }
}

void TermBaseDialog::fillEditsFromSelection()
{
    // A picked row is the term to change: its texts go into the edits for Add/Update. A selection
    // that is cleared leaves whatever the user has typed since.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows(SourceColumn);
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const auto cellText = [this, row](int column) {
        const QTableWidgetItem *item = m_table->item(row, column);
        return item ? item->text() : QString();
    };
    m_source->setText(cellText(SourceColumn));
    m_target->setText(cellText(TargetColumn));
    m_note->setText(cellText(NoteColumn));
}

void TermBaseDialog::onAdd()
{
    if (!m_store)
        return;
    const GlossaryTerm term{m_source->text(), m_target->text(), m_note->text()};
    // A pasted text can carry a NUL character, which no term may hold; asking for both texts
    // would not tell the user what is wrong.
    if (TermBase::holdsNul(term)) {
        MessageBox::warning(this, tr("Glossary"), tr("A glossary term cannot contain a NUL character."));
        return;
    }
    if (!m_store->upsert(term)) {
        // The store refuses empty texts, a closed database and database errors alike; the typed
        // texts stay so that the user can complete them.
        MessageBox::warning(this, tr("Glossary"), tr("Please fill in both the source term and its translation."));
        return;
    }
    m_source->clear();
    m_target->clear();
    m_note->clear();
    refresh();
}

void TermBaseDialog::onRemove()
{
    if (!m_store)
        return;
    // The table makes its first row current, unselected, when it takes the focus; only a row the
    // user selected may be removed, so the selection decides and not the current row.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows(SourceColumn);
    if (selected.isEmpty())
        return;
    const QTableWidgetItem *sourceItem = m_table->item(selected.first().row(), SourceColumn);
    if (!sourceItem)
        return;
    m_store->remove(sourceItem->text());
    refresh();
}

void TermBaseDialog::onImport()
{
    if (!m_store)
        return;
    const QStringList files =
        MessageBox::openFileNames(this, tr("Import term CSV"), QString(), tr("CSV (*.csv);;All files (*.*)"));
    if (files.isEmpty())
        return;
    QString error;
    GlossaryImportReport report;
    if (!m_store->importCsv(files.first(), &error, &report)) {
        MessageBox::warning(this, tr("Import failed"), error);
        return;
    }
    refresh();
    const QString total = tr("Terms imported. Total now %1.").arg(m_store->count());
    // Rows left out are said first, with their reasons, so that a partial import never reads as a
    // complete one.
    if (report.problems.isEmpty())
        MessageBox::information(this, tr("Import complete"), total);
    else
        MessageBox::warning(this, tr("Import complete"), report.problems + QLatin1Char('\n') + total);
}

void TermBaseDialog::onExport()
{
    if (!m_store)
        return;
    // A bare file name, so that the chooser opens in its own default folder.
    const QString path =
        MessageBox::saveFileName(this, tr("Export term CSV"), QStringLiteral("tessaro_terms.csv"), tr("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!m_store->exportCsv(path, &error)) {
        MessageBox::warning(this, tr("Export failed"), error);
        return;
    }
    MessageBox::information(this, tr("Export complete"), path);
}

} // namespace tessaro
