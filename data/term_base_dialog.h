#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tessaro {

class TermBase;

// Shows the glossary and edits it in place: every add, removal and import is stored at once, so
// the dialog has only a Close button and nothing to cancel. Run modally by the window's glossary
// command, built fresh for each opening. With a null store every command does nothing; with a store
// that is not ready the table stays empty, Add warns and import or export report the store's error.
class TermBaseDialog : public QDialog {
    Q_OBJECT
public:
    // `store` is not owned and must outlive the dialog.
    explicit TermBaseDialog(TermBase *store, QWidget *parent = nullptr);

public slots:
    // Stores the three typed texts as one term (the store trims them); an existing source in any
    // ASCII case is updated. Warns when the store refuses, keeping what was typed.
    void onAdd();
    // Removes the term of the selected row; nothing when no row is selected.
    void onRemove();
    void onImport();
    void onExport();
    // Reads the store again into the table.
    void refresh();

private:
    // Copies the selected row's source, translation and note into the three edits.
    void fillEditsFromSelection();

    TermBase *m_store = nullptr;
    QTableWidget *m_table = nullptr;
    QLineEdit *m_source = nullptr;
    QLineEdit *m_target = nullptr;
    QLineEdit *m_note = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_export = nullptr;
};

} // namespace tessaro
