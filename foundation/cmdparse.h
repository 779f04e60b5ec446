// Option syntax shared by every program of the system, without Windows
// headers so that the same code builds into the programs and into the fuzz
// target.
//
// An option is "/" NAME [LENGTH] ["ARGUMENT"]:
//   /P "Printer"         argument between the next two double quotes
//   /P7 "Pr"int/"        explicit length: exactly 7 characters after the quote,
//                        which may hold quotes, slashes and line feeds
//   /R/I  or  /R /I      flags need no separator
// A slash starts an option only outside double quotes. Names hold at most 79
// characters (longer ones are cut), arguments at most 259 (longer ones make the
// option malformed, which ends the parse).
//
// Everything is a template over the character type: the programs use wchar_t
// (16-bit on Windows), the fuzz target char16_t.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cmdparse {

// Name and argument buffers of the original design hold 260 characters.
constexpr size_t kMaxNameChars = 79;
constexpr size_t kMaxArgumentChars = 259;

// Walks the options of one text in order. The text ends at its first NUL.
//
// The result of the k-th Next() equals GetOptionAt(text, k): the cursor only
// remembers where the walk stopped, so a whole parse is linear in the text.
template <class Ch>
class CmdOptionCursorT {
 public:
  using String = std::basic_string<Ch>;
  using View = std::basic_string_view<Ch>;

  explicit CmdOptionCursorT(View text);

  // The next option: its name (cut to 79 characters) and argument. Returns
  // the argument length (0 for none), or -1 when there is no further option or
  // the option is malformed; on -1 both outputs are empty and the cursor stays
  // at the end.
  int Next(String& name, String& argument);
  // Steps over the next option without looking at its argument. False at the
  // end of the text.
  bool Skip();

 private:
  struct Option {
    size_t slash = 0;    // position of the "/"
    size_t nameEnd = 0;  // first position after the name
    size_t last = 0;     // last position before the argument's opening quote
    uint32_t length = 0; // explicit length, 0 for none
  };
  bool FindNext(Option& option);
  int Extract(const Option& option, String& name, String& argument) const;

  View m_text;
  size_t m_pos = 0;
  bool m_outsideQuotes = true;
  uint32_t m_lastLength = 0;  // quote tracking pauses after an explicit length
  bool m_done = false;
};

// The tokenizer by index: the option at position index (0-based) of text.
// Returns the argument length (0 for none) or -1 when there is no option with
// that index or that option is malformed (outputs empty).
template <class Ch>
int GetOptionAt(std::basic_string_view<Ch> text, int index, std::basic_string<Ch>& name,
                std::basic_string<Ch>& argument);

// The option set of one command line. Strings are empty and numbers 0 when the
// option is absent. Field names are the ones the tray agent's log prints.
template <class Ch>
struct CmdLineFieldsT {
  using String = std::basic_string<Ch>;
  String m_szCmdLine;      // the text being parsed (command line, then command file)
  String m_szTempDir;      // temporary folder, when a relative name had to be resolved
  int32_t m_fRemove = 0;   // /R: close the printer's tray agent, start none
  int32_t m_fS = 0;        // /S
  int32_t m_fE = 0;        // /E: preferences instead of the status window
  int32_t m_fC = 0;        // /C
  int32_t m_fU = 0;        // /U
  String m_szPrinterName;  // /P
  String m_szDriverName;   // /D
  String m_szPortName;     // /O
  String m_szModelID;      // /M
  String m_szCmdFile;      // /FU: command file to read the options from
  String m_szOutFile;      // command file written by WriteCmdFile (inside m_szTempDir)
  String m_szJob;          // /J
  String m_szVem;          // /VEM
  int32_t m_fIconInstall = 0;  // /I: tray agent started by printer installation
  int32_t m_IconFrom = 0;      // /EF: 1 "HKCU", 2 "HKLM"; the command file backs a Run entry
  int32_t m_fSpool = 0;        // /SPL
  int32_t m_hWndCaller = 0;    // /HWND: sender's window, decimal
  int32_t m_fDP = 0;           // /DP
  int32_t m_fA = 0;            // /A: ink order request
  String m_szT;                // /T: ink order trigger
  String m_szL;                // /L: ink order cartridge list
  String m_szN;                // /N: ink order number list
  String m_szIC;               // /IC: ink order code list
  String m_szCN;               // /CN
  int32_t m_fAsmrt = 0;        // /ASMRT: ink order request of the same-driver order
  String m_szTC;               // /TC
  int32_t m_fPpop = 0;         // /PPOP: ink monitor pop-up
  String m_szX;                // /X
  String m_szPS;               // /PS
  int32_t m_fBsr = 0;          // /BSR
  String m_szRP;               // /RP
  int32_t m_fTD = 0;           // /TD: entry icon dialog
};

enum class CmdOptionKind { kString, kFlag, kIconFrom, kHwnd };

// One option of the record: its name and the field that receives it.
template <class Ch>
struct CmdOptionDefT {
  const char* name;
  CmdOptionKind kind;
  std::basic_string<Ch> CmdLineFieldsT<Ch>::*text;  // kString
  int32_t CmdLineFieldsT<Ch>::*number;              // every other kind
};

constexpr size_t kOptionCount = 30;

// Every option the record stores, in the order names are matched.
template <class Ch>
const std::array<CmdOptionDefT<Ch>, kOptionCount>& CmdOptionTable();

// The option of that name (ASCII letters compared without regard to case), or
// null. "FU" is not in the table: the parser handles it.
template <class Ch>
const CmdOptionDefT<Ch>* FindCmdOption(std::basic_string_view<Ch> name);

// Stores one option into its field. Returns false for names that match no option.
template <class Ch>
bool SetOption(CmdLineFieldsT<Ch>& fields, std::basic_string_view<Ch> name, std::basic_string_view<Ch> argument);

// Applies every option of text in order until the end or a malformed option.
// With followCmdFile, /FU stores its argument in m_szCmdFile and the result
// says whether it was present; otherwise /FU is ignored.
template <class Ch>
bool ApplyOptions(CmdLineFieldsT<Ch>& fields, std::basic_string_view<Ch> text, bool followCmdFile);

// A command file line (line feed included) holds at most this many characters.
constexpr size_t kMaxCmdFileLineChars = 275;

// The command file text of a record: one line per option that is set, each
// ending in a line feed, in the order P D O M J S R E U C VEM I HWND SPL DP A
// T L N IC CN ASMRT TC PPOP X PS BSR RP TD. Strings are written as /P "text";
// a string holding a double quote or a line feed is written in the length
// form /P7 "text" so that it reads back unchanged. Returns false (out empty)
// when a string exceeds 259 characters (the reader could not take it) or a
// line exceeds 275.
template <class Ch>
bool BuildCmdFileText(const CmdLineFieldsT<Ch>& fields, std::basic_string<Ch>& out);

// Decimal conversion of /HWND: leading blanks, an optional sign, digits;
// stops at the first other character; clamps to the 32-bit range.
template <class Ch>
int32_t ParseDecimal(std::basic_string_view<Ch> text);

// True when the last component of path has the form of the names the command
// file writer makes ("V_S" ... ".tmp", any case). Only such files are ever
// deleted on behalf of a command line.
template <class Ch>
bool IsCmdFileName(std::basic_string_view<Ch> path);

}  // namespace cmdparse
