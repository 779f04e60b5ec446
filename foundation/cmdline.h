// Command-line options of the system's programs: the parsed record
// (CCmdLineInfo), the parser that follows /FU into a command file, and the
// writer of a command file from a record. The option syntax is described in
// cmdparse.h; the texts the system sends are built in cmdcatalogue.h.
//
// Receiver:
//   CCmdLineInfo cmdInfo(GetCommandLineW());
//   if (!cmdInfo.ParseCommandLine()) ...   // /FU named an unreadable file
//   cmdInfo.m_szPrinterName, cmdInfo.m_fRemove, ...
// Sender:
//   CCmdLineInfo info;
//   info.m_fRemove = 1;
//   if (info.WriteCmdFile(printer, port, model))
//     CmdLineWithFile(program, info.m_szOutFile) ...
#pragma once
#include <windows.h>

#include <string>

#include "cmdparse.h"

using CCmdLineFields = cmdparse::CmdLineFieldsT<wchar_t>;

class CCmdLineInfo : public CCmdLineFields {
 public:
  CCmdLineInfo() = default;
  // commandLine (may be null) becomes m_szCmdLine.
  explicit CCmdLineInfo(const wchar_t* commandLine);

  // Parses m_szCmdLine into the fields. When /FU names a command file it is
  // read (a relative name in the current folder first, then in the temporary
  // folder), its options override those of the command line, and it is
  // deleted unless /EF says a Run entry uses it. Then driver, port and model
  // ID are completed from the spooler and the driver's install script.
  // Returns 1, or 0 when the command file cannot be read (the command line's
  // own options stay in effect and nothing is completed).
  int ParseCommandLine();

  // The option at index of m_szCmdLine: returns the argument length (0 for
  // none) or -1 when there is no such option or it is malformed.
  int GetOptionAt(int index, std::wstring& name, std::wstring& argument) const;

  // Stores one option into its field; unknown names are ignored. /FU is the
  // parser's business and ignored here.
  void SetOption(const wchar_t* name, const wchar_t* argument);

  // Fills an empty driver or port name from the printer's spooler record when
  // a printer name is given. Returns 1 when both are known afterwards.
  int CompletePrinterInfo();

  // Fills an empty model ID from the driver setting "ModelID" of the printer's
  // driver. Returns 1 when the model ID is known afterwards.
  int CompleteModelID();

  // Sets printer, port and model ID, then writes every option that is set to
  // a new command file in the temporary folder (m_szTempDir; the file name
  // without folder in m_szOutFile). Returns 1 on success; 0 when a value does
  // not fit or the file cannot be written, and then no file is left behind.
  int WriteCmdFile(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId);

  // Deletes a command file: name itself when it can be opened for reading,
  // else name inside m_szTempDir (the temporary folder when that is empty).
  // Only files named like the ones WriteCmdFile makes (V_S*.tmp) are deleted.
  // Returns 1 when a file was deleted.
  int DeleteCmdFile(const wchar_t* name);
};
