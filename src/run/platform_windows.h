// What the Windows platform layer does to a name before Windows sees it,
// beyond the interface of platform.h, for the tests of that layer.
#ifndef VOLD_KRT_RUN_PLATFORM_WINDOWS_H_
#define VOLD_KRT_RUN_PLATFORM_WINDOWS_H_

#include <string>

namespace vold::platform {

// `name` (UTF-8) in the form the wide functions are given it, in UTF-8:
// the name as it is, or, where its full path is too long for the plain
// form, that full path in the \\?\ form (\\?\UNC\ for a share). A name
// already in a \\?\ or \\.\ form stays as it is.
std::string SystemFormOf(const std::string& name);

}  // namespace vold::platform

#endif  // VOLD_KRT_RUN_PLATFORM_WINDOWS_H_
