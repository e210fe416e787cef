// The partition list of the main window: the list model and view over the
// document's table, the "Hex" and "MB" boxes that choose how its numbers are
// written, and the list's own keys: Ctrl+C opens the copy popup. The other
// parts select rows through it; it selects the rows the document's changes
// concern, fits its columns at every load, and tells why a typed value was
// refused.
#pragma once

#include <QList>
#include <cstddef>
#include <optional>
#include <vector>

#include "render/list_cells.h"
#include "window_part.h"

class PartitionListModel;
class PartitionListView;
class PitDocument;
class QAction;
class QCheckBox;
class QFont;
class QImage;
class QWidget;

class PartitionListPart : public WindowPart {
    Q_OBJECT
public:
    // `window` is the parent of the controls and of the messages.
    PartitionListPart(PitDocument& document, const QFont& font, QWidget* window);

    PartitionListView* View() const { return m_view; }
    PartitionListModel* Model() const { return m_model; }
    QCheckBox* HexBox() const { return m_hexBox; }
    QCheckBox* MbBox() const { return m_mbBox; }
    // The boxes as checkable entries of the window's View menu, kept in step
    // with them.
    QAction* HexAction() const { return m_hexAction; }
    QAction* MbAction() const { return m_mbAction; }
    // The copy popup's three copies as entries of the Edit menu: the
    // selected rows (or all) as a text table, as XML, as a picture.
    QList<QAction*> CopyActions() const {
        return {m_copyTextAction, m_copyXmlAction, m_copyPictureAction};
    }

    NumberFormat Format() const;
    // The selected rows in list order.
    std::vector<std::size_t> SelectedRows() const;
    // The current row, else the last selected one; none when nothing is.
    std::optional<std::size_t> CurrentRow() const;
    // Selects exactly `rows` (ascending), shows the first and gives the list
    // the focus: a finding, a partition of the map or a listed difference chosen.
    void ChooseRows(const std::vector<std::size_t>& rows);
    // The picture that the popup's "IMG 복사" puts on the clipboard.
    QImage Picture();

    // Hex and MB change how the table is shown, not the table: they rest
    // while the XML text stands in the list's place.
    void SetEditing(bool editing) override;

signals:
    // The columns were widened to fit the table's texts (at a load, or after
    // Hex or MB changed them); the window may grow to show them.
    void ColumnsFitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateNumberFormat();
    // A checkable entry that clicks `box` and shows its state.
    QAction* MakeBoxAction(QCheckBox* box, const char* text, const char* name);
    void FitColumns();
    void SelectHintedRows(const QList<int>& rows);

    PitDocument& m_document;
    QWidget* m_window;
    PartitionListModel* m_model = nullptr;
    PartitionListView* m_view = nullptr;
    QCheckBox* m_hexBox = nullptr;
    QCheckBox* m_mbBox = nullptr;
    QAction* m_hexAction = nullptr;
    QAction* m_mbAction = nullptr;
    QAction* m_copyTextAction = nullptr;
    QAction* m_copyXmlAction = nullptr;
    QAction* m_copyPictureAction = nullptr;
};
