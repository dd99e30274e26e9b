#include "app/review_tools.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include <fstream>

#include "app/main_frame.h"
#include "app/page_table.h"

namespace {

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
    return wxString();
}

void dumpWindow(std::ofstream& out, wxWindow* w, const std::map<wxWindow*, wxString>& tips) {
    const wxPoint pos = w->GetPosition();
    const wxSize size = w->GetSize();
    const wxFont font = w->GetFont();
    wxWindow* parent = w->GetParent();
    auto tip = tips.find(w);
    out << "{\"name\":" << jsonString(w->GetName())
        << ",\"class\":" << jsonString(w->GetClassInfo()->GetClassName())
        << ",\"label\":" << jsonString(w->GetLabel()) << ",\"value\":" << jsonString(valueOf(w))
        << ",\"x\":" << pos.x << ",\"y\":" << pos.y << ",\"width\":" << size.x
        << ",\"height\":" << size.y << ",\"bestWidth\":" << w->GetBestSize().x
        << ",\"bestHeight\":" << w->GetBestSize().y
        << ",\"shown\":" << (w->IsShown() ? "true" : "false")
        << ",\"enabled\":" << (w->IsThisEnabled() ? "true" : "false")
        << ",\"parent\":" << jsonString(parent ? parent->GetName() : wxString())
        << ",\"fontSize\":" << font.GetPointSize()
        << ",\"bold\":" << (font.GetWeight() >= wxFONTWEIGHT_BOLD ? "true" : "false")
        << ",\"italic\":" << (font.GetStyle() == wxFONTSTYLE_ITALIC ? "true" : "false")
        << ",\"tooltip\":" << jsonString(tip != tips.end() ? tip->second : wxString()) << "}\n";
    for (wxWindow* child : w->GetChildren()) dumpWindow(out, child, tips);
}

bool capture(wxWindow* window, const wxString& path) {
    settleWindow(window);
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC screen(window);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG);
}

}  // namespace

void settleWindow(wxWindow* window) {
    for (int i = 0; i < 10; ++i) {
        window->Refresh();
        window->Update();
        wxTheApp->Yield(true);
        wxMilliSleep(20);
    }
}

bool renderPages(gearBoxControllerFrame* frame, const wxString& dir) {
    if (!wxFileName::DirExists(dir) && !wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    wxNotebook* notebook = frame->notebook();
    bool ok = true;
    for (int i = 0; i < kNotebookPageCount; ++i) {
        notebook->SetSelection(i);
        const wxString base = wxString::Format("%s/%02d-%s", dir, i, kNotebookPages[i].fileStem);
        ok = capture(frame, base + ".png") && ok;
        if (i != kPagePwm) continue;
        auto* channels =
            dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("ID_NOTEBOOK2", frame));
        if (!channels) continue;
        for (size_t c = 0; c < channels->GetPageCount(); ++c) {
            channels->SetSelection(c);
            ok = capture(frame, wxString::Format("%s-channel-%zu.png", base, c + 6)) && ok;
        }
        channels->SetSelection(0);
    }
    notebook->SetSelection(0);
    return ok;
}

bool dumpWidgets(gearBoxControllerFrame* frame, const wxString& file) {
    std::ofstream out(file.ToStdString(), std::ios::trunc);
    if (!out) return false;
    settleWindow(frame);
    dumpWindow(out, frame, frame->toolTips());
    return static_cast<bool>(out);
}
