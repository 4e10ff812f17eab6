#pragma once

#include <string>

#include "convert/ExportOptions.h"
#include "platform/gui/DialogSeam.h"

class QWidget;

namespace ui {

// The export options as the dialog shows them.
platform::ExportChoices ChoicesOf(const convert::ExportOptions& options);

// Why the choices cannot be taken, or nothing when they can: a number that the chosen loop
// handling takes and that does not read ("Loops: a number above 0 and at most 1000, such as 2
// or 2.5"). The numbers that it does not take are not looked at.
std::string ProblemOf(const platform::ExportChoices& choices);

// The options that choices without a problem make, from before: the numbers that the chosen
// loop handling does not take keep their earlier values.
convert::ExportOptions OptionsOf(const platform::ExportChoices& choices,
                                 const convert::ExportOptions& before);

// Export Options: shows the dialog over owner with the options kept in the configuration
// folder, and keeps there what the user takes with OK. Throws the platform's errors when they
// cannot be kept.
void ChooseExportOptions(QWidget* owner);

}  // namespace ui
