// The user's language for the texts the Qt-free layers show: gettext's catalog "qm4-config", found next to the program.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/button_functions.h"

// QM4_N_(text) marks a text for the catalog where it is defined; the layer that shows it translates it with
// Translate().
#include "config/text_marks.h"

namespace qm4::session {

// The catalog's name.
inline constexpr const char* kTextDomain = "qm4-config";

// Follows the user's locale for messages and characters (not for numbers, which every file and machine output keeps
// in the C form), and binds the catalog folder: <folder of the running program>/../share/locale when it holds the
// catalog, as both an installed program and one in the build tree find it, else the configured install folder.
// Call once, first thing in main(); a Qt program calls it after the application object, which sets the locale itself.
void InitTranslations();

// The text in the user's language, or the English text itself when the catalog lacks it. UTF-8 in and out.
const char* Translate(const char* english);
std::string Translate(const std::string& english);

// The same for the UTF-16 texts of the config layer's tables (button functions, key names).
std::u16string TranslateUtf16(std::u16string_view english);

// The text with each "{name}" replaced by its value, in one pass (a value is never searched again). A translated
// sentence keeps its placeholders, in whatever order its language needs; the code substitutes them, so no translation
// is ever a printf format.
std::string Substitute(std::string_view text,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// What the window shows for the config layer's button texts: the caption of a slot's function, a fixed function's
// menu label and a key's name, each in the user's language (the profile and the mouse keep the English ones).
std::optional<std::u16string> ShownSlotText(const ButtonFunction& function);
std::u16string ShownFunctionLabel(const ButtonFunction& function);
std::u16string ShownKeyName(std::uint16_t vk);

}  // namespace qm4::session
