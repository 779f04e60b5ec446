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
int CmdView(int argc, wchar_t** argv);
int CmdSpoolJob(int argc, wchar_t** argv);
int CmdUrl(int argc, wchar_t** argv);
int CmdPackage(int argc, wchar_t** argv);
int CmdPrefs(int argc, wchar_t** argv);
int CmdDocProps(int argc, wchar_t** argv);
int CmdEntryIcon(int argc, wchar_t** argv);
int CmdIconInstall(int argc, wchar_t** argv);
int CmdGenuine(int argc, wchar_t** argv);

int Usage();
int Fail(const std::wstring& message);
void PrintJson(const std::string& json);
// The decimal number after option argv[i] (i moves onto it), within
// [low, high]; false when it is missing, not a number or out of range.
bool ReadNumberOption(int argc, wchar_t** argv, int& i, long low, long high, long& value);
