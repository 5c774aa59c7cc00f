#pragma once
// The interval of the periodic autosave of unsaved documents.

namespace folvex_ui {

// Replaces the minute between autosaves for the whole process (a test seam of the program).
void set_autosave_interval_for_tests(double seconds);

}  // namespace folvex_ui
