// How the Windows build turns the path it was given into the one it opens:
// the bytes decoded as the system decodes them, and the \\?\ form for a path
// too long for the plain one.
#ifndef PCTSWAP_PLATFORM_WINDOWS_PATH_H
#define PCTSWAP_PLATFORM_WINDOWS_PATH_H

#include <string>
#include <string_view>

namespace pctswap::platform {

// A full path in the form that CreateFileW opens whatever its length: a
// drive path ("C:\...") or a UNC path ("\\server\share\...") of MAX_PATH
// characters or more gets the \\?\ or \\?\UNC\ prefix, which also turns off
// the system's own rewriting of the path; anything else comes back as it
// is.
std::wstring long_path_form(std::wstring_view full_path);

// The path that the input is opened by: decoded from the ANSI code page as
// CreateFileA decodes it and, when the full path is too long for the plain
// form, made full and put in the long form. A path already in the \\?\ or
// \??\ form, or that the system cannot make full, is left as it is.
std::wstring path_to_open(const char *path);

} // namespace pctswap::platform

#endif
