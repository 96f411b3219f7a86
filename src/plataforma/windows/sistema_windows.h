#pragma once
// What the Windows implementations of the platform folder share: UTF-8 <-> UTF-16
// at the system boundary and Windows error codes as errno values.
#include <windows.h>

#include <string>
#include <string_view>

namespace zema::windows {

std::wstring a_utf16(std::string_view texto);
std::string a_utf8(std::wstring_view texto);

// The errno value closest to a GetLastError() code (EIO when none fits).
int errno_de(DWORD error);

}  // namespace zema::windows
