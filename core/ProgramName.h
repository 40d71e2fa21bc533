#pragma once

// The program's name: its window title, its application name and its JACK client's name.
inline constexpr const char* ProgramName = "Morvish pad";
