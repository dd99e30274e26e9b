// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one main window: the notebook of eleven pages built from the page layouts, the menus,
// the status bar and the timers, and the parts that do the window's jobs, wired together.

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "app/tool_tips.h"
#include "graphs/graph_edit_state.h"
#include "model/notifier.h"
#include "pages/link_access.h"
#include "pages/page.h"

class wxNotebook;
class wxPanel;
class wxStatusBar;
class wxBookCtrlEvent;
class wxCloseEvent;
class BackupController;
class CalibrationSession;
class Comparison;
class EditHistoryController;
class GraphPage;
class LinkRunner;
class LiveSession;
class MessageLog;
class MainSetupPage;
class PageShortcuts;
class PortPicker;
class ReplayController;
struct GraphPageLink;
struct NotebookPage;

/** The window's messages: those that need no answer go to the message log and the status bar,
 *  text the user asked for opens in a box. Tests swap in a RecordingNotifier. */
class WindowNotifier : public Notifier {
public:
    explicit WindowNotifier(MessageLog& log) : m_log(log) {}
    void showMessage(const std::string& text, const std::string& caption) override;
    void showRequested(const std::string& text, const std::string& caption) override;

private:
    MessageLog& m_log;
};

struct FrameOptions {
    /** Port name put into the port field at start-up and offered first by the port
     *  drop-down (demo mode's simulator), if any. Connecting then remembers no port. */
    std::string portOverride;
};

/** Loads a page's layout into `notebook`. A layout that does not load is a broken build: the
 *  program stops with a message naming the page rather than show an empty page. */
wxPanel* loadPageLayout(wxWindow* notebook, const NotebookPage& page);

class gearBoxControllerFrame : public wxFrame {
public:
    gearBoxControllerFrame(wxWindow* parent, wxWindowID id, const FrameOptions& options = {});
    ~gearBoxControllerFrame() override;

    // The parts that do the window's jobs.
    LinkRunner& runner() { return *m_runner; }
    CalibrationSession& session() { return *m_session; }
    EditHistoryController& history() { return *m_history; }
    BackupController& backups() { return *m_backups; }
    LiveSession& live() { return *m_live; }
    ReplayController& replay() { return *m_replay; }
    Comparison& comparison() { return *m_comparison; }
    PageShortcuts& shortcuts() { return *m_shortcuts; }

    Notifier& notifier() { return *m_notifier; }
    /** The session's outcomes and warnings (View / "Messages"). */
    MessageLog& messages() { return *m_messages; }
    /** Replaces where messages go (tests record them instead of showing boxes). */
    void setNotifier(Notifier* notifier) {
        m_notifier = notifier ? notifier : m_windowNotifier.get();
    }
    wxNotebook* notebook() const { return m_notebook; }
    wxStatusBar* statusBar() const { return m_statusBar; }
    /** The pages in tab order. */
    const PageList& pages() const { return m_pages; }
    /** Notebook page `index` as its page class. */
    template <class T>
    T& page(int index) {
        return dynamic_cast<T&>(*m_pages.at(index));
    }
    MainSetupPage& mainSetup() { return *m_mainSetup; }
    GraphPage& graph() { return *m_graph; }
    PortPicker& portPicker();
    bool frameReady() const { return m_frameReady; }
    /** Every tool tip the layouts give, whether tips are switched on or not. */
    const LayoutToolTips& toolTips() const { return m_toolTips.layout(); }

    // Handlers, public so tests can drive them as menu commands would.
    void onQuit();
    /** Quits without asking (the review modes, or after the question was answered). */
    void quitWithoutAsking();
    void connectToController();
    void disconnect();
    void onEnableTips(bool enable);
    void onWebsite();
    void onDisclaimer();
    /** Support / About: the version and the licence. */
    void onAbout();
    /** The notebook's page-change routine for the page shown; a load and an open run it too. */
    void onPageChanged();

private:
    void buildPages(const FrameOptions& options);
    void buildParts();
    void buildMenus();
    void buildStatusBar();
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;
    void buildCancelControl();
    void holdMenuCommandsDuringOperations();
    void closeAfterOperation(wxCloseEvent& event);
    void bindEvents();
    /** What the pages and parts get for their controller operations. */
    LinkAccess linkAccess();
    GraphPageLink graphPageLink();
    /** Where messages go at the moment of asking (tests replace the notifier). */
    std::function<Notifier&()> notifierRef();
    void onNotebookPageChanged(wxBookCtrlEvent& event);

    std::unique_ptr<MessageLog> m_messages;
    std::unique_ptr<WindowNotifier> m_windowNotifier;
    Notifier* m_notifier = nullptr;
    /** Selection and drag state shared by every graph panel, as the graphs share one pick. */
    GraphEditState m_graphEdit;
    ToolTips m_toolTips;
    // Declared first of the parts so that it goes last: its worker stops any operation still
    // running before the thread ends.
    std::unique_ptr<LinkRunner> m_runner;
    std::unique_ptr<CalibrationSession> m_session;

    wxNotebook* m_notebook = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    PageList m_pages;
    MainSetupPage* m_mainSetup = nullptr;
    GraphPage* m_graph = nullptr;
    wxTimer liveTimer;

    std::unique_ptr<EditHistoryController> m_history;
    std::unique_ptr<BackupController> m_backups;
    std::unique_ptr<LiveSession> m_live;
    std::unique_ptr<ReplayController> m_replay;
    std::unique_ptr<Comparison> m_comparison;
    std::unique_ptr<PageShortcuts> m_shortcuts;
    bool m_frameReady = false;
    bool m_closePending = false;
};
