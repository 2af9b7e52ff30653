// Texts the Qt-free layers keep in their tables (function names, key names), in the user's language where shown.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "config/button_functions.h"

namespace qm4::ui {

// The table's English text in the user's language, from the Qt-free layers' message catalog; the English text itself
// when the catalog lacks it.
QString ConfigText(std::u16string_view english);
QString ConfigText(std::string_view english);

// A slot's caption in the user's language, its modifiers ("Ctrl+") and key name translated part by part; none for a
// function the page does not caption.
std::optional<QString> SlotCaption(const ButtonFunction& function);

}  // namespace qm4::ui
