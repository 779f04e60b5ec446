// Starting another program of the system with a command line or a command file.
//
// The program path is always passed as the application name, separately from
// the command line text: the system then starts exactly that file and never
// searches for a program by cutting an unquoted path at its blanks
// ("C:\Program Files\..." would otherwise try "C:\Program.exe" first). The
// command line text stays exactly as built (cmdcatalogue.h), program path
// included, because the started program reads its options from it.
#pragma once
#include <windows.h>

#include <string>

// Starts program with commandLine. No handles are inherited, default start-up
// information. The thread handle is closed at once; the process handle too,
// unless process is given, which then receives it (the caller closes it).
// Returns true when the process was created.
bool StartCmdProgram(const std::wstring& program, const std::wstring& commandLine, HANDLE* process = nullptr);

// Writes text as a new command file (cmdfile.h), then starts program with
// PROGRAM /FU "FILE". The started program owns the file from then on. Nothing
// is started when the file cannot be written; the file is deleted when the
// start fails. filePath receives the command file's full name on success.
// Returns 1 on success, else 0.
int StartWithCmdFile(const std::wstring& program, const std::wstring& text, std::wstring* filePath = nullptr,
                     HANDLE* process = nullptr);

// Full path of the running program; empty on failure.
std::wstring OwnProgramPath();
