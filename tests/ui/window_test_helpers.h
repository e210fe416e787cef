// Helpers of the window tests: scripted file choices, answers to message
// boxes and popup menus, and PIT files written by our fixtures.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/pit_file.h"
#include "file_chooser.h"
#include "main_dialog.h"

// File dialogs answered from queues; an empty queue answers Cancel.
class ScriptedChooser : public FileChooser {
public:
    struct Answers {
        std::deque<QString> open, save, workbook;
        std::deque<QString> member;        // a package's .pit member
        std::deque<QStringList> sources;   // the sources of "Check images..."
        QStringList members_offered;       // what the last member choice offered
    };
    explicit ScriptedChooser(std::shared_ptr<Answers> answers) : m_answers(std::move(answers)) {}
    QString OpenPitFile(QWidget*, const QString&) override { return Next(m_answers->open); }
    QString SavePitFile(QWidget*, const QString&) override { return Next(m_answers->save); }
    QString SaveWorkbookFile(QWidget*) override { return Next(m_answers->workbook); }
    QString ChoosePackageMember(QWidget*, const QString&, const QStringList& members) override {
        m_answers->members_offered = members;
        return Next(m_answers->member);
    }
    QStringList ChooseImageSources(QWidget*, const QString&) override {
        if (m_answers->sources.empty()) return {};
        QStringList answer = m_answers->sources.front();
        m_answers->sources.pop_front();
        return answer;
    }

private:
    static QString Next(std::deque<QString>& queue) {
        if (queue.empty()) return {};
        QString answer = queue.front();
        queue.pop_front();
        return answer;
    }
    std::shared_ptr<Answers> m_answers;
};

// What a message box showed before the test answered it.
struct SeenBox {
    int count = 0;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList texts;  // of every box, in turn
};

// Answers every message box that opens while it lives with `answer` (or the
// box's escape button when the box lacks it), recording the last one seen and
// the texts of all.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : m_answers{answer} {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    // Answers the boxes in turn; the last answer stays for any box after them.
    explicit BoxAnswerer(std::initializer_list<QMessageBox::StandardButton> answers)
        : m_answers(answers) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    const SeenBox& Seen() const { return m_seen; }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        const QMessageBox::StandardButton answer =
            m_answers[std::min<std::size_t>(m_seen.count, m_answers.size() - 1)];
        ++m_seen.count;
        m_seen.texts << box->text();
        m_seen.caption = box->windowTitle();
        m_seen.text = box->text();
        m_seen.icon = box->icon();
        m_seen.buttons = box->standardButtons();
        QAbstractButton* button = box->button(answer);
        if (button == nullptr) button = box->escapeButton();
        if (button != nullptr)
            button->click();
        else
            box->reject();
    }
    std::vector<QMessageBox::StandardButton> m_answers;
    SeenBox m_seen;
    QTimer m_timer;
};

// What a popup menu showed; the test picks one of its items (or none).
struct SeenMenu {
    int count = 0;
    QString title;
    QStringList items;
};

class MenuAnswerer {
public:
    explicit MenuAnswerer(QString choice) : m_choice(std::move(choice)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    const SeenMenu& Seen() const { return m_seen; }

private:
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return;
        ++m_seen.count;
        m_seen.title = menu->title();
        m_seen.items.clear();
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            m_seen.items << action->text();
            if (action->text() == m_choice) pick = action;
        }
        if (pick == nullptr) {
            menu->close();
            return;
        }
        menu->setActiveAction(pick);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    }
    QString m_choice;
    SeenMenu m_seen;
    QTimer m_timer;
};

// A button's caption as shown: its text without the mnemonic marks ("&Load"
// shows "Load", "&&" shows "&").
inline QString ShownText(const QAbstractButton* button) {
    QString shown;
    const QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

inline std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Writes a PIT file of `header` and `items` (count as given).
inline void WritePit(const QString& path, const PitHdr& header, const std::vector<PitItem>& items) {
    QFile::remove(path);
    const FileResult written = WritePitFile(Bytes(path), WriteMode::Create, header, items);
    if (!written) qFatal("cannot write %s: %s", qPrintable(path), written.reason.c_str());
}

inline void WritePit(const QString& path, const PitTable& table) {
    WritePit(path, table.Header(), table.Rows());
}

// A window on a settings file of its own in a scratch folder, its file
// dialogs answered from `answers`. Suites derive their Window from it.
struct ScratchWindow {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedChooser::Answers> answers =
        std::make_shared<ScriptedChooser::Answers>();
    std::unique_ptr<Cvarn_pit_viewerDlg> dialog = std::make_unique<Cvarn_pit_viewerDlg>(
        Bytes(dir.filePath("varn_pit_viewer.ini")), std::make_unique<ScriptedChooser>(answers));

    QString File(const QString& name) const { return dir.filePath(name); }
};
