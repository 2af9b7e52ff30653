// Texts the Qt-free layers keep in their tables (function names, key names), in the user's language where shown.
#pragma once

#include <QString>
#include <string_view>

namespace qm4::ui {

// The table's English text in the user's language, from the Qt-free layers' message catalog; the English text itself
// when the catalog lacks it.
QString ConfigText(std::u16string_view english);
QString ConfigText(std::string_view english);

}  // namespace qm4::ui
