#pragma once
// Shared harness of the GUI tests: one wx application under Xvfb, frames built on demand.

#include <wx/window.h>

#include <string>

#include "app/main_frame.h"

/** The frame of the running test, built with default options if none exists yet. */
gearBoxControllerFrame* testFrame();
/** Destroys the current frame (if any) and builds a new one, as a fresh start would. */
gearBoxControllerFrame* restartFrame(const FrameOptions& options = {});
/** The window named `name` in the current frame, or nullptr. */
wxWindow* findNamed(const char* name);
/** Lets pending events and paints run. */
void settle();
/** The test's own working directory (empty at the start of the run). */
std::string workingDirectory();
