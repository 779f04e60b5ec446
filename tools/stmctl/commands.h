// Subcommands of stmctl; each prints JSON on standard output.
#pragma once
#include <string>

int CmdQuery(int argc, wchar_t** argv);
int CmdDecode(int argc, wchar_t** argv);
int CmdRegDefault(int argc, wchar_t** argv);
int CmdSend(int argc, wchar_t** argv);
int CmdCmdLine(int argc, wchar_t** argv);
int CmdMonitor(int argc, wchar_t** argv);
int CmdLog(int argc, wchar_t** argv);
int CmdTray(int argc, wchar_t** argv);

int Usage();
int Fail(const std::wstring& message);
void PrintJson(const std::string& json);
