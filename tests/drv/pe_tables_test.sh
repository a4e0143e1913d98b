#!/bin/sh
# The Windows DLLs' tables as the loader reads them: the driver exports exactly its entry points,
# each by its fixed ordinal (its simulator build adds only sim::), the capture library exactly
# its ten capture calls, and the capture library imports the driver by ordinal alone; the real
# driver imports WinUSB and SetupAPI.
# Arguments: objdump, kt705drv.dll, the simulator's kt705drv.dll, kt705api.dll.
set -eu
objdump=$1
real=$2
simulated=$3
api=$4

driver_exports="1 _01_drv_1
2 _01_drv_2
3 _01_drv_3
4 _01_drv_4
6 _01_drv_6
7 _01_drv_7
11 _01_drv_11
12 _01_drv_12
13 _01_drv_13
20 DRV_Open_Stream
21 DRV_Close_Stream
31 DRV_GetImageDimension
33 DRV_SetLowSpeed
34 DRV_GetFWVer"
# The entries the capture library calls (it leaves the version and the low-speed switch to the
# driver's open).
api_imports="1 2 3 4 6 7 11 12 13 20 21 31"
api_exports="FP_Capture FP_ConnectCaptureDriver FP_CreateCaptureHandle FP_CreateImageHandle
FP_DestroyCaptureHandle FP_DestroyImageHandle FP_DisconnectCaptureDriver FP_DisplayImage
FP_GetImage FP_SaveImage"

fail() { echo "$*"; exit 1; }
sorted() { tr ' ' '\n' | sed '/^$/d' | LC_ALL=C sort; }

# "ordinal name" for every named export: the name table gives the index above the ordinal base.
exported() {
  "$objdump" -p "$1" | awk '
    /Export Address Table -- Ordinal Base/ { base = $NF }
    /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
    names && /^$/ { names = 0 }
    names { gsub(/[\[\]]/, " "); n = $1; $1 = ""; sub(/^ +/, ""); print n + base, $0 }' |
    c++filt | LC_ALL=C sort
}

want=$(echo "$driver_exports" | LC_ALL=C sort)
got=$(exported "$real")
[ "$got" = "$want" ] || fail "kt705drv.dll exports differ:
$got"
got=$(exported "$simulated" | grep -v ' sim::' || true)
[ "$got" = "$want" ] || fail "the simulator's kt705drv.dll exports differ:
$got"

got=$(exported "$api" | cut -d' ' -f2- | LC_ALL=C sort)
[ "$got" = "$(echo $api_exports | sorted)" ] || fail "kt705api.dll exports differ:
$got"

# The import table's entries for kt705drv.dll: an ordinal import shows no member name.
imports=$("$objdump" -p "$api" | awk '
  /DLL Name:/ { in_driver = ($3 == "kt705drv.dll"); next }
  in_driver && /^[[:space:]]*$/ { in_driver = 0 }
  in_driver && $1 ~ /^[0-9a-f]+$/ { print }')
[ -n "$imports" ] || fail "kt705api.dll does not import kt705drv.dll"
by_name=$(echo "$imports" | awk '$3 != "<none>" || $1 !~ /^80000000/' || true)
[ -z "$by_name" ] || fail "kt705api.dll imports kt705drv.dll by name:
$by_name"
ordinals=$(for hex in $(echo "$imports" | awk '{ print $2 }'); do printf '%d\n' "0x$hex"; done |
  LC_ALL=C sort)
[ "$ordinals" = "$(echo $api_imports | sorted)" ] || fail "kt705api.dll imports the ordinals
$ordinals"

# The real driver reaches the scanner through WinUSB and SetupAPI themselves.
for call in SetupDiGetClassDevsA SetupDiEnumDeviceInterfaces SetupDiGetDeviceInterfaceDetailA \
    WinUsb_Initialize WinUsb_WritePipe WinUsb_ReadPipe WinUsb_AbortPipe WinUsb_Free; do
  "$objdump" -p "$real" | grep -q "[[:space:]]$call\$" || fail "kt705drv.dll does not import $call"
done
