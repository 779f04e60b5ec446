#!/bin/bash
# Independent check of the SNMP-framed commands: the packets the monitor
# builds (printed by snmp_packets.exe under Wine) are wrapped into a UDP
# capture to port 161 with text2pcap and decoded by tshark's SNMP dissector.
# Each must be an SNMPv1 GetRequest, community "public", request-id 1, no
# error, one variable binding named by the command prefix and the command
# bytes, with a NULL value.
#   snmp_capture_check.sh REPO_ROOT SNMP_PACKETS_EXE
set -u
root="$1"; exe="$2"
E=16383
for tool in text2pcap tshark; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian package tshark / wireshark-common)"; exit 1; }
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

"$root/scripts/wine" "$exe" "$E" >"$work/packets.txt" 2>"$work/wine.err" || {
  echo "snmp_packets failed:"; cat "$work/wine.err"; exit 1; }
tr -d '\r' <"$work/packets.txt" >"$work/packets"

# Object identifiers expected for each packet, written out by hand from the
# command bytes (job 0x0180C3FF, name type 1, name "Doc" C3 A9).
cmd="1.3.6.1.4.1.$E.1.2.2.44.1.1.2.1"
rjraw="114.106.11.0.0.1.255.195.128.1.68.111.99.195.169"
declare -A want=(
  [st]="$cmd.115.116.1.0.1"
  [ii0]="$cmd.105.105.2.0.1.1"
  [ii1]="$cmd.105.105.2.0.1.16"
  [ex]="$cmd.101.120.6.0.0.0.0.0.25.0"
  [rjmibd4]="$cmd.$rjraw"
  [rjolder]="1.3.6.1.4.1.$E.1.2.2.40.1.1.2.18.8.0.15.$rjraw"
)

fail=0 seen=0
while read -r name hex; do
  [ -n "$name" ] || continue
  seen=$((seen + 1))
  # text2pcap's input: an offset, then the bytes as hex pairs.
  echo "000000 $(echo "$hex" | sed 's/../& /g')" >"$work/$name.txt"
  text2pcap -q -u 40000,161 "$work/$name.txt" "$work/$name.pcap" || { echo "$name: text2pcap failed"; fail=1; continue; }
  got=$(tshark -r "$work/$name.pcap" -T fields -E separator='|' -E occurrence=a -E aggregator=, \
          -e snmp.version -e snmp.community -e snmp.data -e snmp.request_id -e snmp.error_status \
          -e snmp.error_index -e snmp.name -e snmp.value.null -e _ws.malformed 2>/dev/null)
  expected="0|public|0|1|0|0|${want[$name]:-?}|1|"
  if [ "$got" = "$expected" ]; then
    echo "ok   $name $got"
  else
    echo "FAIL $name"; echo "  got      $got"; echo "  expected $expected"; fail=1
  fi
done <"$work/packets"
[ "$seen" -eq "${#want[@]}" ] || { echo "expected ${#want[@]} packets, got $seen"; fail=1; }
exit $fail
