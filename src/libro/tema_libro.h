#pragma once
// The theme part of the result workbook (xl/theme/theme1.xml).
#include <string_view>

namespace zema {

extern const std::string_view TEMA_LIBRO_XML;

}  // namespace zema
