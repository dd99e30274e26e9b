// SPDX-License-Identifier: GPL-3.0-or-later
// RPM Shift graph driven through its mouse handlers: dots confined between their neighbours,
// the pointer's read-outs, the drag range and the selection shared with the shift maps.

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "app/page_table.h"
#include "graph_mouse.h"
#include "gui_test_support.h"

namespace {

std::string points(const PointList& line) {
    std::string out;
    for (const Point& p : line) out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return out;
}

wxWindow* showPage(int page, const char* graph) {
    testFrame()->notebook()->SetSelection(page);
    settle();
    return findNamed(graph);
}

// The default map: the upshift line at 5000 rpm (x 250), the downshift line at 1000 rpm
// (x 50), dots at TPS 0, 20 .. 100 (y 300, 240 .. 0).
PointList column(int x) {
    return {{x, 300}, {x, 240}, {x, 180}, {x, 120}, {x, 60}, {x, 0}};
}

struct RpmDragCase {
    const char* what;
    std::vector<Point> economyPick;  ///< a press and release on the economy graph first
    Point press;
    std::vector<Point> path;  ///< motions with the button held, then the release
    int line;
    PointList expected;
    const char* rpm;  ///< read-outs ("" when no step moved a dot)
    const char* tps;
};

const RpmDragCase kCases[] = {
    {"middle dot cannot leave its column; the read-out shows the pointer",
     {},
     {250, 180},
     {{300, 170}},
     0,
     {{250, 300}, {250, 240}, {250, 170}, {250, 120}, {250, 60}, {250, 0}},
     "6000",
     "43"},
    {"middle dot stops at its neighbours' heights",
     {},
     {250, 180},
     {{250, 100}, {250, 250}},
     0,
     {{250, 300}, {250, 240}, {250, 240}, {250, 120}, {250, 60}, {250, 0}},
     "5000",
     "16"},
    {"first dot moves left of the second, on the bottom edge",
     {},
     {250, 300},
     {{200, 280}},
     0,
     {{200, 300}, {250, 240}, {250, 180}, {250, 120}, {250, 60}, {250, 0}},
     "4000",
     "6"},
    {"first dot right of the second stays", {}, {250, 300}, {{300, 280}}, 0, column(250), "", ""},
    {"first dot above the second stays", {}, {250, 300}, {{200, 230}}, 0, column(250), "", ""},
    {"last dot moves right of the fifth, on the top edge",
     {},
     {250, 0},
     {{300, 20}},
     0,
     {{250, 300}, {250, 240}, {250, 180}, {250, 120}, {250, 60}, {300, 0}},
     "6000",
     "93"},
    {"last dot left of its neighbour stays", {}, {250, 0}, {{200, 20}}, 0, column(250), "", ""},
    {"last dot below its neighbour stays", {}, {250, 0}, {{300, 80}}, 0, column(250), "", ""},
    {"beyond 10000 rpm the pointer moves nothing",
     {},
     {250, 0},
     {{501, 10}, {548, 10}},
     0,
     column(250),
     "",
     ""},
    {"10000 rpm is the last place a dot goes",
     {},
     {250, 0},
     {{500, 10}},
     0,
     {{250, 300}, {250, 240}, {250, 180}, {250, 120}, {250, 60}, {500, 0}},
     "10000",
     "96"},
    {"downshift line dot",
     {},
     {50, 300},
     {{20, 290}},
     1,
     {{20, 300}, {50, 240}, {50, 180}, {50, 120}, {50, 60}, {50, 0}},
     "400",
     "3"},
    // A press that picks nothing keeps the shift map's selection: line 1, point 2 here ...
    {"shift-map selection drags the same indices",
     {{75, 114}},
     {500, 150},
     {{60, 170}},
     1,
     {{50, 300}, {50, 240}, {50, 170}, {50, 120}, {50, 60}, {50, 0}},
     "1200",
     "43"},
    // ... and lock-up line 14, which the RPM map does not have.
    {"indices the RPM map lacks move nothing",
     {{250, 135}},
     {500, 150},
     {{60, 170}},
     0,
     column(250),
     "",
     ""},
};

TEST(RpmMapGraph, DragRules) {
    gearBoxControllerFrame* frame = restartFrame();
    for (const RpmDragCase& c : kCases) {
        TuningModel& model = frame->session().model();
        installDefaultMaps(model);
        if (!c.economyPick.empty()) {
            wxWindow* economy = showPage(kPageEconomyMap, "ID_PANEL2");
            for (Point at : c.economyPick) dragOnPanel(economy, at, {});
        }
        wxWindow* graph = showPage(kPageRpmShift, "ID_PANEL20");
        setText("ID_TEXTCTRL41", "");
        setText("ID_TEXTCTRL42", "");

        dragOnPanel(graph, c.press, c.path);

        EXPECT_EQ(points(model.rpmMap[c.line]), points(c.expected)) << c.what;
        EXPECT_EQ(points(model.rpmMap[1 - c.line]), points(column(c.line == 0 ? 50 : 250)))
            << c.what << ": the other line stays";
        EXPECT_EQ(text("ID_TEXTCTRL41"), c.rpm) << c.what;
        EXPECT_EQ(text("ID_TEXTCTRL42"), c.tps) << c.what;
    }
}

}  // namespace
