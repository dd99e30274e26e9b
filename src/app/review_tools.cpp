// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/review_tools.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/calibration_session.h"
#include "app/main_frame.h"
#include "app/page_table.h"
#include "pages/pwm_layout.h"

namespace {

// Produces two outputs from the live window: PNG shots of its pages, and a file of JSON lines with
// one object per window. Both let the window settle first, so that layout and painting have caught
// up. A shot is copied from the window into a bitmap, encoded in memory and then written; the dump
// gathers all its lines in memory and writes them in one go. Both change the frame while they
// work, by selecting pages or switching a PWM page's layout, so they belong on the GUI thread.
// renderPages and dumpWidgets return an empty string on success and the reason otherwise.
std::string jsonString(const wxString& text) {
    std::string out = "\"";
    for (char c : text.ToStdString(wxConvUTF8)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The value a user sees in a control: text, selection, tick or gauge position.
wxString valueOf(wxWindow* w) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) return t->GetValue();
    if (auto* c = dynamic_cast<wxChoice*>(w)) return c->GetStringSelection();
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) return c->GetValue() ? "1" : "0";
    if (auto* r = dynamic_cast<wxRadioButton*>(w)) return r->GetValue() ? "1" : "0";
    if (auto* g = dynamic_cast<wxGauge*>(w)) return wxString::Format("%d", g->GetValue());
    if (auto* s = dynamic_cast<wxSlider*>(w)) return wxString::Format("%d", s->GetValue());
    if (auto* bar = dynamic_cast<wxStatusBar*>(w)) {
        wxString text;
        for (int i = 0; i < bar->GetFieldsCount(); ++i) {
            // Empty fields leave no stray separator: "Ready", "" and "Port" give "Ready | Port".
            if (bar->GetStatusText(i).empty()) continue;
            if (!text.empty()) text += " | ";
            text += bar->GetStatusText(i);
        }
        return text;
    }
    // Other classes have no value here; what they show, if anything, is in the label field.
    return wxString();
}

// One JSON line for `w`; `parentName` is what the line gives as its parent.
void dumpRow(std::ostream& out, wxWindow* w, const std::map<wxWindow*, wxString>& tips,
             const wxString& parentName) {
    const wxPoint pos = w->GetPosition();
    const wxSize size = w->GetSize();
    const wxFont font = w->GetFont();
    // Tips come from the collected map and not from the window, because switching tips off unsets
    // them on the windows themselves.
    auto tip = tips.find(w);
    // The shown and enabled fields are the window's own flags: a control on a hidden page can
    // still read as shown.
    out << "{\"name\":" << jsonString(w->GetName())
        << ",\"class\":" << jsonString(w->GetClassInfo()->GetClassName())
        << ",\"label\":" << jsonString(w->GetLabel()) << ",\"value\":" << jsonString(valueOf(w))
        << ",\"x\":" << pos.x << ",\"y\":" << pos.y << ",\"width\":" << size.x
        << ",\"height\":" << size.y << ",\"bestWidth\":" << w->GetBestSize().x
        << ",\"bestHeight\":" << w->GetBestSize().y
        << ",\"shown\":" << (w->IsShown() ? "true" : "false")
        << ",\"enabled\":" << (w->IsThisEnabled() ? "true" : "false")
        << ",\"parent\":" << jsonString(parentName) << ",\"fontSize\":" << font.GetPointSize()
        << ",\"bold\":" << (font.GetWeight() >= wxFONTWEIGHT_BOLD ? "true" : "false")
        << ",\"italic\":" << (font.GetStyle() == wxFONTSTYLE_ITALIC ? "true" : "false")
        << ",\"tooltip\":" << jsonString(tip != tips.end() ? tip->second : wxString()) << "}\n";
}

// Goes depth first and writes a window before its children, so a parent's line precedes the lines
// that name it.
void dumpWindow(std::ostream& out, wxWindow* w, const std::map<wxWindow*, wxString>& tips) {
    wxWindow* parent = w->GetParent();
    dumpRow(out, w, tips, parent ? parent->GetName() : wxString());
    for (wxWindow* child : w->GetChildren()) dumpWindow(out, child, tips);
}

// Null when the frame has no window of that name or it is not a notebook; callers then leave out
// the channel pages.
wxNotebook* pwmChannelBook(wxWindow* frame) {
    return dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("ID_NOTEBOOK2", frame));
}

// Runs `use` with PWM channel `channel`'s page in the line-pressure layout, then puts the page
// back as the solenoid table has it.
template <class F>
void withLinePressureLayout(gearBoxControllerFrame* frame, int channel, F use) {
    wxWindow* pwm = frame->notebook()->GetPage(kPagePwm);
    applyPwmPageState(pwm, channel, {pwmCaptionLinePressure, PwmLayout::LinePressure});
    // The layout is in place only during this call, so the callback must do all its reading or
    // capturing before it returns.
    use();
    applyPwmPageState(pwm, channel, frame->session().solenoidTable().pwmPage(channel));
}

// The line-pressure layout of every PWM channel page: the page's own controls again, under the
// parent name "PAGE line-pressure", so a layout check sees that layout as a page of its own.
void dumpLinePressureLayouts(std::ostream& out, gearBoxControllerFrame* frame) {
    wxNotebook* channels = pwmChannelBook(frame);
    if (!channels) return;
    for (size_t c = 0; c < channels->GetPageCount(); ++c) {
        wxWindow* page = channels->GetPage(c);
        // Page 0 holds channel 6, so page index 2 is channel 8.
        withLinePressureLayout(frame, static_cast<int>(c) + 6, [&] {
            // Direct children only: a control nested deeper has just the line dumpWindow gave it.
            for (wxWindow* child : page->GetChildren()) {
                dumpRow(out, child, frame->toolTips(), page->GetName() + " line-pressure");
            }
        });
    }
}

// Writes `bytes` to `path`; empty on success, otherwise the reason.
std::string writeFile(const wxString& path, const std::string& bytes) {
    const std::string name = path.utf8_string();
    // Binary mode, since text mode on Windows would expand each newline byte and damage a PNG.
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return "cannot write " + name + ": " + std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Kept now because fclose may overwrite errno.
    const int writeError = errno;
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here although
    // fwrite succeeded. The file is closed in either case, and the message uses the error of the
    // step that failed first.
    if (std::fclose(file) != 0 || !written) {
        return "cannot write " + name + ": " + std::strerror(written ? errno : writeError);
    }
    return {};
}

// The frame's page area with the status bar under it, as PNG bytes.
std::string capture(wxFrame* frame) {
    settleWindow(frame);
    const wxSize page = frame->GetClientSize();
    wxStatusBar* bar = frame->GetStatusBar();
    const wxSize barSize = bar ? bar->GetClientSize() : wxSize(0, 0);
    // 24 bits: GDI leaves the alpha byte of a 32-bit bitmap at 0, and the PNG would be clear.
    wxBitmap bitmap(page.x, page.y + barSize.y, 24);
    wxMemoryDC memory(bitmap);
    wxClientDC pageDc(frame);
    // The page goes at the top and the bar directly below it: an 800 by 600 page with a bar 24
    // high fills an 800 by 624 bitmap.
    memory.Blit(0, 0, page.x, page.y, &pageDc, 0, 0);
    if (bar) {
        wxClientDC barDc(bar);
        memory.Blit(0, page.y, barSize.x, barSize.y, &barDc, 0, 0);
    }
    // The bitmap must be released from the memory DC before it is converted to an image.
    memory.SelectObject(wxNullBitmap);
    wxMemoryOutputStream png;
    if (!bitmap.ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG)) return {};
    std::string bytes(png.GetLength(), '\0');
    png.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

std::string savePage(wxFrame* frame, const wxString& path) {
    const std::string png = capture(frame);
    // No bytes means the encoding failed, so the target file is not touched.
    if (png.empty()) return "cannot encode " + path.utf8_string();
    return writeFile(path, png);
}

}  // namespace

// One pass is not enough, because handling an event can queue further layout and paints. Ten
// rounds with a 20 ms pause take at least 200 ms per call.
void settleWindow(wxWindow* window) {
    for (int i = 0; i < 10; ++i) {
        window->Refresh();
        window->Update();
        // With true, a call made while another yield is in progress returns quietly instead of
        // raising an error.
        wxTheApp->Yield(true);
        wxMilliSleep(20);
    }
}

// The first failure ends both loops through their conditions, and its text is what the caller
// gets.
std::string renderPages(gearBoxControllerFrame* frame, const wxString& dir) {
    std::error_code error;
    const std::filesystem::path folder(dir.utf8_string());
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return "cannot create the folder " + folder.string() + ": " + error.message();
    }
    wxNotebook* notebook = frame->notebook();
    std::string failure;
    for (int i = 0; i < kNotebookPageCount && failure.empty(); ++i) {
        notebook->SetSelection(i);
        // The index is padded to two digits so that the files sort in page order, as in "03-"
        // before "10-".
        const wxString base = wxString::Format("%s/%02d-%s", dir, i, kNotebookPages[i].fileStem);
        failure = savePage(frame, base + ".png");
        if (i != kPagePwm) continue;
        wxNotebook* channels = pwmChannelBook(frame);
        if (!channels) continue;
        for (size_t c = 0; c < channels->GetPageCount() && failure.empty(); ++c) {
            channels->SetSelection(c);
            // Channel shots add to the page's own name, so page index 0 of the channels ends in
            // "-channel-6.png".
            failure = savePage(frame, wxString::Format("%s-channel-%zu.png", base, c + 6));
        }
        // Channel 6 once more in the line-pressure layout.
        channels->SetSelection(0);
        if (failure.empty()) {
            withLinePressureLayout(frame, 6, [&] {
                failure = savePage(frame, base + "-channel-6-line-pressure.png");
            });
        }
    }
    // Reached after a failure too, so the frame ends on its first page either way.
    notebook->SetSelection(0);
    return failure;
}

// The whole tree is written first, with the PWM pages as they stand, and the line-pressure rows
// follow. Nothing is written to disk until all rows are ready.
std::string dumpWidgets(gearBoxControllerFrame* frame, const wxString& file) {
    settleWindow(frame);
    std::ostringstream out;
    dumpWindow(out, frame, frame->toolTips());
    dumpLinePressureLayouts(out, frame);
    return writeFile(file, out.str());
}
