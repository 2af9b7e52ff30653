// A QString's characters as the std::u16string_view that the tool's plain C++ helpers take, without a copy.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace qm4::ui {

// Valid while the string lives and is not changed.
inline std::u16string_view Utf16View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace qm4::ui
