// The window's "Export…" and "Import…": profile files chosen with the standard file dialogs.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "config/mouse_config.h"

class QWidget;

namespace qm4::app {

// Asks where to save and writes the profile of config there. A file that cannot be written is said in a message box.
void ExportProfileFile(QWidget* parent, const MouseConfig& config);

// Asks for a profile and reads it onto a copy of base. A file that cannot be read, that is larger than a profile may
// be, or that the profile rules refuse, is said in one message box that names the key or the size; then nothing is
// returned and nothing changes. The profile's carried bytes replace base's only when they differ and the user says
// so in a second question, whose default keeps base's. Throws nothing.
std::optional<MouseConfig> ImportProfileFile(QWidget* parent, const MouseConfig& base);

// Stands in for the file dialogs (tests): answers with a path, or an empty string for a cancelled dialog. An empty
// function brings the dialogs back.
using ProfileFileChooser = std::function<QString(bool save)>;
void SetProfileFileChooser(ProfileFileChooser chooser);

}  // namespace qm4::app
