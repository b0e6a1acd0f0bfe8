// Whole-file reads and writes as the script files and the lookup database
// need them: a replaced file is never left half written, an appended record
// is whole or absent, and nothing here ever truncates an existing file.
#pragma once

#include <string>
#include <string_view>

namespace mv {

// Each returns 0 on success, else the errno of the failure.

// Reads what is left of an open file (or pipe) into `data`.
int readAll(int fd, std::string& data);

// Reads the whole file into `data`; `opened`, when given, tells whether the
// failure (if any) came after the file was opened.
int readWholeFile(const std::string& path, std::string& data, bool* opened = nullptr);

// Replaces the file (the target of a symbolic link) with `data` through a
// temporary file and a rename, keeping the old file's mode.
int replaceFile(const std::string& path, std::string_view data);

// Appends `data` with one write, creating the file when it is missing; a
// write that falls short is undone.
int appendWhole(const std::string& path, std::string_view data);

// Creates an empty file; EEXIST when it is there already (it stays as it is).
int createEmptyFile(const std::string& path);

}  // namespace mv
