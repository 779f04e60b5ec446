#!/bin/bash
# Static checks of the deliverables of both builds:
#  - every function declared in the public header is exported by that exact name;
#  - deliverables import only Windows system DLLs (no mingw runtime DLLs).
# Usage: check-deliverables.sh REPO_ROOT BUILD_ROOT   (BUILD_ROOT holds x64/ and x86/)
set -u
root="$1"; builds="$2"
fail=0
SYSTEM_DLLS="kernel32 user32 gdi32 advapi32 shell32 winspool.drv msvcrt comctl32 comdlg32 ole32 oleaut32
 shlwapi version winmm rpcrt4 ntdll hhctrl.ocx uxtheme imm32 msimg32 ws2_32 setupapi"

exported_names() { "$1"-objdump -p "$2" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF} t&&/^$/{t=0}'; }
imported_dlls() { "$1"-objdump -p "$2" | awk '/DLL Name:/{print tolower($3)}'; }

header_exports=$(grep -oE 'WINAPI +[A-Za-z0-9_]+ *\(' "$root/core/include/monicore.h" | sed -E 's/WINAPI +//; s/ *\(//')

for arch in x64 x86; do
  case $arch in x64) tool=x86_64-w64-mingw32;; x86) tool=i686-w64-mingw32;; esac
  bin="$builds/$arch/bin"
  dll="$bin/monicore.dll"
  if [ ! -f "$dll" ]; then echo "FAIL $arch: $dll missing"; fail=1; continue; fi
  names=$(exported_names $tool "$dll")
  for n in $header_exports; do
    if ! grep -qx "$n" <<<"$names"; then echo "FAIL $arch: monicore.dll does not export $n"; fail=1; fi
  done
  for f in monicore.dll traylet.exe colordata.dll; do
    [ -f "$bin/$f" ] || continue
    for d in $(imported_dlls $tool "$bin/$f"); do
      base="${d%.dll}"
      case " $(echo $SYSTEM_DLLS) " in
        *" $base "*|*" $d "*) ;;
        *) case "$d" in api-ms-win-*) ;; *) echo "FAIL $arch: $f imports $d"; fail=1;; esac;;
      esac
    done
  done
  echo "checked $arch: $(wc -w <<<"$header_exports") exports, imports of $(ls "$bin" | grep -cE '^(monicore.dll|traylet.exe|colordata.dll)$') deliverables"
done
exit $fail
