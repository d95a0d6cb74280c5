// version.h — the release every executable reports with --version, and the package carries.
#pragma once

// CMakeLists.txt reads the number from this line for the project and its Debian package.
inline constexpr char showVersion[] = "1.0.0";
