// The layout check in the main window: the table checked again after every
// change, its findings kept here and shown in the totals line under the list
// (findings_panel.h), and asked about before a table with errors is saved.
// With an image check (SetImages), the image findings join the layout ones,
// compared again with the rows at every check from what was measured once.
// Every check ends in FindingsChanged(), which the list's marks and the
// layout map follow. The check reads its rows from an index of the table
// (layout/layout_index.h) that follows every change of the rows, so an edit
// of a large table is checked again without sorting it anew. A new table of
// more than kBackgroundRows rows (and an
// edit of one of more than kBackgroundEditRows) is checked off the window's
// thread: until its findings come, FindingsChanged(null, checking) says
// there are none to show yet (those of the table before are about other
// rows), and a result for a table changed since is dropped. A check that
// runs out of memory ends in FindingsChanged(null, not checking).
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "latest_job.h"
#include "layout/findings.h"
#include "window_part.h"

class FindingsPanel;
class ImageCatalog;
class LayoutIndex;
class PitDocument;
class QAction;
class QWidget;
class RowFindings;

class LayoutCheckPart : public WindowPart {
    Q_OBJECT
public:
    // `window` is the parent of the totals line and of the question.
    LayoutCheckPart(PitDocument& document, QWidget* window);

    FindingsPanel* Panel() const { return m_panel; }
    // Opens the list of findings (the Tools menu's "Check").
    QAction* ShowFindingsAction() const { return m_showAction; }
    // The findings of the last check; null while there is no table to check
    // or while its check runs.
    std::shared_ptr<const RowFindings> Findings() const { return m_findings; }
    // True while the table is being checked off the window's thread.
    bool CheckRunning() const { return m_job.Pending(); }
    // The index of the table as it is now (null: none yet), which follows
    // every change of its rows: the layout map builds its scene from it.
    std::shared_ptr<const LayoutIndex> Index() const { return m_index; }

    // Checks the table again; runs after every change of the table.
    void Recheck();
    // The images measured by an image check (null: none), compared with the
    // rows from now on; checks again.
    void SetImages(std::shared_ptr<const ImageCatalog> images);
    // A command the list of findings offers for a finding of `code` (a
    // button under the list and its context menu): `run` gets the finding.
    void AddFindingCommand(FindingCode code, const QString& text,
                           std::function<void(const Finding&)> run);
    // With error findings (also of the empty table before any load), asks
    // "The table has errors: ... Save anyway?"; a check still running is
    // done first, on the window's thread, so the question is about the table
    // being saved;
    // true when the save may go on.
    bool ConfirmSaveWithErrors();

    // The findings are about the table in the list, not the text being edited.
    void SetEditing(bool editing) override;

signals:
    // A check of the table as it is now begins; FindingsChanged() follows.
    void CheckStarting();
    // After every check: the findings of the table as it is now (null: none).
    // `checking`: there are none yet because a check of this table runs.
    void FindingsChanged(std::shared_ptr<const RowFindings> findings, bool checking);
    // The rows of a finding chosen in the list of findings.
    void RowsChosen(const std::vector<std::size_t>& rows);

private:
    struct CheckResult {
        std::shared_ptr<const RowFindings> findings;
        // The index the check made of a table that had none (else null).
        std::shared_ptr<LayoutIndex> index;
    };
    // The findings of the table as it is now, from the index kept of it
    // (made first when there is none).
    std::shared_ptr<const RowFindings> CheckNow();
    // The index to change for a change of the table: a copy of its own
    // while a check off the window's thread reads it.
    LayoutIndex& WritableIndex();
    // Findings of the table as it is now (null: none), shown and announced.
    void Show(std::shared_ptr<const RowFindings> findings, bool checking = false);
    void UpdatePanelEnabled();

    PitDocument& m_document;
    QWidget* m_window;
    bool m_editing = false;
    bool m_newTable = false;  // the table was replaced since the last check
    std::shared_ptr<const RowFindings> m_findings;
    // The index of the table as it is now, kept up with every change of its
    // rows, so that a check after an edit reads no row it does not name;
    // null until a check makes one, and after a new table.
    std::shared_ptr<LayoutIndex> m_index;
    std::size_t m_changeFirst = 0;  // the rows being inserted or removed
    std::size_t m_changeCount = 0;
    std::shared_ptr<const ImageCatalog> m_images;
    FindingsPanel* m_panel = nullptr;
    QAction* m_showAction = nullptr;
    LatestJob<CheckResult> m_job;
};
