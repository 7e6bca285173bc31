#pragma once
// The file-open dialog of the application: open mode, no default extension,
// no initial name, no read-only check box. Confirming a file makes its folder
// the current working directory, where the steps look for and write files.

#include <QStringList>

#include <optional>
#include <vector>

#include "dialog/process.h"

class QWidget;

namespace quarvis::shell {

// Qt name filters for the filter list: each shows its name as it is and
// matches its own patterns, which need not be the ones in the name.
QStringList QtNameFilters(const std::vector<dialog::FileFilter>& filters);

std::optional<dialog::ChosenFile> RunOpenFileDialog(QWidget* parent, const std::vector<dialog::FileFilter>& filters);

// The object name of the dialog while it runs, for tests that answer it.
inline constexpr const char* kOpenFileDialogName = "openFileDialog";

}  // namespace quarvis::shell
