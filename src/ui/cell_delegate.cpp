#include "cell_delegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "edit/cell_text.h"

namespace {

// The drop-down lists at least this many pixels wide, whatever the column.
constexpr int kMinimumPopupWidth = 140;

}  // namespace

QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const auto names = CodeNamesOfColumn(index.column());
    if (names.empty()) {
        auto* line = new QLineEdit(parent);
        line->setObjectName(QStringLiteral("cellEditor"));
        line->setFrame(false);
        return line;
    }
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cellEditor"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (std::u16string_view name : names)
        combo->addItem(QString::fromStdU16String(std::u16string(name)));
    combo->view()->setMinimumWidth(std::max(kMinimumPopupWidth, option.rect.width()));
    return combo;
}

void CellEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A code without a name is offered as its number, below the names.
        if (combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            combo->addItem(text);
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        combo->lineEdit()->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
