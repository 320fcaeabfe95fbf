// Windows alone: textdump's byte strings speak to Windows through its Unicode calls. A
// path is bytes in the system's code page, as a script written on that system holds them
// (code page 932 on a Japanese one), and goes to the Unicode call in its UTF-16 form, made
// absolute with the \\?\ prefix when it is as long as MAX_PATH or longer. The console is
// written in UTF-16 when it is a console; output sent to a file or a pipe keeps its bytes.
#pragma once

#if defined(_WIN32)

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The program's arguments after its name, from the Unicode command line: each in the
// system's code page where that holds every character of it (the bytes a script would
// give), or else in UTF-8, remembered so that widePathOf opens it by its own characters.
std::vector<std::string> programArguments();
// The UTF-16 form of a path for the Unicode file calls; empty when memory runs out.
std::wstring widePathOf(const std::string& path);
// Writes bytes to stream through the Unicode console call when the stream is a console;
// false when it is not one, and the caller writes the bytes as they stand. *written tells
// whether the console took them.
bool writeToConsole(std::FILE* stream, std::string_view bytes, bool* written);

#endif
