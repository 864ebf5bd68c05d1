// The History page: the list of the newest entries with its filter, the preview of the selected
// entry, and the clear and export commands.
#include "tessaro_window.h"

#include "block_store.h"
#include "history_direction.h"
#include "history_item_delegate.h"
#include "history_export_dialog.h"
#include "local_history.h"
#include "message_box.h"
#include "page_documents.h"
#include "ui_tessaro.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <algorithm>

using namespace tessaro;

namespace {
constexpr int kHistoryPage = 1;
// How many entries the list shows, and how far back the preview looks for a selected id.
constexpr int kListLimit = 300;
constexpr int kPreviewLimit = 500;
constexpr int kShortSourceLength = 28; // UTF-16 code units
constexpr int kTooltipSourceLength = 240; // a tooltip of a few lines, not a whole document
// Sorts as it reads and means the same in every language.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

QString shortenedSource(QString source)
{
    // One line per item: only line feeds become spaces; carriage returns and tabs stay.
    source.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (source.size() > kShortSourceLength)
        source = source.left(kShortSourceLength) + QChar(0x2026);
    return source;
}
} // namespace

void Tessaro::clearHistoryPreview()
{
    m_previewedId = 0;
    m_pageDocuments->clearPreview();
}

void Tessaro::setupHistoryFilter()
{
    m_historyFilter = new QLineEdit(m_ui->resultPane);
    m_historyFilter->setObjectName(QStringLiteral("historyFilterEdit"));
    m_historyFilter->setClearButtonEnabled(true);
    m_historyFilter->setAccessibleName(tr("Filter history"));
    // As wide as the list, never wider, so the result pane keeps its room.
    m_historyFilter->setMaximumWidth(m_ui->wordBookList->maximumWidth());

    // The form has the list directly in the result row; a column puts the filter above it.
    auto *row = qobject_cast<QBoxLayout *>(m_ui->resultPane->layout());
    if (row) {
        const int index = row->indexOf(m_ui->wordBookList);
        row->removeWidget(m_ui->wordBookList);
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(m_historyFilter);
        column->addWidget(m_ui->wordBookList);
        row->insertLayout(std::max(index, 0), column);
    }
    // Tab reaches the filter just before the list, and the rest of the chain stays as it was.
    if (QWidget *before = m_ui->wordBookList->previousInFocusChain(); before && before != m_historyFilter) {
        QWidget::setTabOrder(before, m_historyFilter);
        QWidget::setTabOrder(m_historyFilter, m_ui->wordBookList);
    }
    // The list is narrow: an entry that does not fit ends in "…" rather than behind a sideways
    // scroll bar, and its tooltip holds the whole text.
    m_ui->wordBookList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ui->wordBookList->setTextElideMode(Qt::ElideRight);
    m_ui->wordBookList->setItemDelegate(new HistoryItemDelegate(m_ui->wordBookList));
    connect(m_historyFilter, &QLineEdit::textChanged, this, [this] {
        if (currentPage() == kHistoryPage)
            refreshHistoryList();
    });
}

void Tessaro::refreshHistoryList()
{
    m_historyStatus = [this] { return m_history->statusText(); };
    refreshStatusPanel();

    QListWidget *list = m_ui->wordBookList;
    list->clear();
    const QString filter = m_historyFilter->text();
    const QList<HistoryEntry> entries =
        filter.isEmpty() ? m_history->recent(kListLimit) : m_history->recentMatching(filter, kListLimit);
    QListWidgetItem *previewed = nullptr;
    for (const HistoryEntry &entry : entries) {
        QString kind;
        switch (entry.kind) {
        case HistoryEntry::Lookup:
            kind = tr("Lookup");
            break;
        case HistoryEntry::Examples:
            kind = tr("Examples");
            break;
        default:
            kind = tr("Translation");
            break;
        }
        // The second line tells entries of the same text apart: when each was made, in local time,
        // and between which languages.
        QString when = QDateTime::fromSecsSinceEpoch(entry.createdAt).toLocalTime().toString(kTimeFormat);
        if (const QString direction = historyDirectionText(entry.direction); !direction.isEmpty())
            when += QStringLiteral(" · ") + direction;
        auto *item = new QListWidgetItem(
            QStringLiteral("[%1] %2\n%3").arg(kind, shortenedSource(entry.source), when), list);
        item->setData(Qt::UserRole, QVariant::fromValue<qint64>(entry.id));
        item->setToolTip(QStringLiteral("%1\n%2").arg(entry.source.left(kTooltipSourceLength), when));
        if (entry.id == m_previewedId)
            previewed = item;
    }
    // The preview shows a listed entry or nothing: a filter that hides it hides its texts too.
    if (previewed)
        list->setCurrentItem(previewed);
    else
        clearHistoryPreview();
}

void Tessaro::previewHistoryEntry(QListWidgetItem *item)
{
    if (currentPage() != kHistoryPage || !item)
        return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    // Read again rather than kept from the refresh: the entry may have gone since. With a filter
    // the list holds matching entries only, so the look-up searches the same matching rows.
    const QString filter = m_historyFilter->text();
    const QList<HistoryEntry> entries =
        filter.isEmpty() ? m_history->recent(kPreviewLimit) : m_history->recentMatching(filter, kPreviewLimit);
    for (const HistoryEntry &entry : entries) {
        if (entry.id == id) {
            m_previewedId = entry.id;
            m_pageDocuments->previewSource()->setPlainText(entry.source);
            m_pageDocuments->previewResult()->setPlainText(entry.result);
            return;
        }
    }
}

void Tessaro::onClearHistory()
{
    if (MessageBox::question(this, tr("Clear History"),
                             tr("Clear all local translation history? This cannot be undone."),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // A store that is not open has nothing to clear and has said so in its status line already.
    if (!m_history->clear())
        return;
    // The translated blocks that batch runs keep are the user's texts too.
    BlockStore::clearFile(BlockStore::defaultPath());
    clearHistoryPreview();
    refreshHistoryList();
    statusBar()->showMessage(tr("History cleared"), 3000);
}

void Tessaro::onExportHistory()
{
    HistoryExportDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool encrypted = dialog.encrypted();
    // Lives only for this one export: it is handed to the store and never kept.
    const QString password = dialog.password();

    const QString proposed =
        encrypted ? QStringLiteral("tessaro-history.tessarohist") : QStringLiteral("tessaro-history.json");
    const QString filter = encrypted ? tr("Encrypted history (*.tessarohist)") : tr("JSON (*.json)");
    const QString path =
        MessageBox::saveFileName(this, tr("Export History"), QDir(QDir::homePath()).filePath(proposed), filter);
    if (path.isEmpty())
        return;

    QString error;
    if (m_history->exportTo(path, password, &error))
        statusBar()->showMessage(tr("History exported: %1").arg(path), 5000);
    else
        MessageBox::warning(this, tr("Export failed"), error);
}
